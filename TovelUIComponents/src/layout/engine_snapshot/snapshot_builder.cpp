#include "layout/engine_snapshot/snapshot_builder.h"

#include <algorithm>
#include <iterator>

#include "audio_routing_compile/collect_audio_ports.h"
#include "common/text.h"
#include "components/timeline/state/pitch_trajectory.h"
#include "layout/engine_snapshot/engine_audio_clips.h"
#include "layout/engine_snapshot/engine_tracks.h"

namespace tovel_ui {

std::string_view midi_clip_track_id(const TimelineState& timeline, const TrackState& track) noexcept {
  if (track.kind == TrackKind::Midi) {
    if (const auto* to = std::get_if<track_output::ToInstrumentTrack>(&track.output)) {
      const TrackState* target = timeline.find_track(to->track_id);
      if (target && target->kind == TrackKind::Instrument) return target->id;
    }
  }
  return track.id;
}

EngineProjectSnapshot build_engine_project_snapshot(const TimelineState& timeline, const SnapshotOptions& options,
                                                    const std::vector<AudioPort>& ports) {
  EngineProjectSnapshot s;
  s.tracks.reserve(timeline.tracks.size() + 1);
  for (const auto& track : timeline.tracks) {
    s.tracks.push_back(build_engine_track(timeline, track, ports, options.include_plugin_state));
  }
  s.tracks.push_back(build_engine_master_track(timeline, options.include_plugin_state));

  for (const auto& track : timeline.tracks) append_engine_audio_clips(timeline, track, s.clips);
  apply_automatic_crossfades(timeline, s.clips);

  for (const auto& track : timeline.tracks) {
    auto clips = build_engine_midi_clips(track, midi_clip_track_id(timeline, track), timeline);
    if (s.midi_clips.empty()) {
      s.midi_clips = std::move(clips);
    } else {
      s.midi_clips.insert(s.midi_clips.end(), std::make_move_iterator(clips.begin()),
                          std::make_move_iterator(clips.end()));
    }
  }

  s.tempo_points.reserve(timeline.tempo_points.size());
  for (const auto& p : timeline.tempo_points) s.tempo_points.push_back({p.beat, p.bpm, p.curve});

  if (options.project_root) s.project_root = std::string(*options.project_root);
  if (options.preferred_input_device) {
    const std::string_view device = *options.preferred_input_device;
    const bool blank = hb::is_valid_utf8(device) ? hb::trim_unicode_ws(device).empty() : hb::trim_ascii_ws(device).empty();
    if (!blank) s.preferred_input_device = std::string(device);
  }

  s.bpm = static_cast<double>(std::max(timeline.bpm, 1.0f));
  s.time_signature = {timeline.time_signature.numerator, timeline.time_signature.denominator};
  s.sample_rate = options.sample_rate == 0 ? 1 : options.sample_rate;
  s.routing = EngineRouting{std::nullopt, s.sample_rate, kEngineRoutingBufferSize};
  s.include_plugin_state = options.include_plugin_state;
  s.pdc_enabled = options.pdc_enabled;
  s.latency_graph_version = options.latency_graph_version;
  return s;
}

EngineProjectSnapshot build_engine_project_snapshot(const TimelineState& timeline, std::uint32_t sample_rate,
                                                    std::optional<std::string_view> project_root,
                                                    std::optional<std::string_view> preferred_input_device,
                                                    bool include_plugin_state, bool pdc_enabled,
                                                    std::uint64_t latency_graph_version) {
  const SnapshotOptions options{sample_rate, project_root, preferred_input_device, include_plugin_state, pdc_enabled,
                                latency_graph_version};
  return build_engine_project_snapshot(timeline, options, collect_audio_ports());
}

}  // namespace tovel_ui
