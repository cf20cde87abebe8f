#include "components/timeline/state/project_model_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "audio_connections/audio_connection_states.h"
#include "audio_connections/connection_names.h"
#include "components/timeline/state/timeline_ids.h"
#include "project/format/insert_records.h"
#include "theme/theme_colors.h"

namespace tovel_ui {
namespace {

class FixedClock final : public hb::Clock {
 public:
  explicit FixedClock(std::uint64_t ns) : ns_(ns) {}
  std::uint64_t now_ns() noexcept override { return ns_; }

 private:
  std::uint64_t ns_;
};

// prefix + `time` + "-" + lower-case hex digits (at least `min_digits`).
bool is_id_form(std::string_view id, std::string_view prefix, std::size_t min_digits = 1) {
  if (!id.starts_with(prefix)) return false;
  id.remove_prefix(prefix.size());
  if (id.size() < min_digits) return false;
  return id.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(ProjectModelHelpers, TextIdsFillOnlyEmptyIdsWithTheirFamilyForm) {
  FixedClock clock(0xabcdef);
  std::vector<TempoPoint> tempo{{"", 0.0, 120.0, 0}, {"keep", 4.0, 90.0, 0}, {"", 8.0, 100.0, 0}};
  assign_tempo_point_ids(tempo, clock);
  EXPECT_TRUE(is_id_form(tempo[0].id, "tempo-abcdef-"));
  EXPECT_EQ(tempo[1].id, "keep");
  EXPECT_NE(tempo[0].id, tempo[2].id);

  std::vector<TimeSignaturePoint> ts(2);
  ts[1].id = "mine";
  assign_time_signature_ids(ts, clock);
  EXPECT_TRUE(is_id_form(ts[0].id, "ts-abcdef-"));
  EXPECT_EQ(ts[1].id, "mine");

  // Clock before 1970 reads 0.
  FixedClock zero(0);
  EXPECT_TRUE(is_id_form(region_from_project("", 0, 1, "", "", zero).id, "region-0-"));
}

TEST(ProjectModelHelpers, RegionBoundsAreOrderedClampedAndAtLeastOneThousandthLong) {
  struct Case {
    double a, b, start, end;
  };
  const Case cases[] = {
      {4, 2, 2, 4}, {3, 3, 3, 3.001}, {-1, -0.5, 0, 0.001}, {kNaN, 5, 5, 5.001}, {2, kNaN, 2, 2.001}, {kNaN, kNaN, 0, 0.001},
  };
  for (const Case& c : cases) {
    const Region r = region_from_project("r", c.a, c.b, "Name", "#112233");
    EXPECT_DOUBLE_EQ(r.start_beat, c.start) << c.a << " " << c.b;
    EXPECT_DOUBLE_EQ(r.end_beat, c.end) << c.a << " " << c.b;
    EXPECT_EQ(r.id, "r");
    EXPECT_EQ(r.name, "Name");
    EXPECT_EQ(r.color, "#112233");
  }
}

TEST(ProjectModelHelpers, LegacyAutomationTargetFromLaneText) {
  const std::pair<const char*, std::size_t> cases[] = {
      {"Track Pan", 1}, {"Expander", 1}, {"MUTE", 2}, {"gain", 0}, {"", 0}, {"Pan Mute", 1},
  };
  for (const auto& [text, index] : cases) EXPECT_EQ(parse_automation_target(text).index(), index) << text;
}

TEST(ProjectModelHelpers, TrackColourParsesOrFallsBackToThePalette) {
  EXPECT_EQ(track_color_from_text("#FF0000"), (TrackColor{1.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(track_color_from_text("00ff00"), (TrackColor{0.0f, 1.0f, 0.0f, 1.0f}));
  const TrackColor fallback = track_color_from_text("not a colour");
  const Rgba first = theme_track_palette().front();
  EXPECT_EQ(fallback, (TrackColor{first.r, first.g, first.b, first.a}));
  EXPECT_EQ(track_color_from_text(""), fallback);
}

TEST(ProjectModelHelpers, RoutingLabelsAndChannelNames) {
  EXPECT_EQ(midi_input_routing_label(track_midi_input::None{}), "None");
  EXPECT_EQ(midi_input_routing_label(track_midi_input::AllInputs{}), "All MIDI Inputs");
  EXPECT_EQ(midi_input_routing_label(track_midi_input::Device{"Keys"}), "Keys");
  EXPECT_EQ(midi_input_routing_label(track_midi_input::Device{""}), "");

  const std::pair<std::vector<std::uint32_t>, const char*> names[] = {
      {{0}, "Entrée 1"},         {{0, 1}, "Entrée stéréo 1-2"}, {{2, 5}, "Entrée 3+6"},
      {{0, 1, 2}, "Entrée 1+2+3"}, {{1, 0}, "Entrée 2+1"},       {{}, "Entrée "},
  };
  for (const auto& [channels, name] : names) EXPECT_EQ(input_connection_name_for_channels(channels), name);

  EXPECT_EQ(legacy_input_label(legacy_input::None{}), "None");
  EXPECT_EQ(legacy_input_label(legacy_input::AllMidiInputs{}), "All Inputs");
  EXPECT_EQ(legacy_input_label(legacy_input::AudioChannel{"Card", 2}), "Card ch 3");
  EXPECT_EQ(legacy_input_label(legacy_input::AudioChannels{"Card", {0, 1}}), "Card ch 1+2");
  EXPECT_EQ(legacy_input_label(legacy_input::MidiDevice{"Pads"}), "MIDI device Pads");
}

TEST(ProjectModelHelpers, UniqueConnectionNameTakesTheFirstFreeNumber) {
  std::vector<AudioConnection> list(3);
  list[0].name = "In";
  list[1].name = "In 2";
  list[2].name = "Out";
  EXPECT_EQ(unique_connection_name(list, "In"), "In 3");
  EXPECT_EQ(unique_connection_name(list, "Out"), "Out 2");
  EXPECT_EQ(unique_connection_name(list, "Bus"), "Bus");
}

class InputConnections : public ::testing::Test {
 protected:
  void SetUp() override { set_audio_connection_script({}); }
  void TearDown() override { set_audio_connection_script({}); }
  std::vector<AudioPort> ports_{{"card", "Card", "Mic L", 0, PortDirection::Input},
                                {"card", "Card", "Mic R", 1, PortDirection::Input},
                                {"card", "Card", "Line", 1, PortDirection::Output}};
};

TEST_F(InputConnections, FindsAMatchingConnectionOrCreatesOneNamedUniquely) {
  std::vector<AudioConnection> list;
  EXPECT_EQ(find_or_create_input_connection(list, "Card", {}, ports_), std::nullopt);
  EXPECT_TRUE(list.empty());

  const auto stereo = find_or_create_input_connection(list, "Card", {0, 1}, ports_);
  ASSERT_TRUE(stereo);
  ASSERT_EQ(list.size(), 1u);
  const AudioConnection made = list[0];
  EXPECT_TRUE(made.id.size() >= 28 && made.id[19] == '-' && is_id_form(made.id.substr(0, 19), "ac-", 16) && is_id_form(made.id.substr(20), "", 8));
  EXPECT_EQ(made.name, "Entrée stéréo 1-2");
  EXPECT_EQ(made.direction, kConnectionInput);
  EXPECT_EQ(made.layout, ChannelLayout(channel_layout::Stereo{}));
  EXPECT_EQ(made.device, "Card");
  ASSERT_EQ(made.port_map.size(), 2u);
  EXPECT_EQ(made.port_map[0], (ConnectionPortMap{"Card", "Mic L", 0, 0}));
  EXPECT_EQ(made.port_map[1], (ConnectionPortMap{"Card", "Mic R", 1, 1}));
  EXPECT_EQ(made.state, 0) << "states refreshed after the append";

  // The same set again is found; swapped channels are another connection.
  EXPECT_EQ(find_or_create_input_connection(list, "Card", {0, 1}, ports_), stereo);
  EXPECT_EQ(list.size(), 1u);
  const auto swapped = find_or_create_input_connection(list, "Card", {1, 0}, ports_);
  EXPECT_NE(swapped, stereo);
  ASSERT_EQ(list.size(), 2u);

  // A channel the device does not list is labelled by number; the same name gets a suffix.
  list[1].name = "Entrée 4+5+6";
  const auto three = find_or_create_input_connection(list, "Card", {3, 4, 5}, ports_);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[2].name, "Entrée 4+5+6 2");
  EXPECT_EQ(list[2].layout, ChannelLayout(channel_layout::Custom{3}));
  EXPECT_EQ(list[2].port_map[0].label, "Entrée 4");

  // An output connection on the same channels, or another device, does not match.
  list[0].direction = kConnectionOutput;
  EXPECT_NE(find_or_create_input_connection(list, "Card", {0, 1}, ports_), stereo);
  EXPECT_EQ(list.size(), 4u);
  const std::string card_id = list[3].id;
  EXPECT_NE(find_or_create_input_connection(list, "Other", {0, 1}, ports_), card_id);
}

TEST_F(InputConnections, LegacyInputMigrationGivesTheAudioSetAndMidiConflicts) {
  struct Case {
    LegacyInputRouting legacy;
    TrackMidiInput dedicated;
    std::optional<std::vector<std::uint32_t>> channels;
    bool conflict;
  };
  const Case cases[] = {
      {legacy_input::None{}, track_midi_input::AllInputs{}, std::nullopt, false},
      {legacy_input::AudioChannel{"Card", 1}, track_midi_input::None{}, std::vector<std::uint32_t>{1}, false},
      {legacy_input::AudioChannels{"Card", {0, 1}}, track_midi_input::None{}, std::vector<std::uint32_t>{0, 1}, false},
      {legacy_input::AllMidiInputs{}, track_midi_input::AllInputs{}, std::nullopt, false},
      {legacy_input::AllMidiInputs{}, track_midi_input::None{}, std::nullopt, true},
      {legacy_input::MidiDevice{"Keys"}, track_midi_input::Device{"Keys"}, std::nullopt, false},
      {legacy_input::MidiDevice{"Keys"}, track_midi_input::Device{"Pads"}, std::nullopt, true},
      {legacy_input::MidiDevice{"Keys"}, track_midi_input::AllInputs{}, std::nullopt, true},
  };
  for (const Case& c : cases) {
    const LegacyInputMigration m = migrate_legacy_track_input("t1", "Voice", c.dedicated, c.legacy, ports_);
    EXPECT_EQ(m.audio_device.has_value(), c.channels.has_value());
    if (c.channels) {
      EXPECT_EQ(m.audio_channels, *c.channels);
      ASSERT_EQ(m.connections_to_add.size(), 1u);
      EXPECT_EQ(m.connections_to_add[0].port_map.size(), c.channels->size());
    }
    ASSERT_EQ(m.conflicts.size(), c.conflict ? 1u : 0u) << legacy_input_label(c.legacy);
    if (c.conflict) {
      EXPECT_EQ(m.conflicts[0].track_id, "t1");
      EXPECT_EQ(m.conflicts[0].track_name, "Voice");
      EXPECT_EQ(m.conflicts[0].legacy_label, legacy_input_label(c.legacy));
      EXPECT_EQ(m.conflicts[0].midi_input_label, midi_input_routing_label(c.dedicated));
      EXPECT_EQ(m.conflicts[0].code, 33);
    }
  }
}

TEST(ProjectModelHelpers, InsertSlotsFromStoredSlots) {
  ProjectInsertSlot empty;
  empty.id = "i0";
  empty.role = kInsertRoleEffect;

  ProjectInsertSlot missing;
  missing.id = "i1";
  missing.role = kInsertRoleInstrument;
  missing.bypassed = true;
  missing.enabled_audio_output_channels = {1, 2};
  missing.plugin = ProjectPluginRef{};
  missing.plugin->class_id = "com.example.synth";
  missing.plugin->display_name = "Synth";
  missing.plugin->module_path = std::filesystem::path("/nonexistent/synth.so");
  missing.plugin->state = {1, 2, 3};
  missing.plugin->info_text = "  ";

  ProjectInsertSlot present = missing;
  present.id = "i2";
  present.plugin->module_path = std::filesystem::path("/bin/sh");
  present.plugin->info_text = " note ";
  present.plugin->state.clear();

  ProjectInsertSlot no_file_format = missing;
  no_file_format.id = "i3";
  no_file_format.plugin->format = PluginFormat::Au;
  no_file_format.plugin->module_path.reset();

  const auto slots = insert_slots_from_project({empty, missing, present, no_file_format});
  ASSERT_EQ(slots.size(), 4u);
  EXPECT_EQ(slots[0].id, "i0");
  EXPECT_EQ(slots[0].display_name, "Vide");
  EXPECT_EQ(slots[0].role, kInsertRoleUnspecified);
  EXPECT_FALSE(slots[0].class_id);

  EXPECT_EQ(slots[1].load_status, InsertLoadStatus(insert_load_status::Missing{"Fichier du plug-in introuvable"}));
  EXPECT_EQ(slots[1].display_name, "Synth");
  EXPECT_EQ(slots[1].class_id, "com.example.synth");
  EXPECT_EQ(slots[1].role, kInsertRoleInstrument);
  EXPECT_TRUE(slots[1].bypassed);
  EXPECT_EQ(slots[1].enabled_audio_output_channels, (std::vector<std::uint8_t>{1, 2}));
  ASSERT_TRUE(slots[1].state);
  EXPECT_EQ(*slots[1].state, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_FALSE(slots[1].info_text) << "a blank label is dropped";

  EXPECT_EQ(slots[2].load_status, InsertLoadStatus(insert_load_status::Loading{}));
  EXPECT_EQ(slots[2].info_text, " note ") << "kept untrimmed";
  EXPECT_FALSE(slots[2].state);
  EXPECT_EQ(slots[3].load_status, InsertLoadStatus(insert_load_status::Loading{}));
}

TEST(ProjectModelHelpers, BuiltinPluginsNeedNoFileAndHandTheirStateToTheRestore) {
  ProjectInsertSlot stored;
  stored.id = "ins";
  stored.plugin = ProjectPluginRef{};
  stored.plugin->class_id = "bandeq8";
  stored.plugin->state = {9, 8};
  ProjectInsertSlot disabled = stored;
  disabled.id = "ins2";
  disabled.plugin->class_id = "dynacomp";  // known but not hosted
  const auto slots = insert_slots_from_project({stored, disabled});
  EXPECT_EQ(slots[0].load_status, InsertLoadStatus(insert_load_status::Loading{}));
  EXPECT_TRUE(std::holds_alternative<insert_load_status::Missing>(slots[1].load_status));

  const auto builtin = builtin_insert_of_slot(slots[0]);
  ASSERT_TRUE(builtin);
  EXPECT_EQ(builtin->plugin_id, "bandeq8");
  EXPECT_EQ(builtin->insert_id, "ins");
  EXPECT_EQ(builtin->state, slots[0].state) << "the same shared block";
  EXPECT_FALSE(builtin_insert_of_slot(slots[1]));
  InsertSlot stateless = slots[0];
  stateless.state.reset();
  EXPECT_FALSE(builtin_insert_of_slot(stateless));
}

TEST(ProjectModelHelpers, SongTextEventsAreDroppedOrCleaned) {
  struct Case {
    SongTextEvent in;
    bool kept;
  };
  const Case cases[] = {
      {{"a", 1.0, song_text_kind::Chord{"C"}}, true},
      {{" ", 1.0, song_text_kind::Chord{"C"}}, false},
      {{"a", kNaN, song_text_kind::Chord{"C"}}, false},
      {{"a", -std::numeric_limits<double>::infinity(), song_text_kind::Chord{"C"}}, false},
      {{"a", 1.0, song_text_kind::Chord{" \t"}}, false},
      {{"a", 1.0, song_text_kind::Section{"", 0, "#fff"}}, false},
      {{"a", 1.0, song_text_kind::Lyric{"  ", 0, false, {}, {}}}, false},
      {{"a", -2.0, song_text_kind::Lyric{"la", 0, false, {}, {}}}, true},
  };
  for (const Case& c : cases) {
    const auto out = song_text_event_from_project(c.in);
    EXPECT_EQ(out.has_value(), c.kept) << c.in.id << " " << c.in.beat;
    if (out) {
      EXPECT_GE(out->beat, 0.0);
    }
  }
  const auto section = song_text_event_from_project({"s", 0.0, song_text_kind::Section{" Intro", 7, " #123456 "}});
  ASSERT_TRUE(section);
  EXPECT_EQ(std::get<song_text_kind::Section>(section->kind),
            (song_text_kind::Section{"Intro", 7, "#123456"}));
}

}  // namespace
}  // namespace tovel_ui
