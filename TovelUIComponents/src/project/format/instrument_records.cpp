#include "project/format/instrument_records.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "project/format/instrument_families.h"
#include "soundfont/soundfont_envelope.h"

namespace tovel_ui {
namespace {

constexpr std::uint32_t kMaxPolyphony = 256;
// Entries reserved before reading a params list; longer lists grow as they are read.
constexpr std::size_t kParamsReserve = 64;
// A param on file: the string's length and the f32 value.
constexpr std::size_t kParamMinBytes = 8;

float clamp_unit(float value) noexcept { return std::clamp(value, 0.0f, 1.0f); }

// Values beyond the i32 range cannot be kept as they are; they keep their upper bound.
std::int32_t preset_value(std::uint32_t value) noexcept {
  return static_cast<std::int32_t>(std::min<std::uint32_t>(value, std::numeric_limits<std::int32_t>::max()));
}

ProjectResult<InstrumentParam> read_param(PayloadReader& reader) {
  auto name = reader.take_string();
  if (!name) return std::unexpected(std::move(name.error()));
  auto value = reader.take_f32();
  if (!value) return std::unexpected(std::move(value.error()));
  return InstrumentParam{std::move(*name), *value};
}

}  // namespace

std::string_view soundfont_quality_name(SoundfontQuality quality) noexcept {
  switch (quality) {
    case SoundfontQuality::High:
      return "high";
    case SoundfontQuality::Ultra:
      return "ultra";
    case SoundfontQuality::Standard:
      break;
  }
  return "standard";
}

SoundfontQuality soundfont_quality_from_name(std::string_view name) noexcept {
  if (name == "high") return SoundfontQuality::High;
  if (name == "ultra") return SoundfontQuality::Ultra;
  return SoundfontQuality::Standard;
}

SoundfontEnvelope sanitized_envelope(const SoundfontEnvelope& envelope) noexcept {
  const auto clean = tovel_midi::sanitize_soundfont_envelope(
      tovel_midi::SoundfontEnvelope{envelope.attack_ms, envelope.decay_ms, envelope.sustain, envelope.release_ms});
  return SoundfontEnvelope{clean.attack_ms, clean.decay_ms, clean.sustain, clean.release_ms};
}

ProjectTrackInstrument default_track_instrument_record() { return default_track_instrument(std::nullopt); }

ProjectResult<std::optional<ProjectSoundfontSettings>> read_soundfont_settings(PayloadReader& reader,
                                                                               std::uint32_t version) {
  if (version < kSoundfontSettingsSince) return std::optional<ProjectSoundfontSettings>{};
  auto presence = reader.take_u8();
  if (!presence) return std::unexpected(std::move(presence.error()));
  if (*presence == 0) return std::optional<ProjectSoundfontSettings>{};

  ProjectSoundfontSettings settings;
  auto path = reader.take_option_path();
  if (!path) return std::unexpected(std::move(path.error()));
  settings.path = std::move(*path);
  auto preset_presence = reader.take_u8();
  if (!preset_presence) return std::unexpected(std::move(preset_presence.error()));
  auto bank = reader.take_u32();
  if (!bank) return std::unexpected(std::move(bank.error()));
  auto patch = reader.take_u32();
  if (!patch) return std::unexpected(std::move(patch.error()));
  if (*preset_presence != 0) {
    settings.bank = preset_value(*bank);
    settings.patch = preset_value(*patch);
  }
  auto volume = reader.take_f32();
  if (!volume) return std::unexpected(std::move(volume.error()));
  settings.volume = clamp_unit(*volume);
  auto reverb_chorus = reader.take_bool();
  if (!reverb_chorus) return std::unexpected(std::move(reverb_chorus.error()));
  settings.reverb_chorus = *reverb_chorus;
  auto polyphony = reader.take_u32();
  if (!polyphony) return std::unexpected(std::move(polyphony.error()));
  settings.polyphony = std::clamp<std::uint32_t>(*polyphony, 1, kMaxPolyphony);

  if (version >= kSoundfontEnvelopeSince) {
    float stages[4] = {};
    for (float& stage : stages) {
      auto value = reader.take_f32();
      if (!value) return std::unexpected(std::move(value.error()));
      stage = *value;
    }
    settings.envelope = sanitized_envelope(SoundfontEnvelope{stages[0], stages[1], stages[2], stages[3]});
    auto quality = reader.take_string();
    if (!quality) return std::unexpected(std::move(quality.error()));
    settings.quality = soundfont_quality_from_name(*quality);
  }
  return std::optional<ProjectSoundfontSettings>{std::move(settings)};
}

ProjectResult<std::optional<ProjectTrackInstrument>> read_track_instrument(PayloadReader& reader, std::uint32_t version) {
  if (version < kTrackInstrumentSince) return std::optional<ProjectTrackInstrument>{};
  auto presence = reader.take_u8();
  if (!presence) return std::unexpected(std::move(presence.error()));
  if (*presence == 0) return std::optional<ProjectTrackInstrument>{};

  ProjectTrackInstrument instrument;
  auto model_path = reader.take_option_string();
  if (!model_path) return std::unexpected(std::move(model_path.error()));
  instrument.model_path = std::move(*model_path);
  for (std::string* text : {&instrument.instrument, &instrument.voice, &instrument.preset}) {
    auto value = reader.take_string();
    if (!value) return std::unexpected(std::move(value.error()));
    *text = std::move(*value);
  }
  for (float* level : {&instrument.bow_pressure, &instrument.vibrato, &instrument.dynamics, &instrument.expression}) {
    auto value = reader.take_f32();
    if (!value) return std::unexpected(std::move(value.error()));
    *level = clamp_unit(*value);
  }
  if (version >= kInstrumentParamsSince) {
    auto count = reader.take_u32();
    if (!count) return std::unexpected(std::move(count.error()));
    auto params = reader.take_items(*count, kParamMinBytes, read_param, kParamsReserve);
    if (!params) return std::unexpected(std::move(params.error()));
    instrument.params = std::move(*params);
  } else {
    instrument.params = default_track_instrument_record().params;
  }
  return std::optional<ProjectTrackInstrument>{std::move(instrument)};
}

}  // namespace tovel_ui
