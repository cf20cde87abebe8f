#include "project/project_services.h"

#include "theme/theme_colors.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <numeric>

#include <fmt/format.h>

#include "common/logger.h"
#include "common/numbers.h"
#include "common/text.h"
#include "project/format/project_container.h"
#include "project/import/xml_track_archive.h"

namespace tovel_ui {

namespace fs = std::filesystem;

namespace {

ProjectInsertSlot insert_to_project(const InsertSlot& slot, std::size_t index) {
  ProjectInsertSlot p;
  p.id = slot.id;
  p.position = static_cast<std::uint32_t>(index);
  p.bypassed = slot.bypassed;
  p.enabled_audio_output_channels = slot.enabled_audio_output_channels;
  p.multi_output_expanded = slot.multi_output_expanded;
  p.role = slot.role;
  if (slot.class_id) {
    ProjectPluginRef ref;
    ref.instance_id = slot.id;
    ref.format = slot.format;
    if (slot.module_path) ref.module_path = fs::path(slot.module_path->path);
    ref.class_id = *slot.class_id;
    ref.display_name = slot.display_name;
    ref.class_id_copy = *slot.class_id;
    ref.format_copy = slot.format;
    if (slot.state) ref.state = *slot.state;
    ref.info_text = slot.info_text;
    ref.display_name_copy = slot.display_name;
    p.plugin = std::move(ref);
  }
  return p;
}

std::vector<ProjectInsertSlot> chain_to_project(const std::vector<InsertSlot>& chain) {
  std::vector<ProjectInsertSlot> out;
  out.reserve(chain.size());
  for (std::size_t i = 0; i < chain.size(); ++i) out.push_back(insert_to_project(chain[i], i));
  return out;
}

ProjectAutomationLane lane_to_project(const AutomationLane& lane) {
  ProjectAutomationLane p;
  p.id = lane.id;
  p.name = lane.name;
  p.visible = lane.visible;
  p.enabled = lane.enabled;
  p.target_kind = static_cast<std::uint8_t>(lane.target.index());
  if (const auto* param = std::get_if<automation_target::PluginParameter>(&lane.target)) {
    p.insert_id = param->insert_id;
    p.parameter_id = param->parameter_id;
    p.parameter_name = param->parameter_name;
  } else if (const auto* send = std::get_if<automation_target::Send>(&lane.target)) {
    p.send_id = send->send_id;
  }
  for (const auto& point : lane.points) p.points.push_back({point.beat, point.value, point.curve, point.tension});
  return p;
}

ProjectNote note_to_project(const MidiNote& n) {
  ProjectNote p;
  p.pitch = n.pitch;
  p.start_beat = n.start_beat;
  p.length_beats = n.length_beats;
  p.velocity = n.velocity;
  p.muted = n.muted;
  p.channel = static_cast<std::uint8_t>(n.channel + 1);
  p.articulation = n.articulation;
  p.id = n.id;
  p.release_velocity = n.release_velocity.value_or(0);
  if (n.pitch_curve) p.pitch_curve = *n.pitch_curve;
  p.parameters = n.parameters;
  p.expression = n.expression;
  return p;
}

bool is_raw_recording(const std::optional<std::string>& media_path) {
  if (!media_path) return false;
  return hb::ascii_lower(fs::path(*media_path).extension().string()) == ".rauf";
}

ProjectClip clip_to_project(const ClipState& c, const tovel_engine::RaufHeaderReader& rauf) {
  ProjectClip p;
  p.id = c.id;
  p.name = c.name;
  p.start_beat = c.start_beat;
  p.length_beats = c.length_beats;
  p.offset_beats = c.offset_beats;
  p.gain = c.gain;
  p.muted = c.muted;
  p.settings = c.settings;
  p.settings.length_fitted = false;
  if (const auto* audio = std::get_if<clip_content::Audio>(&c.content)) {
    if (is_raw_recording(audio->media_path)) {
      project_clip_content::Recording rec;
      rec.asset_id = audio->asset_id;
      rec.path = fs::path(*audio->media_path);
      rec.sample_format = "s32le";
      rec.sample_rate = 48000;
      if (auto header = rauf.read_rauf_header(rec.path)) {
        rec.sample_rate = header->sample_rate;
        rec.channels = header->channels;
      }
      if (c.recording_extras) {
        if (c.recording_extras->second_path) rec.second_path = fs::path(*c.recording_extras->second_path);
        rec.value_1 = c.recording_extras->value_1;
        rec.value_2 = c.recording_extras->value_2;
      }
      p.content = std::move(rec);
    } else {
      std::optional<fs::path> media;
      if (audio->media_path) media = fs::path(*audio->media_path);
      p.content = project_clip_content::Audio{audio->asset_id, media};
    }
  } else if (const auto* midi = std::get_if<clip_content::Midi>(&c.content)) {
    project_clip_content::Midi m;
    m.notes.reserve(midi->notes.size());
    for (const auto& n : midi->notes) m.notes.push_back(note_to_project(n));
    m.controller_lanes = midi->controller_lanes;
    m.sysex_events = midi->sysex_events;
    m.articulation_points = midi->articulation_points;
    for (auto& a : m.articulation_points) a.id = 0;
    p.content = std::move(m);
  } else if (const auto* video = std::get_if<clip_content::Video>(&c.content)) {
    std::optional<fs::path> media;
    if (video->media_path) media = fs::path(*video->media_path);
    p.content = project_clip_content::Video{video->asset_id, media};
  } else {
    p.content = project_clip_content::Empty{};
  }
  return p;
}

ProjectTrack track_to_project(const TrackState& t, const TimelineState& timeline,
                              const tovel_engine::RaufHeaderReader& rauf) {
  ProjectTrack p;
  p.id = t.id;
  p.name = t.name;
  p.kind = t.kind;
  p.parent_id = t.parent_id;
  p.collapsed = t.collapsed;
  p.color = track_color_text(t.color);
  p.volume = t.volume;
  p.pan = t.pan;
  p.muted = t.muted;
  p.solo = t.solo;
  p.armed = t.armed;
  p.input_monitor = static_cast<InputMonitorMode>(t.input_monitor);
  p.input_source = t.input_source;
  p.output = t.output;
  p.audio_format = t.audio_format;
  p.midi_input = t.midi_input;
  p.midi_channel = t.midi_channel;
  p.keep_note_channels = t.keep_note_channels;
  for (const auto& s : t.sends) p.sends.push_back({s.id, s.return_track_id, s.enabled, s.pre_fader, s.level});
  p.inserts = chain_to_project(t.inserts);
  for (const auto& lane : t.automation_lanes) p.automation_lanes.push_back(lane_to_project(lane));
  p.clips.reserve(t.clips.size());
  for (const auto& c : t.clips) p.clips.push_back(clip_to_project(c, rauf));
  if (auto h = timeline.track_heights.find(t.id); h != timeline.track_heights.end()) {
    if (std::fabs(h->second - kDefaultTrackHeight) >= 0.01f) p.height = h->second;
  }
  if (t.builtin_soundfont_player) {
    ProjectSoundfontSettings sf;
    if (t.soundfont_path) sf.path = fs::path(*t.soundfont_path);
    if (t.soundfont_preset) {
      sf.bank = static_cast<std::int32_t>(std::min<std::uint32_t>(t.soundfont_preset->first, INT32_MAX));
      sf.patch = static_cast<std::int32_t>(std::min<std::uint32_t>(t.soundfont_preset->second, INT32_MAX));
    }
    sf.volume = t.soundfont_volume;
    sf.reverb_chorus = t.soundfont_reverb_chorus;
    sf.polyphony = static_cast<std::uint32_t>(std::min<std::uint64_t>(t.soundfont_polyphony, UINT32_MAX));
    sf.envelope = t.soundfont_envelope;
    sf.quality = static_cast<SoundfontQuality>(std::min<std::uint8_t>(t.soundfont_quality, 2));
    p.soundfont = std::move(sf);
  }
  p.automation_read = t.automation_read;
  p.instrument = t.instrument;
  p.ara_binding = t.ara_binding;
  p.timebase = t.timebase;
  p.takes = t.takes;
  p.takes_expanded = t.takes_expanded;
  p.mpe = t.mpe;
  p.freeze = t.freeze;
  return p;
}

ProjectAudioConnection connection_to_project(const AudioConnection& c) {
  ProjectAudioConnection p;
  p.id = c.id;
  p.name = c.name;
  p.direction = c.direction == kConnectionInput ? "input" : "output";
  if (std::holds_alternative<channel_layout::Mono>(c.layout)) {
    p.channel_layout = "mono";
    p.channel_count = 1;
  } else if (std::holds_alternative<channel_layout::Stereo>(c.layout)) {
    p.channel_layout = "stereo";
    p.channel_count = 2;
  } else {
    p.channel_layout = "custom";
    p.channel_count = std::max<std::uint32_t>(std::get<channel_layout::Custom>(c.layout).channels, 1);
  }
  p.device = c.device;
  p.enabled = c.enabled;
  for (const auto& m : c.port_map) {
    p.port_map.push_back({static_cast<std::uint32_t>(std::min<std::uint64_t>(m.slot, UINT32_MAX)), m.device_id,
                          m.label, m.channel});
  }
  return p;
}

}  // namespace

std::string track_color_text(const TrackColor& color) {
  return rgb_hex_text(color.r, color.g, color.b);
}

ProjectDocument build_project_document(const TimelineState& timeline, const ProjectSessionInfo& session,
                                       const tovel_engine::RaufHeaderReader& rauf_reader) {
  ProjectDocument d;
  d.project_id = session.project_id;
  d.project_name = session.project_name;
  d.created_at = session.created_at;
  d.modified_at = session.modified_at;
  d.bpm = timeline.bpm;
  d.time_signature_numerator = timeline.time_signature.numerator;
  d.time_signature_denominator = timeline.time_signature.denominator;
  d.sample_rate = timeline.sample_rate;
  d.bit_depth = 24;
  d.master_volume = timeline.master_volume;
  d.master_inserts = chain_to_project(timeline.master_inserts);
  d.tracks.reserve(timeline.tracks.size());
  for (const auto& t : timeline.tracks) d.tracks.push_back(track_to_project(t, timeline, rauf_reader));
  d.audio_assets = session.audio_assets;
  d.tempo_points = timeline.tempo_points;
  d.time_signature_points = timeline.time_signature_points;
  for (auto& p : d.time_signature_points) {
    p.numerator = std::clamp<std::uint16_t>(p.numerator, 1, 64);
    const unsigned sum = std::accumulate(p.beat_grouping.begin(), p.beat_grouping.end(), 0u);
    if (sum != p.numerator) p.beat_grouping.clear();
  }
  d.markers = timeline.markers;
  d.regions = timeline.regions;
  d.id_set_1.assign(timeline.mixer_tree_ids.begin(), timeline.mixer_tree_ids.end());
  d.id_set_2.assign(timeline.mixer_ids_2.begin(), timeline.mixer_ids_2.end());
  d.id_set_3.assign(timeline.mixer_ids_3.begin(), timeline.mixer_ids_3.end());
  d.song_text = timeline.song_text;
  for (const auto& c : timeline.audio_connections) d.audio_connections.push_back(connection_to_project(c));
  d.master_output_connection = timeline.master_output;
  d.monitor_output_connection = timeline.monitor_output;
  d.master_output_settled = timeline.master_output_settled;
  d.regions_ruler_collapsed = timeline.regions_ruler_collapsed;
  d.markers_ruler_collapsed = timeline.markers_ruler_collapsed;
  d.tempo_ruler_collapsed = timeline.tempo_ruler_collapsed;
  d.time_signature_ruler_collapsed = timeline.time_signature_ruler_collapsed;
  d.regions_ruler_height = timeline.ruler_heights.regions;
  d.markers_ruler_height = timeline.ruler_heights.markers;
  d.tempo_ruler_height = timeline.ruler_heights.tempo;
  d.time_signature_ruler_height = timeline.ruler_heights.time_signature;
  d.text_ruler_height = timeline.ruler_heights.song_text;
  d.ara_documents = session.ara_documents;
  d.display_timebase = timeline.display_timebase;
  d.timecode_rate = timeline.timecode_rate;
  return d;
}

ProjectResult<std::optional<std::uint32_t>> probe_project_header(const fs::path& path) {
  hb::log_line("ProjectLoad", "validating header: " + hb::path_to_text(path));
  if (has_xml_extension(path)) {
    if (auto archive = is_xml_track_archive(path); !archive) return std::unexpected(std::move(archive.error()));
    return std::optional<std::uint32_t>{};
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(ProjectFileError::io(std::error_code(errno, std::generic_category())));
  std::uint8_t head[kProjectHeaderSize];
  std::size_t got = 0;
  while (got < sizeof head) {
    const ssize_t n = ::read(fd, head + got, sizeof head - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (got < sizeof head) {
    return std::unexpected(ProjectFileError::truncated("file too small for project header"));
  }
  auto version = check_project_header(head);
  if (!version) return std::unexpected(std::move(version.error()));
  return std::optional<std::uint32_t>(*version);
}

}  // namespace tovel_ui
