#include "components/timeline/midi_import/midi_timeline_import.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "commands/bar_math.h"
#include "common/logger.h"
#include "common/numbers.h"
#include "common/switches.h"
#include "common/text.h"
#include "components/timeline/state/timeline_ids.h"
#include "components/timeline/view/timeline_import_helpers.h"
#include "components/track_headers/timeline_grid.h"
#include "theme/theme_colors.h"

namespace tovel_ui {

namespace {

// The active theme's track colour for the n-th track (the palette is never empty).
TrackColor track_palette_color(std::size_t index) noexcept {
  const auto palette = theme_track_palette();
  const Rgba& c = palette[index % palette.size()];
  return TrackColor{c.r, c.g, c.b, c.a};
}

std::string channel_setting_text(const std::optional<std::uint8_t>& setting) {
  return setting ? fmt::format("Some({})", *setting) : std::string("None");
}

}  // namespace

std::string default_import_name(const std::filesystem::path& path) {
  const std::filesystem::path name = path.filename();
  const std::string& text = name.native();
  if (text.empty() || text == "." || text == ".." || !hb::is_valid_utf8(text)) return "MIDI importé";
  return path.stem().native();
}

std::string create_midi_import_track(TimelineState& timeline) {
  const std::size_t n = timeline.tracks.size();
  TrackState track = make_new_track(next_track_id(timeline.tracks), fmt::format("MIDI {}", n + 1),
                                    track_palette_color(n), 10.0f / 11.0f, 0.0f, false, 0, TrackKind::Midi);
  std::string id = track.id;
  timeline.tracks.push_back(std::move(track));
  after_model_operation(timeline);
  return id;
}

bool set_track_midi_channel(std::vector<TrackState>& tracks, std::string_view track_id, bool enabled,
                            std::uint8_t channel) {
  std::optional<std::uint8_t> setting;
  if (enabled) setting = std::clamp<std::uint8_t>(channel, 1, 16);
  TrackState* track = find_track(tracks, track_id);
  if (track == nullptr || track->midi_channel == setting) return false;
  if (hb::env_flag_once("HARBEL_ROUTING_DEBUG")) {
    hb::write_stderr(fmt::format("[routing] midi_channel track={} old={} new={}\n", track_id,
                                 channel_setting_text(track->midi_channel), channel_setting_text(setting)));
  }
  track->midi_channel = setting;
  after_tracks_operation(tracks);
  return true;
}

float midi_import_start_beat(const TimelineState& timeline, float x) {
  const float px = std::isnan(x) ? 0.0f : std::fmax(x, 0.0f);
  float beat = (px + timeline_scroll_x_pixels(timeline)) / std::fmax(timeline.pixels_per_beat, 0.0001f);
  beat = std::isnan(beat) ? 0.0f : std::fmax(beat, 0.0f);
  const TimelineGridRecord grid = timeline_grid_record(timeline);
  if (!grid.snap) return beat;
  double step = 0.0;
  if (grid.kind == 0) {
    step = grid.step;
  } else if (grid.kind == 2) {
    step = meter_lengths_at_beat(timeline.time_signature_points, beat).bar_length;
  } else {
    step = fixed_grid_step_beats(grid.kind);
  }
  if (!(step > 0.0)) return beat;
  if (grid.modifier == 2) {
    step *= 2.0 / 3.0;
  } else if (grid.modifier != 0) {
    step *= 1.5;
  }
  step = std::fmax(step, 0x1p-52);
  const double snapped = hb::round_half_away(static_cast<double>(beat) / step) * step;
  const float out = static_cast<float>(snapped);
  return std::isfinite(out) ? std::fmax(out, 0.0f) : beat;
}

double midi_import_length_step(const TimelineState& timeline) {
  if (!timeline.snap_enabled) return 0.25;
  switch (timeline.grid_kind) {
    case 0: {
      const double tempo = std::isfinite(timeline.bpm) ? std::fmax(timeline.bpm, 1.0f) : 120.0;
      const double zoom = 60.0 / tempo * timeline_pixels_per_second(timeline);
      return std::fmax(grid_subdivision_for_zoom(timeline, zoom), 1.0 / 32.0);
    }
    case 2:
      return std::fmax(meter_lengths_at_beat(timeline.time_signature_points, timeline.playhead_beat).bar_length,
                       1.0 / 32.0);
    case 3:
    case 4:
    case 5:
    case 6:
    case 8:
    case 9:
      return fixed_grid_step_beats(timeline.grid_kind);
    default:
      return 0.25;
  }
}

std::optional<TimelineEdit> prepare_midi_import(TimelineState& timeline, const std::filesystem::path& path,
                                                std::vector<MidiImportClip> clips, MidiImportOptions options,
                                                float x, float y) {
  for (auto& clip : clips) {
    if (!options.markers) clip.markers.clear();
    if (!options.controllers) clip.controller_lanes.clear();
    if (!options.sysex) clip.sysex_messages.clear();
  }
  const std::string default_name = default_import_name(path);
  const float start = midi_import_start_beat(timeline, x);

  std::vector<MidiFileMarker> markers;
  std::vector<MidiImportClip> kept;
  for (auto& clip : clips) {
    for (auto& m : clip.markers) markers.push_back(std::move(m));
    if (!clip.notes.empty() || !clip.controller_lanes.empty() || !clip.sysex_messages.empty()) {
      kept.push_back(std::move(clip));
    }
  }
  if (kept.empty()) return std::nullopt;

  if (!markers.empty()) {
    const Rgba token = theme_token_color("automation.curve", "#A78BFA");
    const std::string color = rgb_hex_text(token.r, token.g, token.b);
    for (auto& m : markers) {
      Marker marker;
      marker.name = m.text.empty() ? fmt::format("MIDI Marker {}", timeline.markers.size() + 1) : std::move(m.text);
      marker.color = color;
      marker.id = make_marker_id();
      marker.beat = static_cast<double>(std::fmax(m.position + start, 0.0f));
      timeline.markers.push_back(std::move(marker));
    }
    if (timeline.markers.size() >= 2) sort_markers_by_position(timeline.markers);
    after_model_operation(timeline);
  }

  std::string first_track_id;
  const float y_scrolled = std::isnan(y) ? y : y + timeline.scroll_y;
  if (auto row = timeline_row_at_y(timeline, y_scrolled);
      row && (timeline.tracks[*row].kind == TrackKind::Midi || timeline.tracks[*row].kind == TrackKind::Instrument)) {
    first_track_id = timeline.tracks[*row].id;
  } else {
    first_track_id = create_midi_import_track(timeline);
  }

  std::uint64_t number = next_clip_id_number(timeline.tracks);
  const double step = midi_import_length_step(timeline);
  std::vector<timeline_edit::TrackClip> records;
  std::size_t note_total = 0;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    MidiImportClip& clip = kept[i];
    const std::string track_id = i == 0 ? first_track_id : create_midi_import_track(timeline);
    if (clip.has_channel) {
      set_track_midi_channel(timeline.tracks, track_id, true, static_cast<std::uint8_t>(clip.channel + 1));
    }
    std::string name;
    if (clip.name && !clip.name->empty()) {
      name = *clip.name;
    } else if (clip.has_channel) {
      name = fmt::format("{} Ch {}", default_name, clip.channel + 1);
    } else if (kept.size() == 1) {
      name = default_name;
    } else {
      name = fmt::format("{} T{}", default_name, i + 1);
    }
    const double l = std::fmax(std::isnan(clip.length) ? 0.0f : clip.length, 0.125f);
    const double length = std::fmax(std::fmax(std::ceil(l / step) * step, step), 0.125);

    if (timeline.find_track(track_id) == nullptr) continue;
    ClipState state;
    state.id = fmt::format("clip-{}", number);
    ++number;
    state.name = std::move(name);
    state.start_beat = std::fmax(start, 0.0f);
    state.length_beats = static_cast<float>(length);
    note_total += clip.notes.size();
    state.content = clip_content::Midi{std::move(clip.notes), std::move(clip.controller_lanes),
                                       std::move(clip.sysex_messages), {}};
    records.emplace_back(track_id, std::move(state));
  }
  if (records.empty()) return std::nullopt;
  if (hb::env_flag_once("HARBEL_FORENSIC_TRACE") || hb::env_flag_once("HARBEL_MIDI_DEBUG")) {
    hb::write_stderr(fmt::format("[MidiImport] imported path={} clips={} notes={}\n", hb::path_to_text(path),
                                 records.size(), note_total));
  }
  if (records.size() == 1) {
    return TimelineEdit(timeline_edit::AddClip{std::move(records[0].second), std::move(records[0].first)});
  }
  return TimelineEdit(timeline_edit::AddClips{std::move(records)});
}

bool import_midi_into_timeline(Timeline& timeline, const std::filesystem::path& path,
                               std::vector<MidiImportClip> clips, MidiImportOptions options, float x, float y,
                               trevak::Context<Timeline>& cx) {
  auto edit = prepare_midi_import(timeline.state, path, std::move(clips), options, x, y);
  if (!edit) return false;
  apply_edit_and_notify(timeline, std::move(*edit), cx);
  return true;
}

}  // namespace tovel_ui
