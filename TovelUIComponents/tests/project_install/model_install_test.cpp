#include "project/model_install.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "audio_connections/audio_connection_states.h"
#include "components/timeline/state/timeline_ids.h"
#include "project/format/project_document.h"
#include "tempo_map/tempo_map.h"
#include "theme/theme_colors.h"

namespace tovel_ui {
namespace {

constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class ModelInstall : public ::testing::Test {
 protected:
  void SetUp() override { set_audio_connection_script({}); }
  void TearDown() override { set_audio_connection_script({}); }

  std::vector<ProjectLoadNotice> install(const ProjectDocument& d) {
    state_ = TimelineState{};
    return timeline_state_from_project(d, state_, ports_);
  }

  static ProjectTrack track(std::string id, TrackKind kind = TrackKind::Audio) {
    ProjectTrack t;
    t.id = id;
    t.name = "Name " + id;
    t.kind = kind;
    t.color = "#102030";
    return t;
  }

  static ProjectAudioConnection connection(std::string id, std::string direction, std::string layout = "stereo") {
    ProjectAudioConnection c;
    c.id = std::move(id);
    c.name = "C " + c.id;
    c.direction = std::move(direction);
    c.channel_layout = std::move(layout);
    c.channel_count = 2;
    return c;
  }

  TimelineState state_;
  std::vector<AudioPort> ports_{{"card", "Card", "In 1", 0, PortDirection::Input},
                                {"card", "Card", "In 2", 1, PortDirection::Input}};
};

TEST_F(ModelInstall, SessionSettingsAreBroughtIntoRange) {
  struct Case {
    std::uint32_t rate, rate_out;
    std::uint8_t timebase, timebase_out, fps, fps_out;
  };
  const Case cases[] = {
      {44100, 44100, 0, 0, 0, 0}, {48000, 48000, 3, 3, 3, 3},   {88200, 88200, 4, 0, 4, 4},
      {96000, 96000, 255, 0, 9, 4}, {192000, 192000, 1, 1, 2, 2}, {22050, 48000, 2, 2, 1, 1},
      {0, 48000, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ProjectDocument d;
    d.sample_rate = c.rate;
    d.display_timebase = c.timebase;
    d.timecode_rate = c.fps;
    d.bpm = 133.25;
    d.master_volume = 0.5f;
    install(d);
    EXPECT_EQ(state_.sample_rate, c.rate_out);
    EXPECT_EQ(state_.display_timebase, c.timebase_out);
    EXPECT_EQ(state_.timecode_rate, c.fps_out);
    EXPECT_EQ(state_.bpm, 133.25f);
    EXPECT_EQ(state_.master_volume, 0.5f);
  }
}

TEST_F(ModelInstall, TempoPointsAreClampedSortedAndGivenIds) {
  ProjectDocument d;
  d.tempo_points = {{"a", 8.0, 1500.0, 2}, {"", -3.0, 5.0, 7}, {"c", 4.0, 90.0, 1}, {"d", 4.0, kNaN, 0},
                    {"e", kNaN, 100.0, 3}};
  install(d);
  ASSERT_EQ(state_.tempo_points.size(), 5u);
  const auto& p = state_.tempo_points;
  EXPECT_EQ(p[0].beat, 0.0);
  EXPECT_EQ(p[0].bpm, 20.0);
  EXPECT_EQ(p[0].curve, 0);
  EXPECT_TRUE(p[0].id.starts_with("tempo-"));
  EXPECT_EQ(p[1].id, "e");
  EXPECT_EQ(p[1].beat, 0.0) << "NaN beat becomes 0, after the point stored before it";
  EXPECT_EQ(p[1].curve, 0);
  EXPECT_EQ(p[2].id, "c");
  EXPECT_EQ(p[3].id, "d") << "equal beats keep their stored order";
  EXPECT_EQ(p[4].id, "a");
  EXPECT_EQ(p[4].bpm, 999.0);
  EXPECT_EQ(p[4].curve, 2);
  EXPECT_EQ(state_.tempo_revision, 1u);

  install(ProjectDocument{});
  EXPECT_TRUE(state_.tempo_points.empty());
}

TEST_F(ModelInstall, TimeSignaturesSnapTheirDenominatorAndCheckTheirGrouping) {
  struct Case {
    std::uint16_t num, den;
    std::vector<std::uint16_t> grouping;
    std::uint16_t num_out, den_out;
    std::vector<std::uint16_t> grouping_out;  // empty: the default grouping
  };
  const Case cases[] = {
      {0, 3, {}, 1, 2, {}},          {7, 12, {}, 7, 8, {}},         {100, 64, {}, 64, 32, {}},
      {6, 8, {2, 2, 2}, 6, 8, {2, 2, 2}}, {6, 8, {4, 4}, 6, 8, {}}, {6, 8, {3, 0, 3}, 6, 8, {}},
      {3, 0, {3}, 3, 1, {3}},        {5, 6, {}, 5, 4, {}},          {4, 24, {}, 4, 16, {}},
  };
  for (const Case& c : cases) {
    ProjectDocument d;
    TimeSignaturePoint p;
    p.id = "ts";
    p.numerator = c.num;
    p.denominator = c.den;
    p.beat_grouping = c.grouping;
    d.time_signature_points = {p};
    install(d);
    ASSERT_EQ(state_.time_signature_points.size(), 1u);
    const TimeSignaturePoint& out = state_.time_signature_points[0];
    EXPECT_EQ(out.numerator, c.num_out) << c.num << "/" << c.den;
    EXPECT_EQ(out.denominator, c.den_out) << c.num << "/" << c.den;
    const auto expected = c.grouping_out.empty() ? tovel_engine::default_beat_grouping(c.num_out, c.den_out)
                                                 : c.grouping_out;
    EXPECT_EQ(out.beat_grouping, expected) << c.num << "/" << c.den;
    EXPECT_EQ(state_.time_signature, (TimeSignature{c.num_out, c.den_out}));
    EXPECT_EQ(state_.time_signature_revision, 1u);
  }
}

TEST_F(ModelInstall, FilesWithoutSignaturePointsUseTheLegacySignature) {
  struct Case {
    std::uint32_t num, den;
    std::uint16_t num_out, den_out;
  };
  const Case cases[] = {{3, 0, 3, 1}, {5, 48, 5, 32}, {3, 3, 3, 2}, {0, 4, 1, 4}, {200, 8, 64, 8}, {7, 32, 7, 32},
                        {4, 0xFFFFFFFFu, 4, 32}};
  for (const Case& c : cases) {
    ProjectDocument d;
    d.time_signature_numerator = c.num;
    d.time_signature_denominator = c.den;
    install(d);
    ASSERT_EQ(state_.time_signature_points.size(), 1u);
    const TimeSignaturePoint& p = state_.time_signature_points[0];
    EXPECT_EQ(p.beat, 0.0);
    EXPECT_EQ(p.numerator, c.num_out) << c.num << "/" << c.den;
    EXPECT_EQ(p.denominator, c.den_out) << c.num << "/" << c.den;
    EXPECT_TRUE(p.id.starts_with("ts-"));
    EXPECT_EQ(state_.time_signature, (TimeSignature{c.num_out, c.den_out}));
  }
}

TEST_F(ModelInstall, SignatureAtBeatZeroComesFromTheSortedPoints) {
  ProjectDocument d;
  TimeSignaturePoint later{"b", {}, 8.0, 3, 4};
  TimeSignaturePoint first{"a", {}, -2.0, 6, 8};
  d.time_signature_points = {later, first};
  install(d);
  ASSERT_EQ(state_.time_signature_points.size(), 2u);
  EXPECT_EQ(state_.time_signature_points[0].id, "a");
  EXPECT_EQ(state_.time_signature_points[0].beat, 0.0);
  EXPECT_EQ(state_.time_signature, (TimeSignature{6, 8}));
  EXPECT_FALSE(check_invariants(state_));
}

TEST_F(ModelInstall, MarkersRegionsRulersAndIdSets) {
  ProjectDocument d;
  d.markers = {{"m2", "B", "#000000", 4.0}, {"", "A", "#111111", -1.0}, {"m1", "C", "#222222", 4.0},
               {"m0", "D", "#333333", kNaN}};
  d.regions = {{"r2", "X", "#444444", 4.0, 2.0}, {"r1", "Y", "#555555", 2.0, 3.0}};
  d.id_set_1 = {"a", "b", "a"};
  d.id_set_3 = {"z"};
  d.tempo_ruler_collapsed = true;
  d.regions_ruler_collapsed = true;
  d.tempo_ruler_height = 10.0f;
  d.markers_ruler_height = 500.0f;
  d.text_ruler_height = 100.0f;
  d.regions_ruler_height = kNaNf;
  install(d);
  ASSERT_EQ(state_.markers.size(), 4u);
  EXPECT_TRUE(state_.markers[0].id.starts_with("marker-") || state_.markers[1].id.starts_with("marker-"));
  EXPECT_EQ(state_.markers[0].beat, 0.0);
  EXPECT_EQ(state_.markers[1].beat, 0.0);
  EXPECT_EQ(state_.markers[2].id, "m1") << "same position: ordered by id";
  EXPECT_EQ(state_.markers[3].id, "m2");
  ASSERT_EQ(state_.regions.size(), 2u);
  EXPECT_EQ(state_.regions[0].id, "r1");
  EXPECT_EQ(state_.regions[1].id, "r2");
  EXPECT_EQ(state_.regions[1].start_beat, 2.0);
  EXPECT_EQ(state_.regions[1].end_beat, 4.0);
  EXPECT_EQ(state_.mixer_tree_ids, (std::set<std::string>{"a", "b"}));
  EXPECT_TRUE(state_.mixer_ids_2.empty());
  EXPECT_EQ(state_.mixer_ids_3, (std::set<std::string>{"z"}));
  EXPECT_TRUE(state_.tempo_ruler_collapsed);
  EXPECT_TRUE(state_.regions_ruler_collapsed);
  EXPECT_FALSE(state_.markers_ruler_collapsed);
  EXPECT_EQ(state_.ruler_heights.tempo, 28.0f);
  EXPECT_EQ(state_.ruler_heights.markers, 240.0f);
  EXPECT_EQ(state_.ruler_heights.song_text, 100.0f);
  ASSERT_TRUE(state_.ruler_heights.regions);
  EXPECT_TRUE(std::isnan(*state_.ruler_heights.regions));
  EXPECT_FALSE(state_.ruler_heights.time_signature);
}

TEST_F(ModelInstall, SongTextIsCleanedKeepingLyricFieldsAndSectionStyles) {
  ProjectDocument d;
  song_text_kind::Lyric lyric{"  la la ", 3, true, 2.0, {{"la", 1.0, 0.5}, {"", 1.5, {}}, {"x", -1.0, {}}, {"y", kNaN, {}}}};
  song_text_kind::Section section{" Verse ", 5, "  "};
  d.song_text = {
      {"l", 2.0, lyric},
      {"s", 2.0, section},
      {"c", 2.0, song_text_kind::Chord{" Am "}},
      {"blank", 1.0, song_text_kind::Chord{"   "}},
      {"  ", 1.0, song_text_kind::Chord{"C"}},
      {"inf", std::numeric_limits<double>::infinity(), song_text_kind::Chord{"C"}},
      {"c", -4.0, song_text_kind::Chord{"G"}},
  };
  install(d);
  ASSERT_EQ(state_.song_text.size(), 4u);
  EXPECT_EQ(state_.song_text[0].id, "c:duplicate-2");
  EXPECT_EQ(state_.song_text[0].beat, 0.0);
  EXPECT_EQ(state_.song_text[1].id, "s");
  const auto& s = std::get<song_text_kind::Section>(state_.song_text[1].kind);
  EXPECT_EQ(s.name, "Verse");
  EXPECT_EQ(s.section_type, 5) << "the stored style is not rotated";
  EXPECT_EQ(s.detail, "#72d7d7");
  EXPECT_EQ(state_.song_text[2].id, "c");
  EXPECT_EQ(std::get<song_text_kind::Chord>(state_.song_text[2].kind).text, "Am");
  const auto& l = std::get<song_text_kind::Lyric>(state_.song_text[3].kind);
  EXPECT_EQ(l.text, "la la");
  EXPECT_EQ(l.syllable_mode, 3);
  EXPECT_TRUE(l.lyric_flag);
  EXPECT_EQ(l.length, 2.0);
  ASSERT_EQ(l.syllables.size(), 1u);
  EXPECT_EQ(l.syllables[0].text, "la");
  EXPECT_EQ(state_.song_text_revision, 1u);
}

TEST_F(ModelInstall, NotesAreNormalisedAndRaiseTheNoteCounters) {
  struct Case {
    ProjectNote in;
    std::uint8_t pitch, velocity, channel, articulation;
    std::optional<std::uint8_t> release;
    float start, length;
  };
  auto note = [](std::uint8_t pitch, std::uint8_t velocity, std::uint8_t channel, std::uint8_t art, std::uint8_t rel,
                 float start, float length) {
    ProjectNote n;
    n.pitch = pitch;
    n.velocity = velocity;
    n.channel = channel;
    n.articulation = art;
    n.release_velocity = rel;
    n.start_beat = start;
    n.length_beats = length;
    return n;
  };
  const Case cases[] = {
      {note(60, 0, 1, 0, 0, 1.0f, 1.0f), 60, 1, 0, 0, std::nullopt, 1.0f, 1.0f},
      {note(200, 200, 16, 9, 200, -1.0f, 0.0f), 127, 127, 15, 9, 127, 0.0f, 1.0f / 32},
      {note(0, 127, 0, 10, 64, kNaNf, kNaNf), 0, 127, 0, 0, 64, 0.0f, 1.0f / 32},
      {note(64, 5, 17, 1, 1, 2.5f, 0.01f), 64, 5, 15, 1, 1, 2.5f, 1.0f / 32},
      {note(64, 5, 3, 255, 0, 0.0f, 8.0f), 64, 5, 2, 0, std::nullopt, 0.0f, 8.0f},
  };
  for (const Case& c : cases) {
    const MidiNote n = midi_note_from_project(c.in);
    EXPECT_EQ(n.pitch, c.pitch);
    EXPECT_EQ(n.velocity, c.velocity);
    EXPECT_EQ(n.channel, c.channel);
    EXPECT_EQ(n.articulation, c.articulation);
    EXPECT_EQ(n.release_velocity, c.release);
    EXPECT_EQ(n.start_beat, c.start);
    EXPECT_EQ(n.length_beats, c.length);
    EXPECT_NE(n.id, 0u);
  }

  const std::uint64_t high = note_id_counter().peek() + 1000;
  ProjectNote kept = note(60, 100, 1, 0, 0, 0.0f, 1.0f);
  kept.id = high;
  EXPECT_EQ(midi_note_from_project(kept).id, high);
  EXPECT_GT(midi_note_from_project(note(60, 100, 1, 0, 0, 0.0f, 1.0f)).id, high);
  // A lower stored id never moves the counter back.
  ProjectNote low = kept;
  low.id = 1;
  EXPECT_EQ(midi_note_from_project(low).id, 1u);
  EXPECT_GT(note_id_counter().peek(), high + 1);
}

TEST_F(ModelInstall, PitchCurvesAndAccentValuesAreClamped) {
  ProjectNote n;
  const std::uint64_t stored = pitch_point_id_counter().peek() + 500;
  n.pitch_curve = {{stored, 2.0f, 3000.0f, 2}, {0, -1.0f, -3000.0f, 9}, {0, 1.0f, kNaNf, 1}};
  NoteParameters params;
  params.values[0] = 2.0f;
  params.values[1] = kNaNf;
  params.values[2] = -1.0f;
  params.values[3] = 0.25f;
  params.values[4] = kNaNf;
  params.flag = true;
  n.parameters = params;
  n.expression.pressure = {{0.0f, 0.5f, 0}};
  const MidiNote out = midi_note_from_project(n);
  ASSERT_TRUE(out.pitch_curve);
  const auto& curve = *out.pitch_curve;
  ASSERT_EQ(curve.size(), 3u);
  EXPECT_EQ(curve[0].time, 0.0f);
  EXPECT_EQ(curve[0].value, -2400.0f);
  EXPECT_EQ(curve[0].interpolation, 0);
  EXPECT_EQ(curve[1].time, 1.0f);
  EXPECT_EQ(curve[1].value, 0.0f);
  EXPECT_EQ(curve[2].id, stored);
  EXPECT_EQ(curve[2].value, 2400.0f);
  EXPECT_EQ(curve[2].interpolation, 2);
  EXPECT_GT(curve[0].id, stored) << "drawn after the stored id raised the counter";
  ASSERT_TRUE(out.parameters);
  EXPECT_EQ(out.parameters->values[0], 1.0f);
  EXPECT_EQ(out.parameters->values[1], 0.5f);
  EXPECT_EQ(out.parameters->values[2], 0.0f);
  EXPECT_EQ(out.parameters->values[3], 0.25f);
  EXPECT_EQ(out.parameters->values[4], 0.0f);
  EXPECT_TRUE(out.parameters->flag);
  EXPECT_EQ(out.expression, n.expression);

  ProjectNote bare;
  EXPECT_FALSE(midi_note_from_project(bare).pitch_curve) << "no stored curve, no curve";
  EXPECT_FALSE(midi_note_from_project(bare).parameters);
}

TEST_F(ModelInstall, ControllerAndArticulationPoints) {
  ControllerLane lane;
  lane.kind = kControllerLanePitchBend;
  lane.controller = 7;
  lane.height = 120.0f;
  lane.visible = false;
  const std::uint64_t stored = controller_point_id_counter().peek() + 300;
  lane.points = {{stored, 2.0f, 1.5f}, {0, -1.0f, -0.5f}, {0, 1.0f, kNaNf}};
  const ControllerLane out = controller_lane_from_project(lane);
  ASSERT_EQ(out.points.size(), 3u);
  EXPECT_EQ(out.points[0].beat, 0.0f);
  EXPECT_EQ(out.points[0].value, 0.0f);
  EXPECT_GT(out.points[0].id, stored);
  EXPECT_EQ(out.points[1].value, 0.0f);
  EXPECT_EQ(out.points[2].id, stored);
  EXPECT_EQ(out.points[2].value, 1.0f);
  EXPECT_EQ(out.kind, lane.kind);
  EXPECT_EQ(out.controller, 7);
  EXPECT_EQ(out.height, 120.0f);
  EXPECT_FALSE(out.visible);

  const auto arts = articulation_points_from_project({{77, 3.0f, 2}, {0, 1.0f, 0}, {5, -2.0f, 9}, {6, 1.0f, 10}});
  ASSERT_EQ(arts.size(), 2u);
  EXPECT_EQ(arts[0].beat, 0.0f);
  EXPECT_EQ(arts[0].articulation, 9);
  EXPECT_EQ(arts[1].beat, 3.0f);
  EXPECT_LT(arts[0].id, arts[1].id);
  EXPECT_NE(arts[1].id, 77u) << "stored ids are not kept";
}

TEST_F(ModelInstall, AutomationLaneTargetsAndPoints) {
  struct Case {
    std::uint8_t kind;
    const char* name;
    const char* insert;
    const char* param_name;
    const char* send;
    AutomationTarget target;
  };
  const Case cases[] = {
      {1, "x", "", "", "", automation_target::TrackPan{}},
      {2, "x", "", "", "", automation_target::TrackMute{}},
      {3, "Cutoff", "ins", "", "", automation_target::PluginParameter{"ins", "p", "Cutoff"}},
      {3, "Lane", "ins", "Res", "", automation_target::PluginParameter{"ins", "p", "Res"}},
      {4, "x", "", "", "s1", automation_target::Send{"s1"}},
      {0, "Track Pan", "", "", "", automation_target::TrackPan{}},
      {9, "Mute", "", "", "", automation_target::TrackMute{}},
      {0, "gain", "", "", "", automation_target::TrackVolume{}},
      {7, "Pan", "ins", "", "", automation_target::TrackVolume{}},
      {0, "Pan", "", "", "s", automation_target::TrackVolume{}},
  };
  for (const Case& c : cases) {
    ProjectAutomationLane lane;
    lane.id = "lane";
    lane.name = c.name;
    lane.target_kind = c.kind;
    lane.insert_id = c.insert;
    lane.parameter_id = "p";
    lane.parameter_name = c.param_name;
    lane.send_id = c.send;
    EXPECT_EQ(automation_lane_from_project(lane).target, c.target) << int(c.kind) << " " << c.name;
  }
  ProjectAutomationLane lane;
  lane.visible = false;
  lane.enabled = false;
  lane.points = {{-1.0f, 2.0f, 7, 5.0f}, {1.0f, -1.0f, 1, -5.0f}, {2.0f, kNaNf, 2, kNaNf}};
  const AutomationLane out = automation_lane_from_project(lane);
  EXPECT_FALSE(out.visible);
  EXPECT_FALSE(out.enabled);
  ASSERT_EQ(out.points.size(), 3u);
  EXPECT_EQ(out.points[0].beat, 0.0f);
  EXPECT_EQ(out.points[0].value, 1.0f);
  EXPECT_EQ(out.points[0].tension, 1.0f);
  EXPECT_EQ(out.points[0].curve, 0);
  EXPECT_EQ(out.points[1].value, 0.0f);
  EXPECT_EQ(out.points[1].tension, -1.0f);
  EXPECT_EQ(out.points[1].curve, 1);
  EXPECT_EQ(out.points[2].curve, 2);
  EXPECT_NE(out.points[0].id, out.points[1].id);
}

TEST_F(ModelInstall, ConnectionsKeepTheirFieldsAndUnknownDirectionsAreDropped) {
  ProjectDocument d;
  ProjectAudioConnection quad = connection("q", "input", "quad");
  quad.channel_count = 4;
  quad.device = "Card";
  quad.enabled = false;
  quad.port_map = {{0, "Card", "In 1", 0}, {1, "Card", "In 2", 1}};
  d.audio_connections = {connection("o", "output", "mono"), connection("x", "Output"), quad};
  d.master_output_settled = true;
  const std::uint64_t before = audio_connection_id_counter().peek();
  install(d);
  EXPECT_EQ(audio_connection_id_counter().peek(), before + 2) << "one id drawn per installed connection";
  ASSERT_EQ(state_.audio_connections.size(), 2u);
  EXPECT_EQ(state_.audio_connections[0].id, "o");
  EXPECT_EQ(state_.audio_connections[0].layout, ChannelLayout(channel_layout::Mono{}));
  EXPECT_EQ(state_.audio_connections[0].direction, kConnectionOutput);
  const AudioConnection& q = state_.audio_connections[1];
  EXPECT_EQ(q.layout, ChannelLayout(channel_layout::Custom{4}));
  EXPECT_EQ(q.direction, kConnectionInput);
  EXPECT_EQ(q.device, "Card");
  EXPECT_FALSE(q.enabled);
  ASSERT_EQ(q.port_map.size(), 2u);
  EXPECT_EQ(q.port_map[1], (ConnectionPortMap{"Card", "In 2", 1, 1}));
  EXPECT_EQ(q.state, 0) << "states refreshed against the ports";
}

TEST_F(ModelInstall, TracksFoldersHeightsSendsAndInstruments) {
  ProjectDocument d;
  ProjectTrack folder = track("f", TrackKind::Group);
  ProjectTrack child = track("c");
  child.parent_id = "f";
  child.height = 1000.0f;
  child.midi_channel = 0;
  child.sends = {{"s1", "ret", true, false, -6.0f}, {"s2", "gone", false, true, 0.0f}};
  ProjectTrack orphan = track("o", TrackKind::Instrument);
  orphan.parent_id = "c";
  orphan.height = 10.0f;
  orphan.midi_channel = 40;
  orphan.color = "nope";
  ProjectSoundfontSettings sf;
  sf.volume = kNaNf;
  sf.polyphony = 0;
  sf.envelope = {-5.0f, 20000.0f, kNaNf, 3.0f};
  sf.bank = 1;
  sf.patch = 5;
  sf.path = std::filesystem::path("/sf/piano.sf2");
  orphan.soundfont = sf;
  ProjectTrackInstrument instrument;
  instrument.params = {{"a", 10.0f}, {"b", 300.0f}, {"c", 100.0f}};
  orphan.instrument = instrument;
  orphan.mpe.member_channels = 0;
  orphan.mpe.member_pitch_range = std::numeric_limits<float>::infinity();
  ProjectTrack ret = track("ret", TrackKind::Return);
  ProjectTrack plain = track("p");
  plain.height = 96.0f;
  d.tracks = {folder, child, orphan, ret, plain};
  d.master_output_settled = true;
  install(d);
  ASSERT_EQ(state_.tracks.size(), 5u);
  const TrackState& c = state_.tracks[1];
  EXPECT_EQ(c.parent_id, "f");
  EXPECT_EQ(c.midi_channel, 1);
  EXPECT_EQ(c.color, (TrackColor{16 / 255.0f, 32 / 255.0f, 48 / 255.0f, 1.0f}));
  ASSERT_EQ(c.sends.size(), 2u);
  EXPECT_EQ(c.sends[0].return_track_name, "Name ret");
  EXPECT_EQ(c.sends[0].level, -6.0f);
  EXPECT_EQ(c.sends[1].return_track_name, "gone");
  EXPECT_TRUE(c.sends[1].pre_fader);
  EXPECT_FALSE(c.builtin_soundfont_player);
  EXPECT_EQ(c.soundfont_polyphony, 64u);
  EXPECT_EQ(c.soundfont_volume, 1.0f);

  const TrackState& o = state_.tracks[2];
  EXPECT_FALSE(o.parent_id) << "the parent is not a folder";
  EXPECT_EQ(o.midi_channel, 16);
  EXPECT_TRUE(o.builtin_soundfont_player);
  EXPECT_EQ(o.soundfont_volume, 0.0f);
  EXPECT_EQ(o.soundfont_polyphony, 1u);
  EXPECT_EQ(o.soundfont_envelope, (SoundfontEnvelope{0.0f, 10000.0f, 1.0f, 3.0f}));
  EXPECT_EQ(o.soundfont_preset, (std::pair<std::uint32_t, std::uint32_t>{1, 5}));
  EXPECT_EQ(o.soundfont_path, "/sf/piano.sf2");
  ASSERT_TRUE(o.instrument);
  EXPECT_EQ(o.instrument->params[0].value, 40.0f);
  EXPECT_EQ(o.instrument->params[1].value, 220.0f);
  EXPECT_EQ(o.instrument->params[2].value, 100.0f);
  EXPECT_EQ(o.mpe.member_channels, 1);
  EXPECT_EQ(o.mpe.member_pitch_range, 2.0f);
  const Rgba first = theme_track_palette().front();
  EXPECT_EQ(o.color, (TrackColor{first.r, first.g, first.b, first.a}));

  EXPECT_EQ(state_.track_heights, (std::map<std::string, float>{{"c", 320.0f}, {"o", 44.0f}}));
  EXPECT_FALSE(check_invariants(state_));
}

TEST_F(ModelInstall, AudioClipsTakeTheirAssetFromThePathAndRecordingsBecomeAudio) {
  ProjectDocument d;
  ProjectAudioAsset asset;
  asset.id = "asset-7";
  asset.source_path = std::filesystem::path("Assets/Audio/kick.wav");
  d.audio_assets = {asset};
  ProjectTrack t = track("t");
  ProjectClip matched;
  matched.id = "c1";
  matched.start_beat = 1.5;
  matched.length_beats = 2.25;
  matched.content = project_clip_content::Audio{"stale", std::filesystem::path("Assets/Audio/kick.wav")};
  ProjectClip unmatched = matched;
  unmatched.id = "c2";
  unmatched.content = project_clip_content::Audio{"own", std::filesystem::path("elsewhere.wav")};
  ProjectClip recording = matched;
  recording.id = "c3";
  project_clip_content::Recording rec;
  rec.asset_id = "rec";
  rec.path = "Recordings/take.rauf";
  recording.content = rec;
  ProjectClip empty = matched;
  empty.id = "c4";
  empty.content = project_clip_content::Empty{};
  t.clips = {matched, unmatched, recording, empty};
  d.tracks = {t};
  d.master_output_settled = true;
  install(d);
  const auto& clips = state_.tracks[0].clips;
  ASSERT_EQ(clips.size(), 4u);
  EXPECT_EQ(std::get<clip_content::Audio>(clips[0].content).asset_id, "asset-7");
  EXPECT_EQ(clips[0].start_beat, 1.5f);
  EXPECT_EQ(clips[0].length_beats, 2.25f);
  EXPECT_EQ(std::get<clip_content::Audio>(clips[1].content).asset_id, "own");
  const auto& r = std::get<clip_content::Audio>(clips[2].content);
  EXPECT_EQ(r.media_path, "Recordings/take.rauf");
  EXPECT_EQ(r.asset_id, "rec");
  EXPECT_TRUE(std::holds_alternative<clip_content::Empty>(clips[3].content));
}

TEST_F(ModelInstall, InputsMissingConnectionsAndLegacyInputsGiveNoticesInOrder) {
  ProjectDocument d;
  d.audio_connections = {connection("in1", "input")};
  ProjectTrack known = track("k");
  known.input_source = "in1";
  ProjectTrack missing = track("m");
  missing.input_source = "deleted";
  ProjectTrack legacy_audio = track("la");
  legacy_audio.legacy_input = LegacyTrackInput{4, "Card", 0, {0, 1}};
  ProjectTrack legacy_again = track("lb");
  legacy_again.legacy_input = LegacyTrackInput{4, "Card", 0, {0, 1}};
  ProjectTrack legacy_midi = track("lm", TrackKind::Midi);
  legacy_midi.legacy_input = LegacyTrackInput{3, "Keys", 0, {}};
  legacy_midi.midi_input = track_midi_input::AllInputs{};
  d.tracks = {known, missing, legacy_audio, legacy_again, legacy_midi};
  d.master_output_settled = true;
  const auto notices = install(d);

  EXPECT_EQ(state_.tracks[0].input_source, "in1");
  EXPECT_FALSE(state_.tracks[1].input_source);
  ASSERT_TRUE(state_.tracks[2].input_source);
  EXPECT_EQ(state_.tracks[3].input_source, state_.tracks[2].input_source) << "the same set reuses the connection";
  EXPECT_EQ(state_.tracks[4].midi_input, TrackMidiInput(track_midi_input::AllInputs{}));
  ASSERT_EQ(state_.audio_connections.size(), 2u);
  EXPECT_EQ(state_.audio_connections[1].id, *state_.tracks[2].input_source);
  EXPECT_EQ(state_.audio_connections[1].name, "Entrée stéréo 1-2");
  EXPECT_EQ(state_.audio_connections[1].port_map[0].label, "In 1");

  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0].kind, 0);
  EXPECT_EQ(notices[0].code, 33);
  EXPECT_EQ(notices[0].track_id, "lm");
  EXPECT_EQ(notices[0].track_name, "Name lm");
  EXPECT_EQ(notices[0].message,
            "Track 'Name lm' contained conflicting legacy MIDI input assignments.                  "
            "The dedicated MIDI input assignment was retained.");
  EXPECT_EQ(notices[1].kind, 1);
  EXPECT_EQ(notices[1].code, 48);
  EXPECT_EQ(notices[1].track_id, "m");
  EXPECT_EQ(notices[1].message,
            "Track 'Name m' references an audio input connection that is not in                  "
            "this project. Its input was left unassigned.");
}

TEST_F(ModelInstall, MasterOutputIsCheckedAndChosenWhenNotSettled) {
  struct Case {
    bool settled;
    std::vector<std::string> outputs;
    std::optional<std::string> stored_master;
    std::optional<std::string> scripted;
    std::optional<std::string> master;
    std::optional<std::string_view> notice;
  };
  const Case cases[] = {
      {true, {}, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {true, {"o1"}, "o1", std::nullopt, "o1", std::nullopt},
      {true, {"o1"}, "gone", std::nullopt, std::nullopt, std::nullopt},
      {false, {}, std::nullopt, std::nullopt, std::nullopt, kNoValidOutputNotice},
      {false, {"o1"}, std::nullopt, std::nullopt, std::nullopt, kNoValidOutputNotice},
      {false, {"o1", "o2"}, std::nullopt, std::nullopt, std::nullopt, kSeveralOutputsNotice},
      {false, {"o1", "o2"}, std::nullopt, "o2", "o2", std::nullopt},
  };
  for (const Case& c : cases) {
    AudioConnectionScript script;
    script.main_output = c.scripted;
    set_audio_connection_script(script);
    ProjectDocument d;
    for (const auto& id : c.outputs) d.audio_connections.push_back(connection(id, "output"));
    d.audio_connections.push_back(connection("mon", "output"));
    d.audio_connections.back().direction = "monitor";  // dropped
    d.master_output_connection = c.stored_master;
    d.monitor_output_connection = "mon";
    d.master_output_settled = c.settled;
    ProjectTrack t = track("t");
    t.input_source = "nowhere";
    d.tracks = {t};
    const auto notices = install(d);
    EXPECT_EQ(state_.master_output, c.master);
    EXPECT_FALSE(state_.monitor_output);
    EXPECT_TRUE(state_.master_output_settled);
    ASSERT_EQ(notices.size(), c.notice ? 2u : 1u);
    if (c.notice) {
      EXPECT_EQ(notices[0].message, *c.notice);
      EXPECT_EQ(notices[0].kind, 2);
      EXPECT_EQ(notices[0].code, 48);
      EXPECT_FALSE(notices[0].track_id);
      EXPECT_FALSE(notices[0].track_name);
    }
    EXPECT_EQ(notices.back().kind, 1) << "track notices follow the master notice";
  }
}

}  // namespace
}  // namespace tovel_ui

