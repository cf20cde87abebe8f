#include "project/format/project_document.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <variant>
#include <utility>

#include "common/crc32.h"
#include "project/format/project_container.h"

#include "project/format/payload_reader.h"
#include "project/format/song_text_records.h"
#include "project/io/insert_record_writer.h"
#include "project/io/payload_writer.h"
#include "project/io/song_text_record_writer.h"
#include "project/io/track_records.h"

namespace tovel_ui {

namespace {

void encode_fields(PayloadWriter& w, const ProjectDocument& d);

void write_string_list(PayloadWriter& w, const std::vector<std::string>& items) {
  w.write_list(items, [](PayloadWriter& pw, const std::string& s) { pw.write_string(s); });
}

ProjectResult<std::string> read_string(PayloadReader& r) { return r.take_string(); }

ProjectResult<TempoPoint> read_tempo_point(PayloadReader& r) {
  TempoPoint p;
  if (r.has(kTempoPointIdSince)) TOVEL_TRY_READ(p.id, r.take_string());
  TOVEL_TRY_READ(p.beat, r.take_f64());
  TOVEL_TRY_READ(p.bpm, r.take_f64());
  TOVEL_TRY_READ(p.curve, r.take_u8());
  return p;
}

ProjectResult<std::uint16_t> read_u16_in_u32(PayloadReader& r) {
  auto v = r.take_u32();
  if (!v) return std::unexpected(std::move(v.error()));
  return static_cast<std::uint16_t>(*v & 0xFFFFu);
}

ProjectResult<TimeSignaturePoint> read_time_signature_point(PayloadReader& r) {
  TimeSignaturePoint p;
  TOVEL_TRY_READ(p.id, r.take_string());
  TOVEL_TRY_READ(p.beat, r.take_f64());
  TOVEL_TRY_READ(p.numerator, read_u16_in_u32(r));
  TOVEL_TRY_READ(p.denominator, read_u16_in_u32(r));
  if (r.has(kBeatGroupingSince)) TOVEL_TRY_READ(p.beat_grouping, r.take_list(4, read_u16_in_u32));
  return p;
}

ProjectResult<Marker> read_marker(PayloadReader& r) {
  Marker m;
  TOVEL_TRY_READ(m.id, r.take_string());
  TOVEL_TRY_READ(m.beat, r.take_f64());
  TOVEL_TRY_READ(m.name, r.take_string());
  TOVEL_TRY_READ(m.color, r.take_string());
  return m;
}

ProjectResult<Region> read_region(PayloadReader& r) {
  Region g;
  TOVEL_TRY_READ(g.id, r.take_string());
  TOVEL_TRY_READ(g.start_beat, r.take_f64());
  TOVEL_TRY_READ(g.end_beat, r.take_f64());
  TOVEL_TRY_READ(g.name, r.take_string());
  TOVEL_TRY_READ(g.color, r.take_string());
  return g;
}

ProjectResult<ProjectAraDocument> read_ara_document(PayloadReader& r) {
  ProjectAraDocument d;
  TOVEL_TRY_READ(d.session_key, r.take_string());
  TOVEL_TRY_READ(d.session_text_1, r.take_string());
  TOVEL_TRY_READ(d.session_text_2, r.take_string());
  TOVEL_TRY_READ(d.archive, r.take_blob());
  return d;
}

ProjectResult<ProjectDocument> decode(PayloadReader& r) {
  ProjectDocument d;
  TOVEL_TRY_READ(d.project_id, r.take_string());
  TOVEL_TRY_READ(d.project_name, r.take_string());
  TOVEL_TRY_READ(d.created_at, r.take_u64());
  TOVEL_TRY_READ(d.modified_at, r.take_u64());
  TOVEL_TRY_READ(d.bpm, r.take_f64());
  TOVEL_TRY_READ(d.time_signature_numerator, r.take_u32());
  TOVEL_TRY_READ(d.time_signature_denominator, r.take_u32());
  TOVEL_TRY_READ(d.sample_rate, r.take_u32());
  TOVEL_TRY_READ(d.bit_depth, r.take_u32());
  TOVEL_TRY_READ(d.master_volume, r.take_f32());
  const std::uint32_t v = r.version();
  if (r.has(kMasterInsertsSince)) {
    TOVEL_TRY_READ(d.master_inserts, r.take_list(kMinInsertSlotBytes, [v](PayloadReader& pr) {
      return read_insert_slot(pr, v);
    }));
  }
  TOVEL_TRY_READ(d.tracks, r.take_list(kMinProjectTrackBytes, [v](PayloadReader& pr) {
    return read_project_track(pr, v);
  }));
  TOVEL_TRY_READ(d.audio_assets, r.take_list(kMinAudioAssetBytes, [v](PayloadReader& pr) {
    return read_audio_asset(pr, v);
  }));
  if (r.has(kTempoPointsSince)) TOVEL_TRY_READ(d.tempo_points, r.take_list(17, read_tempo_point));
  if (r.has(kTimeSignaturePointsSince)) {
    TOVEL_TRY_READ(d.time_signature_points, r.take_list(20, read_time_signature_point));
  }
  if (r.has(kMarkersSince)) {
    TOVEL_TRY_READ(d.markers, r.take_list(20, read_marker));
    TOVEL_TRY_READ(d.regions, r.take_list(28, read_region));
  }
  if (r.has(kIdSetsSince)) {
    TOVEL_TRY_READ(d.id_set_1, r.take_list(4, read_string));
    TOVEL_TRY_READ(d.id_set_2, r.take_list(4, read_string));
    TOVEL_TRY_READ(d.id_set_3, r.take_list(4, read_string));
  }
  TOVEL_TRY_READ(d.song_text, read_song_text_events(r, v));
  TOVEL_TRY_READ(d.audio_connections, read_audio_connections(r, v));
  if (r.has(kOutputConnectionsSince)) {
    TOVEL_TRY_READ(d.master_output_connection, r.take_option_string());
    TOVEL_TRY_READ(d.monitor_output_connection, r.take_option_string());
    TOVEL_TRY_READ(d.master_output_settled, r.take_bool());
  }
  if (r.has(kRulerFieldsSince)) {
    TOVEL_TRY_READ(d.regions_ruler_collapsed, r.take_bool());
    TOVEL_TRY_READ(d.markers_ruler_collapsed, r.take_bool());
    TOVEL_TRY_READ(d.tempo_ruler_collapsed, r.take_bool());
    TOVEL_TRY_READ(d.time_signature_ruler_collapsed, r.take_bool());
    TOVEL_TRY_READ(d.regions_ruler_height, r.take_option_f32());
    TOVEL_TRY_READ(d.markers_ruler_height, r.take_option_f32());
    TOVEL_TRY_READ(d.tempo_ruler_height, r.take_option_f32());
    TOVEL_TRY_READ(d.time_signature_ruler_height, r.take_option_f32());
    TOVEL_TRY_READ(d.text_ruler_height, r.take_option_f32());
  }
  if (r.has(kAraDocumentsSince)) {
    TOVEL_TRY_READ(d.ara_documents, r.take_list(CountBound{kMaxAraDocuments, 16, "invalid ARA document count"}, 16,
                                               read_ara_document));
  }
  if (r.has(kDisplayTimebaseSince)) {
    TOVEL_TRY_READ(d.display_timebase, r.take_u8());
    TOVEL_TRY_READ(d.timecode_rate, r.take_u8());
  }
  return d;
}

// Bytes to reserve for an encoding: the last payload's size (saves mostly repeat it) or a rough
// guess from the note count, so that a large payload is not moved through a row of doublings.
std::atomic<std::size_t> g_last_payload_size{0};

std::size_t payload_size_guess(const ProjectDocument& d) {
  constexpr std::size_t kNoteBytes = 44;
  constexpr std::size_t kClipBytes = 256;
  constexpr std::size_t kTrackBytes = 1024;
  std::size_t guess = 4096;
  for (const ProjectTrack& t : d.tracks) {
    guess += kTrackBytes;
    for (const ProjectClip& c : t.clips) {
      guess += kClipBytes;
      if (const auto* midi = std::get_if<project_clip_content::Midi>(&c.content)) guess += midi->notes.size() * kNoteBytes;
    }
  }
  const std::size_t last = g_last_payload_size.load(std::memory_order_relaxed);
  return std::max(guess, last + last / 16);
}

void remember_payload_size(std::size_t size) { g_last_payload_size.store(size, std::memory_order_relaxed); }

}  // namespace

std::vector<std::uint8_t> encode_project_payload(const ProjectDocument& d) {
  PayloadWriter w(payload_size_guess(d));
  encode_fields(w, d);
  remember_payload_size(w.size());
  return std::move(w).take_bytes();
}

ProjectResult<std::vector<std::uint8_t>> encode_project_file(const ProjectDocument& d) {
  PayloadWriter w(kProjectHeaderSize + payload_size_guess(d) + kProjectTrailerSize);
  for (std::size_t i = 0; i < kProjectHeaderSize; ++i) w.write_u8(0);
  encode_fields(w, d);
  const std::size_t n = w.size() - kProjectHeaderSize;
  remember_payload_size(n);
  w.write_u32(0);  // the checksum, filled in below
  std::vector<std::uint8_t> file = std::move(w).take_bytes();
  if (n > 0xFFFF'FFFFull) {
    return std::unexpected(ProjectFileError::invalid_data("project payload too large for the file format"));
  }
  const std::uint32_t crc = hb::crc32(std::span<const std::uint8_t>(file).subspan(kProjectHeaderSize, n));
  std::memcpy(file.data(), kProjectMagic.data(), kProjectMagic.size());
  for (std::size_t i = 0; i < 8; ++i) file[8 + i] = static_cast<std::uint8_t>(std::uint64_t{kProjectNewestVersion} >> (8 * i));
  for (std::size_t i = 0; i < 4; ++i) file[16 + i] = static_cast<std::uint8_t>(n >> (8 * i));
  for (std::size_t i = 0; i < 4; ++i) file[kProjectHeaderSize + n + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  return file;
}

namespace {

void encode_fields(PayloadWriter& w, const ProjectDocument& d) {
  w.write_string(d.project_id);
  w.write_string(d.project_name);
  w.write_u64(d.created_at);
  w.write_u64(d.modified_at);
  w.write_f64(d.bpm);
  w.write_u32(d.time_signature_numerator);
  w.write_u32(d.time_signature_denominator);
  w.write_u32(d.sample_rate);
  w.write_u32(d.bit_depth);
  w.write_f32(d.master_volume);
  w.write_list(d.master_inserts, write_insert_slot);
  w.write_list(d.tracks, write_project_track);
  w.write_list(d.audio_assets, write_audio_asset);
  w.write_list(d.tempo_points, [](PayloadWriter& pw, const TempoPoint& p) {
    pw.write_string(p.id);
    pw.write_f64(p.beat);
    pw.write_f64(p.bpm);
    pw.write_u8(p.curve);
  });
  w.write_list(d.time_signature_points, [](PayloadWriter& pw, const TimeSignaturePoint& p) {
    pw.write_string(p.id);
    pw.write_f64(p.beat);
    pw.write_u32(p.numerator);
    pw.write_u32(p.denominator);
    pw.write_list(p.beat_grouping, [](PayloadWriter& gw, std::uint16_t g) { gw.write_u32(g); });
  });
  w.write_list(d.markers, [](PayloadWriter& pw, const Marker& m) {
    pw.write_string(m.id);
    pw.write_f64(m.beat);
    pw.write_string(m.name);
    pw.write_string(m.color);
  });
  w.write_list(d.regions, [](PayloadWriter& pw, const Region& g) {
    pw.write_string(g.id);
    pw.write_f64(g.start_beat);
    pw.write_f64(g.end_beat);
    pw.write_string(g.name);
    pw.write_string(g.color);
  });
  write_string_list(w, d.id_set_1);
  write_string_list(w, d.id_set_2);
  write_string_list(w, d.id_set_3);
  write_song_text_events(w, d.song_text);
  write_audio_connections(w, d.audio_connections);
  w.write_option_string(d.master_output_connection);
  w.write_option_string(d.monitor_output_connection);
  w.write_bool(d.master_output_settled);
  w.write_bool(d.regions_ruler_collapsed);
  w.write_bool(d.markers_ruler_collapsed);
  w.write_bool(d.tempo_ruler_collapsed);
  w.write_bool(d.time_signature_ruler_collapsed);
  w.write_option_f32(d.regions_ruler_height);
  w.write_option_f32(d.markers_ruler_height);
  w.write_option_f32(d.tempo_ruler_height);
  w.write_option_f32(d.time_signature_ruler_height);
  w.write_option_f32(d.text_ruler_height);
  w.write_list(d.ara_documents, [](PayloadWriter& pw, const ProjectAraDocument& a) {
    pw.write_string(a.session_key);
    pw.write_string(a.session_text_1);
    pw.write_string(a.session_text_2);
    pw.write_blob(a.archive);
  });
  w.write_u8(d.display_timebase);
  w.write_u8(d.timecode_rate);
}

}  // namespace

ProjectResult<ProjectDocument> decode_project_payload(std::span<const std::uint8_t> payload, std::uint32_t version) {
  PayloadReader reader(payload, version);
  return decode(reader);
}

}  // namespace tovel_ui
