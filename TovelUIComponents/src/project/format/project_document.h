#pragma once
// The session as stored in the project file's payload, and its encoder and decoder.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "components/timeline/state/timeline_records.h"
#include "project/format/connection_records.h"
#include "project/format/insert_records.h"
#include "project/format/project_file_error.h"
#include "project/format/track_records.h"

namespace tovel_ui {

// One stored ARA document archive.
struct ProjectAraDocument {
  std::string session_key;
  std::string session_text_1;
  std::string session_text_2;
  std::vector<std::uint8_t> archive;
  bool operator==(const ProjectAraDocument&) const = default;
};

// Fields in file order; the comment gives the first version holding a field when it is not 1.
struct ProjectDocument {
  std::string project_id;
  std::string project_name;
  std::uint64_t created_at = 0;
  std::uint64_t modified_at = 0;
  double bpm = 120.0;
  std::uint32_t time_signature_numerator = 4;
  std::uint32_t time_signature_denominator = 4;
  std::uint32_t sample_rate = 48000;
  std::uint32_t bit_depth = 24;
  float master_volume = 60.0f / 66.0f;
  std::vector<ProjectInsertSlot> master_inserts;  // 15
  std::vector<ProjectTrack> tracks;
  std::vector<ProjectAudioAsset> audio_assets;
  std::vector<TempoPoint> tempo_points;                   // 7 (ids from 8)
  std::vector<TimeSignaturePoint> time_signature_points;  // 9 (grouping from 10)
  std::vector<Marker> markers;                            // 13
  std::vector<Region> regions;                            // 13
  std::vector<std::string> id_set_1;                      // 20
  std::vector<std::string> id_set_2;                      // 20
  std::vector<std::string> id_set_3;                      // 20
  std::vector<SongTextEvent> song_text;                   // 24
  std::vector<ProjectAudioConnection> audio_connections;  // 34
  std::optional<std::string> master_output_connection;    // 35
  std::optional<std::string> monitor_output_connection;   // 35
  bool master_output_settled = false;                     // 35
  bool regions_ruler_collapsed = false;                   // 40
  bool markers_ruler_collapsed = false;                   // 40
  bool tempo_ruler_collapsed = false;                     // 40
  bool time_signature_ruler_collapsed = false;            // 40
  std::optional<float> regions_ruler_height;              // 40
  std::optional<float> markers_ruler_height;              // 40
  std::optional<float> tempo_ruler_height;                // 40
  std::optional<float> time_signature_ruler_height;       // 40
  std::optional<float> text_ruler_height;                 // 40
  std::vector<ProjectAraDocument> ara_documents;          // 41
  std::uint8_t display_timebase = 0;                      // 43
  std::uint8_t timecode_rate = 4;                         // 43

  bool operator==(const ProjectDocument&) const = default;
};

inline constexpr std::uint32_t kMasterInsertsSince = 15;
inline constexpr std::uint32_t kTempoPointsSince = 7;
inline constexpr std::uint32_t kTempoPointIdSince = 8;
inline constexpr std::uint32_t kTimeSignaturePointsSince = 9;
inline constexpr std::uint32_t kBeatGroupingSince = 10;
inline constexpr std::uint32_t kMarkersSince = 13;
inline constexpr std::uint32_t kIdSetsSince = 20;
inline constexpr std::uint32_t kOutputConnectionsSince = 35;
inline constexpr std::uint32_t kRulerFieldsSince = 40;
inline constexpr std::uint32_t kAraDocumentsSince = 41;
inline constexpr std::uint32_t kDisplayTimebaseSince = 43;
inline constexpr std::uint32_t kMaxAraDocuments = 1024;

// The newest layout with every field, values as the document holds them (the record writers
// apply their own clamps).
std::vector<std::uint8_t> encode_project_payload(const ProjectDocument& document);

// The whole project file of the document (header, payload, checksum) built in one buffer without
// copying the payload; a payload of 4 GiB or more is refused like build_project_file_bytes does.
ProjectResult<std::vector<std::uint8_t>> encode_project_file(const ProjectDocument& document);

// Reads a payload of `version` (1..48); fields the version lacks take their defaults. Bytes after
// the last field are ignored. Fails with UnexpectedEof or InvalidData.
ProjectResult<ProjectDocument> decode_project_payload(std::span<const std::uint8_t> payload, std::uint32_t version);

}  // namespace tovel_ui
