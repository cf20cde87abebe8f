#pragma once
// A track's built-in sound sources as stored in the project file: the SoundFont player settings
// and the modelled instrument.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "components/timeline/state/track_records.h"
#include "project/format/payload_reader.h"
#include "project/format/project_file_error.h"

namespace tovel_ui {

// First file versions of the records and of their later fields.
inline constexpr std::uint32_t kSoundfontSettingsSince = 28;
inline constexpr std::uint32_t kSoundfontEnvelopeSince = 29;
inline constexpr std::uint32_t kTrackInstrumentSince = 37;
inline constexpr std::uint32_t kInstrumentParamsSince = 38;

enum class SoundfontQuality : std::uint8_t { Standard = 0, High = 1, Ultra = 2 };

// "standard", "high", "ultra".
std::string_view soundfont_quality_name(SoundfontQuality quality) noexcept;
// Exactly "high" or "ultra"; any other text is Standard.
SoundfontQuality soundfont_quality_from_name(std::string_view name) noexcept;

struct ProjectSoundfontSettings {
  std::optional<std::filesystem::path> path;
  // Stored as one pair: both present or both absent once read back.
  std::optional<std::int32_t> bank;
  std::optional<std::int32_t> patch;
  float volume = 1.0f;  // 0..1
  bool reverb_chorus = true;
  std::uint32_t polyphony = 64;  // 1..256
  SoundfontEnvelope envelope;
  SoundfontQuality quality = SoundfontQuality::Standard;
  bool operator==(const ProjectSoundfontSettings&) const = default;
};

// The file record of a track's modelled instrument has the fields of the model's.
using ProjectTrackInstrument = TrackInstrument;
using InstrumentParam = TrackInstrumentParam;

// The envelope's stages within their limits (attack, decay and release 0..10000 ms, sustain
// 0..1; not finite: 0 for the times, 1 for the sustain).
SoundfontEnvelope sanitized_envelope(const SoundfontEnvelope& envelope) noexcept;

// The default instrument of a new track, with no model file.
ProjectTrackInstrument default_track_instrument_record();

// Presence byte then the record; nothing is read before version 28. The volume is clamped to
// 0..1, the polyphony to 1..256 and the envelope sanitised; older files get the neutral envelope
// and the standard quality.
ProjectResult<std::optional<ProjectSoundfontSettings>> read_soundfont_settings(PayloadReader& reader,
                                                                               std::uint32_t version);

// Presence byte then the record; nothing is read before version 37. Levels are clamped to 0..1;
// files before version 38 get the default instrument's params whatever the instrument.
ProjectResult<std::optional<ProjectTrackInstrument>> read_track_instrument(PayloadReader& reader, std::uint32_t version);

}  // namespace tovel_ui
