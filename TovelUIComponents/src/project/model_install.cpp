#include "project/model_install.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>
#include <utility>

#include "audio_connections/connection_names.h"
#include "audio_connections/main_output_choice.h"
#include "common/numbers.h"
#include "common/text.h"
#include "audio_routing_compile/collect_audio_ports.h"
#include "project/format/project_document.h"
#include "components/timeline/state/time_signature.h"
#include "components/timeline/state/timeline_ids.h"
#include "components/timeline/view/timeline_rows.h"
#include "soundfont/soundfont_envelope.h"
#include "tempo_map/tempo_map.h"

namespace tovel_ui {
namespace {

double at_least_zero(double v) noexcept { return std::isnan(v) ? 0.0 : std::max(v, 0.0); }
float at_least_zero(float v) noexcept { return std::isnan(v) ? 0.0f : std::max(v, 0.0f); }
// Clamp where NaN gives `nan_value`.
float clamp_or(float v, float lo, float hi, float nan_value) noexcept {
  return std::isnan(v) ? nan_value : std::clamp(v, lo, hi);
}
double clamp_or(double v, double lo, double hi, double nan_value) noexcept {
  return std::isnan(v) ? nan_value : std::clamp(v, lo, hi);
}
std::uint8_t curve_0_1_2(std::uint8_t curve) noexcept { return curve == 1 || curve == 2 ? curve : 0; }

// Keeps a stored non-zero id (raising the counter past it) or draws a new one.
std::uint64_t keep_or_draw(std::uint64_t stored, hb::IdCounter& counter) noexcept {
  if (stored == 0) return counter.next();
  counter.raise_past(stored);
  return stored;
}

// A damaged file may repeat ids within one list; every repeat after the first gets a fresh id, so
// edits that name a record by id reach exactly one. Call after every stored id has raised the counter.
template <class T>
void give_repeated_ids_new_ones(std::vector<T>& records, hb::IdCounter& counter) {
  if (records.size() < 2) return;
  // Repeats are rare: a sorted copy of the ids shows their absence without a set.
  std::vector<std::uint64_t> ids;
  ids.reserve(records.size());
  for (const T& r : records) ids.push_back(r.id);
  std::sort(ids.begin(), ids.end());
  if (std::adjacent_find(ids.begin(), ids.end()) == ids.end()) return;
  std::unordered_set<std::uint64_t> seen;
  seen.reserve(records.size());
  for (T& r : records) {
    if (!seen.insert(r.id).second) {
      r.id = counter.next();
      seen.insert(r.id);
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Notices

ProjectLoadNotice several_outputs_notice() {
  return {std::string(kSeveralOutputsNotice), std::nullopt, std::nullopt, kNoticeCodeOther, kNoticeMasterOutput};
}

ProjectLoadNotice no_valid_output_notice() {
  return {std::string(kNoValidOutputNotice), std::nullopt, std::nullopt, kNoticeCodeOther, kNoticeMasterOutput};
}

ProjectLoadNotice midi_input_conflict_notice(std::string_view track_id, std::string_view track_name) {
  std::string message = "Track '";
  message += track_name;
  message +=
      "' contained conflicting legacy MIDI input assignments.                  The dedicated MIDI input assignment was "
      "retained.";
  return {std::move(message), std::string(track_id), std::string(track_name), kNoticeCodeMidiInputConflict,
          kNoticeMidiInputConflict};
}

ProjectLoadNotice missing_input_connection_notice(std::string_view track_id, std::string_view track_name) {
  std::string message = "Track '";
  message += track_name;
  message +=
      "' references an audio input connection that is not in                  this project. Its input was left "
      "unassigned.";
  return {std::move(message), std::string(track_id), std::string(track_name), kNoticeCodeOther,
          kNoticeMissingInputConnection};
}

// ---------------------------------------------------------------------------------------------
// Document-level values

std::optional<AudioConnection> audio_connection_from_project(const ProjectAudioConnection& stored) {
  AudioConnection c;
  if (stored.direction == "output") {
    c.direction = kConnectionOutput;
  } else if (stored.direction == "input") {
    c.direction = kConnectionInput;
  } else {
    return std::nullopt;
  }
  if (stored.channel_layout == "mono") {
    c.layout = channel_layout::Mono{};
  } else if (stored.channel_layout == "stereo") {
    c.layout = channel_layout::Stereo{};
  } else {
    c.layout = channel_layout::Custom{stored.channel_count};
  }
  // A fresh id is drawn so that the counter advances once per stored connection.
  (void)make_audio_connection_id();
  c.id = stored.id;
  c.name = stored.name;
  c.device = stored.device;
  c.enabled = stored.enabled;
  c.port_map.reserve(stored.port_map.size());
  for (const ProjectConnectionPortMap& e : stored.port_map) {
    c.port_map.push_back(ConnectionPortMap{e.device_id, e.label, e.channel, e.slot});
  }
  c.state = static_cast<std::uint8_t>(3);
  return c;
}

std::uint32_t installed_sample_rate(std::uint32_t stored) noexcept {
  switch (stored) {
    case 44100:
    case 48000:
    case 88200:
    case 96000:
    case 192000:
      return stored;
    default:
      return 48000;
  }
}

std::uint8_t installed_timebase(std::uint8_t stored) noexcept { return stored > 3 ? 0 : stored; }
std::uint8_t installed_timecode_rate(std::uint8_t stored) noexcept { return stored > 3 ? 4 : stored; }

std::optional<float> installed_ruler_height(std::optional<float> stored) noexcept {
  if (!stored || std::isnan(*stored)) return stored;
  return std::clamp(*stored, 28.0f, 240.0f);
}

std::vector<TempoPoint> tempo_points_from_project(const std::vector<TempoPoint>& stored) {
  std::vector<TempoPoint> points;
  points.reserve(stored.size());
  for (const TempoPoint& s : stored) {
    points.push_back(TempoPoint{s.id, at_least_zero(s.beat), clamp_or(s.bpm, 20.0, 999.0, 120.0), curve_0_1_2(s.curve)});
  }
  if (points.size() >= 2) sort_tempo_points_by_beat(points);
  assign_tempo_point_ids(points);
  return points;
}

std::vector<Marker> markers_from_project(const std::vector<Marker>& stored) {
  std::vector<Marker> markers;
  markers.reserve(stored.size());
  for (const Marker& s : stored) {
    markers.push_back(Marker{s.id.empty() ? make_marker_id() : s.id, s.name, s.color, at_least_zero(s.beat)});
  }
  if (markers.size() >= 2) {
    std::stable_sort(markers.begin(), markers.end(), [](const Marker& a, const Marker& b) {
      const int c = hb::total_order_compare(a.beat, b.beat);
      return c != 0 ? c < 0 : a.id < b.id;
    });
  }
  return markers;
}

std::vector<Region> regions_from_project(const std::vector<Region>& stored) {
  std::vector<Region> regions;
  regions.reserve(stored.size());
  for (const Region& s : stored) {
    regions.push_back(region_from_project(s.id, s.start_beat, s.end_beat, s.name, s.color));
  }
  if (regions.size() >= 2) {
    std::stable_sort(regions.begin(), regions.end(), [](const Region& a, const Region& b) {
      const int c = hb::total_order_compare(a.start_beat, b.start_beat);
      return c != 0 ? c < 0 : a.id < b.id;
    });
  }
  return regions;
}

std::uint16_t installed_numerator(std::uint32_t stored) noexcept {
  if (stored == 0) return 1;
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(stored, 64));
}

std::uint16_t installed_denominator(std::uint32_t stored) noexcept {
  static constexpr std::uint32_t kAllowed[] = {1, 2, 4, 8, 16, 32};
  std::uint32_t best = 1;
  std::uint64_t best_distance = std::numeric_limits<std::uint64_t>::max();
  for (std::uint32_t d : kAllowed) {
    const std::uint64_t distance = stored > d ? stored - d : d - stored;
    if (distance < best_distance) {  // strict: a tie keeps the smaller
      best = d;
      best_distance = distance;
    }
  }
  return static_cast<std::uint16_t>(best);
}

std::vector<TimeSignaturePoint> time_signature_points_from_project(const std::vector<TimeSignaturePoint>& stored,
                                                                   std::uint32_t legacy_numerator,
                                                                   std::uint32_t legacy_denominator) {
  std::vector<TimeSignaturePoint> points;
  if (stored.empty()) {
    TimeSignaturePoint p;
    p.beat = 0.0;
    p.numerator = installed_numerator(legacy_numerator);
    p.denominator = installed_denominator(legacy_denominator);
    p.beat_grouping = tovel_engine::default_beat_grouping(p.numerator, p.denominator);
    points.push_back(std::move(p));
  } else {
    points.reserve(stored.size());
    for (const TimeSignaturePoint& s : stored) {
      TimeSignaturePoint p;
      p.id = s.id;
      p.beat = at_least_zero(s.beat);
      p.numerator = installed_numerator(s.numerator);
      p.denominator = installed_denominator(s.denominator);
      std::uint64_t sum = 0;
      bool has_zero = false;
      for (std::uint16_t g : s.beat_grouping) {
        sum += g;
        has_zero = has_zero || g == 0;
      }
      if (!s.beat_grouping.empty() && !has_zero && sum == p.numerator) {
        p.beat_grouping = s.beat_grouping;
      } else {
        p.beat_grouping = tovel_engine::default_beat_grouping(p.numerator, p.denominator);
      }
      points.push_back(std::move(p));
    }
    if (points.size() >= 2) {
      std::stable_sort(points.begin(), points.end(), [](const TimeSignaturePoint& a, const TimeSignaturePoint& b) {
        return hb::total_order_less(a.beat, b.beat);
      });
    }
  }
  assign_time_signature_ids(points);
  return points;
}

// ---------------------------------------------------------------------------------------------
// Clips

MidiNote midi_note_from_project(const ProjectNote& s) {
  MidiNote n;
  n.id = keep_or_draw(s.id, note_id_counter());
  n.pitch = std::min<std::uint8_t>(s.pitch, 127);
  n.velocity = s.velocity == 0 ? 1 : std::min<std::uint8_t>(s.velocity, 127);
  if (s.release_velocity != 0) n.release_velocity = std::min<std::uint8_t>(s.release_velocity, 127);
  n.channel = s.channel == 0 ? 0 : static_cast<std::uint8_t>(std::min<std::uint8_t>(s.channel, 16) - 1);
  n.articulation = s.articulation >= 1 && s.articulation <= 9 ? s.articulation : 0;
  n.start_beat = at_least_zero(s.start_beat);
  n.length_beats = std::isnan(s.length_beats) ? 1.0f / 32.0f : std::max(s.length_beats, 1.0f / 32.0f);
  n.muted = s.muted;
  if (!s.pitch_curve.empty()) {
    std::vector<PitchCurvePoint> curve;
    curve.reserve(s.pitch_curve.size());
    for (const PitchCurvePoint& p : s.pitch_curve) {
      curve.push_back(PitchCurvePoint{keep_or_draw(p.id, pitch_point_id_counter()), at_least_zero(p.time),
                                      clamp_or(p.value, -2400.0f, 2400.0f, 0.0f), curve_0_1_2(p.interpolation)});
    }
    hb::stable_sort_total_order(curve, [](const PitchCurvePoint& p) { return p.time; });
    give_repeated_ids_new_ones(curve, pitch_point_id_counter());
    n.pitch_curve = std::move(curve);
  }
  if (s.parameters) {
    NoteParameters params = *s.parameters;
    for (int i = 0; i < 5; ++i) {
      const float v = params.values[i];
      params.values[i] = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : (i < 4 ? 0.5f : 0.0f);
    }
    n.parameters = params;
  }
  const NoteExpression& e = s.expression;
  if (!e.pitch.empty() || !e.pressure.empty() || !e.timbre.empty() || !e.custom.empty() || e.release_velocity) {
    n.expression = e;
  }
  return n;
}

ControllerLane controller_lane_from_project(const ControllerLane& stored) {
  ControllerLane lane = stored;
  for (ControllerPoint& p : lane.points) {
    p.id = keep_or_draw(p.id, controller_point_id_counter());
    p.beat = at_least_zero(p.beat);
    p.value = clamp_or(p.value, 0.0f, 1.0f, 0.0f);
  }
  // The lane's points are kept in position order.
  hb::stable_sort_total_order(lane.points, [](const ControllerPoint& p) { return p.beat; });
  return lane;
}

std::vector<ArticulationPoint> articulation_points_from_project(const std::vector<ArticulationPoint>& stored) {
  std::vector<ArticulationPoint> kept;
  kept.reserve(stored.size());
  for (const ArticulationPoint& s : stored) {
    if (s.articulation < 1 || s.articulation > 9) continue;
    kept.push_back(ArticulationPoint{0, at_least_zero(s.beat), s.articulation});
  }
  // Ids are drawn in position order so that equal positions keep ascending ids.
  hb::stable_sort_total_order(kept, [](const ArticulationPoint& p) { return p.beat; });
  for (ArticulationPoint& p : kept) p.id = next_articulation_point_id();
  return kept;
}

namespace {

std::string asset_id_for_path(const std::vector<ProjectAudioAsset>& assets, const std::string& media_path,
                              const std::string& stored_id) {
  for (const ProjectAudioAsset& a : assets) {
    if ((a.source_path && hb::path_to_text(*a.source_path) == media_path) || (a.path && *a.path == media_path)) {
      return a.id;
    }
  }
  return stored_id;
}

}  // namespace

ClipState clip_from_project(const ProjectClip& s, const std::vector<ProjectAudioAsset>& assets) {
  ClipState clip;
  clip.id = s.id;
  clip.name = s.name;
  clip.start_beat = static_cast<float>(s.start_beat);
  clip.length_beats = static_cast<float>(s.length_beats);
  clip.offset_beats = s.offset_beats;
  clip.gain = s.gain;
  clip.muted = s.muted;
  clip.settings = s.settings;
  std::visit(
      [&](const auto& content) {
        using T = std::decay_t<decltype(content)>;
        if constexpr (std::is_same_v<T, project_clip_content::Empty>) {
          clip.content = clip_content::Empty{};
        } else if constexpr (std::is_same_v<T, project_clip_content::Audio>) {
          clip_content::Audio audio;
          if (content.media_path) audio.media_path = hb::path_to_text(*content.media_path);
          audio.asset_id = asset_id_for_path(assets, audio.media_path.value_or(std::string()), content.asset_id);
          clip.content = std::move(audio);
        } else if constexpr (std::is_same_v<T, project_clip_content::Recording>) {
          clip_content::Audio audio;
          audio.media_path = hb::path_to_text(content.path);
          audio.asset_id = asset_id_for_path(assets, *audio.media_path, content.asset_id);
          clip.content = std::move(audio);
          RecordingExtras extras;
          if (content.second_path) extras.second_path = hb::path_to_text(*content.second_path);
          extras.value_1 = content.value_1;
          extras.value_2 = content.value_2;
          clip.recording_extras = std::move(extras);
        } else if constexpr (std::is_same_v<T, project_clip_content::Video>) {
          clip_content::Video video;
          video.asset_id = content.asset_id;
          if (content.media_path) video.media_path = hb::path_to_text(*content.media_path);
          clip.content = std::move(video);
        } else {
          clip_content::Midi midi;
          midi.notes.reserve(content.notes.size());
          for (const ProjectNote& n : content.notes) midi.notes.push_back(midi_note_from_project(n));
          give_repeated_ids_new_ones(midi.notes, note_id_counter());
          midi.controller_lanes.reserve(content.controller_lanes.size());
          for (const ControllerLane& l : content.controller_lanes) {
            midi.controller_lanes.push_back(controller_lane_from_project(l));
          }
          midi.articulation_points = articulation_points_from_project(content.articulation_points);
          midi.sysex_events = content.sysex_events;
          clip.content = std::move(midi);
        }
      },
      s.content);
  return clip;
}

AutomationLane automation_lane_from_project(const ProjectAutomationLane& s) {
  AutomationLane lane;
  lane.id = s.id;
  lane.name = s.name;
  lane.enabled = s.enabled;
  lane.visible = s.visible;
  switch (s.target_kind) {
    case kAutomationTargetTrackPan:
      lane.target = automation_target::TrackPan{};
      break;
    case kAutomationTargetTrackMute:
      lane.target = automation_target::TrackMute{};
      break;
    case kAutomationTargetPluginParameter:
      lane.target = automation_target::PluginParameter{s.insert_id, s.parameter_id,
                                                       s.parameter_name.empty() ? s.name : s.parameter_name};
      break;
    case kAutomationTargetSend:
      lane.target = automation_target::Send{s.send_id};
      break;
    default:
      if (s.insert_id.empty() && s.send_id.empty()) {
        lane.target = parse_automation_target(s.name);
      } else {
        lane.target = automation_target::TrackVolume{};
      }
      break;
  }
  lane.points.reserve(s.points.size());
  for (const ProjectAutomationPoint& p : s.points) {
    AutomationPoint point;
    point.id = next_automation_point_id();
    point.beat = at_least_zero(p.beat);
    point.value = clamp_or(p.value, 0.0f, 1.0f, 0.0f);
    point.tension = clamp_or(p.tension, -1.0f, 1.0f, 0.0f);
    point.curve = curve_0_1_2(p.curve);
    lane.points.push_back(point);
  }
  return lane;
}

LegacyInputRouting legacy_input_routing(const LegacyTrackInput& stored) {
  switch (stored.tag) {
    case 1:
      return legacy_input::AllMidiInputs{};
    case 2:
      return legacy_input::AudioChannel{stored.text, stored.number};
    case 3:
      return legacy_input::MidiDevice{stored.text};
    case 4:
      if (stored.numbers.empty()) return legacy_input::None{};
      return legacy_input::AudioChannels{stored.text, stored.numbers};
    default:
      return legacy_input::None{};
  }
}

// ---------------------------------------------------------------------------------------------
// Tracks and the whole document

namespace {

TrackState track_from_project(const ProjectTrack& s, const std::vector<ProjectTrack>& all,
                              const std::vector<ProjectAudioAsset>& assets) {
  TrackState t;
  t.id = s.id;
  t.name = s.name;
  t.kind = s.kind;
  t.parent_id = s.parent_id;
  t.collapsed = s.collapsed;
  t.color = track_color_from_text(s.color);
  t.volume = s.volume;
  t.automated_volume = s.volume;
  t.pan = s.pan;
  t.muted = s.muted;
  t.solo = s.solo;
  t.armed = s.armed;
  t.input_monitor = static_cast<std::uint8_t>(s.input_monitor);
  t.output = s.output;
  t.audio_format = s.audio_format;
  t.midi_input = s.midi_input;
  if (s.midi_channel) t.midi_channel = std::clamp<std::uint8_t>(*s.midi_channel, 1, 16);
  t.keep_note_channels = s.keep_note_channels;
  t.clips.reserve(s.clips.size());
  for (const ProjectClip& c : s.clips) t.clips.push_back(clip_from_project(c, assets));
  t.automation_lanes.reserve(s.automation_lanes.size());
  for (const ProjectAutomationLane& l : s.automation_lanes) t.automation_lanes.push_back(automation_lane_from_project(l));
  t.inserts = insert_slots_from_project(s.inserts);
  t.sends.reserve(s.sends.size());
  for (const ProjectSend& send : s.sends) {
    TrackSend out;
    out.id = send.id;
    out.return_track_id = send.return_track_id;
    auto target = std::find_if(all.begin(), all.end(), [&](const ProjectTrack& o) { return o.id == send.return_track_id; });
    out.return_track_name = target != all.end() ? target->name : send.return_track_id;
    out.level = send.level;
    out.enabled = send.enabled;
    out.pre_fader = send.pre_fader;
    t.sends.push_back(std::move(out));
  }
  if (s.soundfont) {
    const ProjectSoundfontSettings& sf = *s.soundfont;
    t.builtin_soundfont_player = true;
    if (sf.path) t.soundfont_path = hb::path_to_text(*sf.path);
    if (sf.bank && sf.patch) {
      t.soundfont_preset = std::pair<std::uint32_t, std::uint32_t>(static_cast<std::uint32_t>(*sf.bank),
                                                                   static_cast<std::uint32_t>(*sf.patch));
    }
    t.soundfont_volume = clamp_or(sf.volume, 0.0f, 1.0f, 0.0f);
    t.soundfont_polyphony = std::clamp<std::uint32_t>(sf.polyphony, 1, 256);
    const tovel_midi::SoundfontEnvelope env = tovel_midi::sanitize_soundfont_envelope(
        tovel_midi::SoundfontEnvelope{sf.envelope.attack_ms, sf.envelope.decay_ms, sf.envelope.sustain,
                                      sf.envelope.release_ms});
    t.soundfont_envelope = SoundfontEnvelope{env.attack_ms, env.decay_ms, env.sustain, env.release_ms};
    t.soundfont_reverb_chorus = sf.reverb_chorus;
    t.soundfont_quality = static_cast<std::uint8_t>(sf.quality);
  } else {
    t.builtin_soundfont_player = false;
    t.soundfont_polyphony = 64;
    t.soundfont_volume = 1.0f;
    t.soundfont_reverb_chorus = true;
    t.soundfont_envelope = SoundfontEnvelope{};
  }
  if (s.instrument) {
    TrackInstrument instrument = *s.instrument;
    for (TrackInstrumentParam& p : instrument.params) p.value = clamp_or(p.value, 40.0f, 220.0f, p.value);
    t.instrument = std::move(instrument);
  }
  t.automation_read = s.automation_read;
  t.ara_binding = s.ara_binding;
  t.timebase = s.timebase;
  t.takes = s.takes;
  t.takes_expanded = s.takes_expanded;
  t.mpe = s.mpe;
  if (static_cast<std::uint8_t>(t.mpe.mode) > 3) t.mpe.mode = MpeMode::Auto;
  t.mpe.member_channels = std::clamp<std::uint8_t>(t.mpe.member_channels, 1, 15);
  for (float* range : {&t.mpe.member_pitch_range, &t.mpe.manager_pitch_range}) {
    *range = std::isfinite(*range) ? std::clamp(*range, 1.0f, 96.0f) : 2.0f;
  }
  t.freeze = s.freeze;
  return t;
}

}  // namespace

std::vector<ProjectLoadNotice> timeline_state_from_project(const ProjectDocument& document, TimelineState& state) {
  return timeline_state_from_project(document, state, collect_audio_ports());
}

std::vector<ProjectLoadNotice> timeline_state_from_project(const ProjectDocument& d, TimelineState& state,
                                                           const std::vector<AudioPort>& ports) {
  std::optional<ProjectLoadNotice> master_notice;
  std::vector<ProjectLoadNotice> conflicts;
  std::vector<ProjectLoadNotice> missing_inputs;

  std::vector<AudioConnection> connections;
  connections.reserve(d.audio_connections.size());
  for (const ProjectAudioConnection& c : d.audio_connections) {
    if (auto installed = audio_connection_from_project(c)) connections.push_back(std::move(*installed));
  }

  state.bpm = static_cast<float>(d.bpm);
  state.sample_rate = installed_sample_rate(d.sample_rate);
  state.display_timebase = installed_timebase(d.display_timebase);
  state.timecode_rate = installed_timecode_rate(d.timecode_rate);

  state.tempo_points = tempo_points_from_project(d.tempo_points);
  state.tempo_revision = 1;
  state.markers = markers_from_project(d.markers);
  state.regions = regions_from_project(d.regions);
  install_song_text_events(state, song_text_events_from_project(d.song_text));

  state.time_signature_points =
      time_signature_points_from_project(d.time_signature_points, d.time_signature_numerator, d.time_signature_denominator);
  state.time_signature_revision = 1;
  const TimeSignaturePoint at_zero = time_signature_at_beat(state.time_signature_points, 0.0);
  state.time_signature = TimeSignature{at_zero.numerator, at_zero.denominator};

  state.master_volume = d.master_volume;
  state.master_inserts = insert_slots_from_project(d.master_inserts);

  state.mixer_tree_ids = std::set<std::string>(d.id_set_1.begin(), d.id_set_1.end());
  state.mixer_ids_2 = std::set<std::string>(d.id_set_2.begin(), d.id_set_2.end());
  state.mixer_ids_3 = std::set<std::string>(d.id_set_3.begin(), d.id_set_3.end());

  state.tempo_ruler_collapsed = d.tempo_ruler_collapsed;
  state.time_signature_ruler_collapsed = d.time_signature_ruler_collapsed;
  state.markers_ruler_collapsed = d.markers_ruler_collapsed;
  state.regions_ruler_collapsed = d.regions_ruler_collapsed;
  state.ruler_heights.tempo = installed_ruler_height(d.tempo_ruler_height);
  state.ruler_heights.time_signature = installed_ruler_height(d.time_signature_ruler_height);
  state.ruler_heights.song_text = installed_ruler_height(d.text_ruler_height);
  state.ruler_heights.markers = installed_ruler_height(d.markers_ruler_height);
  state.ruler_heights.regions = installed_ruler_height(d.regions_ruler_height);

  std::vector<TrackState> tracks;
  tracks.reserve(d.tracks.size());
  for (const ProjectTrack& s : d.tracks) {
    TrackState t = track_from_project(s, d.tracks, d.audio_assets);
    if (s.legacy_input) {
      LegacyInputMigration migration =
          migrate_legacy_track_input(t.id, t.name, t.midi_input, legacy_input_routing(*s.legacy_input), ports);
      if (migration.audio_device) {
        t.input_source =
            find_or_create_input_connection(connections, *migration.audio_device, migration.audio_channels, ports);
      }
      for (const LegacyInputConflict& c : migration.conflicts) {
        conflicts.push_back(midi_input_conflict_notice(c.track_id, c.track_name));
      }
    } else if (s.input_source) {
      const bool known = std::any_of(connections.begin(), connections.end(),
                                     [&](const AudioConnection& c) { return c.id == *s.input_source; });
      if (known) {
        t.input_source = s.input_source;
      } else {
        missing_inputs.push_back(missing_input_connection_notice(t.id, t.name));
      }
    }
    tracks.push_back(std::move(t));
  }

  std::unordered_set<std::string> folders;
  for (const TrackState& t : tracks) {
    if (t.kind == TrackKind::Group) folders.insert(t.id);
  }
  for (TrackState& t : tracks) {
    if (t.parent_id && !folders.contains(*t.parent_id)) t.parent_id.reset();
  }
  state.tracks = std::move(tracks);

  state.track_heights.clear();
  for (const ProjectTrack& s : d.tracks) {
    if (s.height && state.find_track(s.id)) set_track_height(state, s.id, std::clamp(*s.height, 44.0f, 320.0f));
  }
  refresh_connection_list_states(connections, ports);
  state.audio_connections = std::move(connections);

  auto names_connection = [&](const std::optional<std::string>& id) {
    return id && std::any_of(state.audio_connections.begin(), state.audio_connections.end(),
                             [&](const AudioConnection& c) { return c.id == *id; });
  };
  state.master_output = names_connection(d.master_output_connection) ? d.master_output_connection : std::nullopt;
  state.monitor_output = names_connection(d.monitor_output_connection) ? d.monitor_output_connection : std::nullopt;
  state.master_output_settled = d.master_output_settled;
  if (!state.master_output_settled) {
    const MainOutputChoice choice = choose_main_output_connection(state);
    switch (choice.outcome) {
      case MainOutputOutcome::Chosen:
      case MainOutputOutcome::KeptCurrent:
        state.master_output = choice.connection_id;
        break;
      case MainOutputOutcome::NoValidOutput:
        master_notice = no_valid_output_notice();
        break;
      case MainOutputOutcome::SeveralOutputs:
        master_notice = several_outputs_notice();
        break;
      case MainOutputOutcome::Undecided:
        break;
    }
    state.master_output_settled = true;
  }

  std::vector<ProjectLoadNotice> notices;
  notices.reserve((master_notice ? 1 : 0) + conflicts.size() + missing_inputs.size());
  if (master_notice) notices.push_back(std::move(*master_notice));
  for (auto& n : conflicts) notices.push_back(std::move(n));
  for (auto& n : missing_inputs) notices.push_back(std::move(n));
  return notices;
}

}  // namespace tovel_ui