namespace tovel_ui {
namespace {

// A damaged file may repeat note and pitch-point ids within one list: the first keeps its id, the
// repeats get fresh ones, so the installed model has unique ids.
TEST_F(ModelInstall, RepeatedStoredIdsBecomeUnique) {
  const std::uint64_t id = note_id_counter().peek() + 300;
  const std::uint64_t point = pitch_point_id_counter().peek() + 300;
  project_clip_content::Midi midi;
  for (int i = 0; i < 4; ++i) {
    ProjectNote n;
    n.id = i == 2 ? 0 : id;
    n.pitch = static_cast<std::uint8_t>(60 + i);
    n.velocity = 100;
    n.channel = 1;
    n.start_beat = static_cast<float>(i);
    n.length_beats = 1.0f;
    if (i == 0) n.pitch_curve = {{point, 0.0f, 10.0f, 0}, {point, 0.5f, 20.0f, 0}};
    midi.notes.push_back(n);
  }
  ProjectClip clip;
  clip.id = "clip-1";
  clip.length_beats = 4.0;
  clip.content = midi;
  ProjectTrack t = track("track-1", TrackKind::Midi);
  t.clips.push_back(clip);
  ProjectDocument d;
  d.tracks.push_back(t);
  install(d);

  ASSERT_EQ(state_.tracks.size(), 1u);
  ASSERT_EQ(state_.tracks[0].clips.size(), 1u);
  const auto* content = std::get_if<clip_content::Midi>(&state_.tracks[0].clips[0].content);
  ASSERT_NE(content, nullptr);
  ASSERT_EQ(content->notes.size(), 4u);
  EXPECT_EQ(content->notes[0].id, id);
  std::set<std::uint64_t> ids;
  for (const MidiNote& n : content->notes) ids.insert(n.id);
  EXPECT_EQ(ids.size(), 4u);
  ASSERT_TRUE(content->notes[0].pitch_curve);
  const auto& curve = *content->notes[0].pitch_curve;
  ASSERT_EQ(curve.size(), 2u);
  EXPECT_EQ(curve[0].id, point);
  EXPECT_NE(curve[1].id, point);
  EXPECT_EQ(check_invariants(state_), std::nullopt);
}

}  // namespace
}  // namespace tovel_ui
