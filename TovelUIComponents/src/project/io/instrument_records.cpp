#include "project/io/instrument_records.h"

#include <algorithm>

namespace tovel_ui {
namespace {

std::uint32_t preset_word(std::int32_t value) noexcept { return value > 0 ? static_cast<std::uint32_t>(value) : 0; }

}  // namespace

void write_soundfont_settings(PayloadWriter& writer, const std::optional<ProjectSoundfontSettings>& settings) {
  if (!settings) {
    writer.write_u8(0);
    return;
  }
  writer.write_u8(1);
  writer.write_option_path(settings->path);
  const bool preset = settings->bank.has_value() && settings->patch.has_value();
  writer.write_u8(preset ? 1 : 0);
  writer.write_u32(preset ? preset_word(*settings->bank) : 0);
  writer.write_u32(preset ? preset_word(*settings->patch) : 0);
  writer.write_f32(settings->volume);
  writer.write_bool(settings->reverb_chorus);
  writer.write_u32(settings->polyphony);
  const SoundfontEnvelope envelope = sanitized_envelope(settings->envelope);
  writer.write_f32(envelope.attack_ms);
  writer.write_f32(envelope.decay_ms);
  writer.write_f32(envelope.sustain);
  writer.write_f32(envelope.release_ms);
  writer.write_string(soundfont_quality_name(settings->quality));
}

void write_track_instrument(PayloadWriter& writer, const std::optional<ProjectTrackInstrument>& instrument) {
  if (!instrument) {
    writer.write_u8(0);
    return;
  }
  writer.write_u8(1);
  writer.write_option_string(instrument->model_path);
  writer.write_string(instrument->instrument);
  writer.write_string(instrument->voice);
  writer.write_string(instrument->preset);
  for (float level : {instrument->bow_pressure, instrument->vibrato, instrument->dynamics, instrument->expression}) {
    writer.write_f32(std::clamp(level, 0.0f, 1.0f));
  }
  writer.write_list(instrument->params, [](PayloadWriter& w, const InstrumentParam& param) {
    w.write_string(param.name);
    w.write_f32(param.value);
  });
}

}  // namespace tovel_ui
