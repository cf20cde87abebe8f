#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "components/timeline/state/instrument_multi_output.h"

namespace tovel_ui {
namespace {

struct Fixture {
  TimelineState state;
  std::vector<std::string> blocks;
  DiagnosticSink sink() {
    return [this](std::string_view b) { blocks.emplace_back(b); };
  }
  std::string all_text() const {
    std::string s;
    for (const auto& b : blocks) s += b;
    return s;
  }
};

TrackState plain_track(std::string id) {
  TrackState t;
  t.id = id;
  t.name = id;
  return t;
}

// "before", "keys" (instrument with insert "ins-1"), "after".
Fixture make_fixture(std::vector<std::uint8_t> bus_counts) {
  set_invariant_checks(true);
  Fixture f;
  TrackState keys = plain_track("keys");
  keys.kind = TrackKind::Instrument;
  keys.color = TrackColor{0.25f, 0.5f, 0.75f, 1.0f};
  InsertSlot slot;
  slot.id = "ins-1";
  slot.role = kInsertRoleInstrument;
  slot.bus_channel_counts = std::move(bus_counts);
  keys.inserts.push_back(slot);
  f.state.tracks = {plain_track("before"), keys, plain_track("after")};
  return f;
}

std::vector<std::string> track_ids(const TimelineState& s) {
  std::vector<std::string> ids;
  for (const auto& t : s.tracks) ids.push_back(t.id);
  return ids;
}

TEST(InstrumentMultiOutput, ChildTracksAndBusMappingPerLayout) {
  struct Child {
    std::uint32_t bus;
    std::string channels;
    std::string kind;
    std::string normalization;
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> counts;
    bool enabled;
    std::vector<Child> children;
  };
  const std::vector<Case> cases = {
      {"one 6-channel bus: three stereo pairs",
       {6},
       true,
       {{0, "1,2", "flat_stereo_pair", "preserve_stereo"},
        {1, "3,4", "flat_stereo_pair", "preserve_stereo"},
        {2, "5,6", "flat_stereo_pair", "preserve_stereo"}}},
      {"one 5-channel bus: odd tail duplicated",
       {5},
       true,
       {{0, "1,2", "flat_stereo_pair", "preserve_stereo"},
        {1, "3,4", "flat_stereo_pair", "preserve_stereo"},
        {2, "5,5", "flat_mono_tail", "mono_duplicate"}}},
      {"one 40-channel bus: capped at 16 channels",
       {40},
       true,
       {{0, "1,2", "flat_stereo_pair", "preserve_stereo"},
        {1, "3,4", "flat_stereo_pair", "preserve_stereo"},
        {2, "5,6", "flat_stereo_pair", "preserve_stereo"},
        {3, "7,8", "flat_stereo_pair", "preserve_stereo"},
        {4, "9,10", "flat_stereo_pair", "preserve_stereo"},
        {5, "11,12", "flat_stereo_pair", "preserve_stereo"},
        {6, "13,14", "flat_stereo_pair", "preserve_stereo"},
        {7, "15,16", "flat_stereo_pair", "preserve_stereo"}}},
      {"buses 2, 0, 1: the empty bus is skipped",
       {2, 0, 1},
       true,
       {{0, "1,2", "stereo", "preserve_stereo"}, {2, "3,3", "mono", "mono_duplicate"}}},
      {"buses past channel 16 get no child",
       {8, 8, 8},
       true,
       {{0, "1,2", "multichannel", "downmix_to_stereo"}, {1, "9,10", "multichannel", "downmix_to_stereo"}}},
      {"one stereo bus is not multi-output", {2}, true, {}},
      {"no bus list", {}, true, {}},
      {"capable but switched off", {6}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f = make_fixture(c.counts);
    const bool changed = map_instrument_outputs_to_mixer(f.state, "keys", "ins-1", "Drums", c.enabled, f.sink());
    EXPECT_EQ(changed, !c.children.empty());
    std::vector<std::string> expected_ids = {"before", "keys"};
    for (const Child& ch : c.children) expected_ids.push_back("vsti-out:ins-1:bus:" + std::to_string(ch.bus));
    expected_ids.push_back("after");
    EXPECT_EQ(track_ids(f.state), expected_ids);
    const std::string text = f.all_text();
    EXPECT_NE(text.find(std::string("selected_path=") +
                        (c.children.empty() ? "parent_stereo" : "multiout_child_channels") + "\n"),
              std::string::npos);
    for (const Child& ch : c.children) {
      const std::string id = "vsti-out:ins-1:bus:" + std::to_string(ch.bus);
      const std::string expected_block = "[BUS_TO_MIXER_GENERIC_MAP]\nplugin_instance_id=ins-1\nsource_index=" +
                                         std::to_string(ch.bus) + "\nsource_bus_index=" + std::to_string(ch.bus) +
                                         "\nsource_channel_indices=" + ch.channels + "\nsource_kind=" + ch.kind +
                                         "\ntarget_mixer_channel_id=" + id +
                                         "\ntarget_is_stereo=true\nnormalization=" + ch.normalization +
                                         "\nused_vendor_logic=false\n";
      EXPECT_NE(text.find(expected_block), std::string::npos) << "missing block for bus " << ch.bus << "\n" << text;
    }
    if (c.children.empty()) {
      EXPECT_EQ(text.find("[VSTI BUS TO MIXER CHANNEL MAP]"), std::string::npos);
    }
  }
}

TEST(InstrumentMultiOutput, CapabilityBlockText) {
  Fixture f = make_fixture({2, 0, 1});
  map_instrument_outputs_to_mixer(f.state, "keys", "ins-1", "Drums", true, f.sink());
  ASSERT_FALSE(f.blocks.empty());
  EXPECT_EQ(f.blocks[0],
            "[PLUGIN CAPABILITY_DECISION]\nplugin_instance_id=ins-1\nplugin_name=Drums\nvendor=(unknown)\n"
            "is_instrument=true\nis_effect=false\naudio_input_bus_count=(unknown)\naudio_output_bus_count=3\n"
            "event_input_bus_count=(unknown)\nmain_output_bus_count=1\naux_output_bus_count=2\n"
            "multiout_capable=true\nuser_multiout_enabled=true\nselected_path=multiout_child_channels\n"
            "decision_reason_from_capabilities_only=true\n");
  EXPECT_EQ(f.blocks[1], "[VSTI BUS TO MIXER CHANNEL MAP]\nplugin_instance_id=ins-1\nplugin_name=Drums\nparent_track_id=keys\n");
  EXPECT_NE(f.all_text().find("active_output_bus bus_index=2 vst3_bus_name=\"Drums Sortie Ch 3\" channel_count=2 "
                              "speaker_arrangement=stereo mixer_channel_id=vsti-out:ins-1:bus:2"),
            std::string::npos);
  EXPECT_NE(f.all_text().find("[CHILD MIXER INIT]\nplugin_instance_id=ins-1\nbus_index=2\n"), std::string::npos);

  Fixture none = make_fixture({});
  map_instrument_outputs_to_mixer(none.state, "keys", "ins-1", "Drums", true, none.sink());
  ASSERT_EQ(none.blocks.size(), 1u);
  EXPECT_NE(none.blocks[0].find("audio_output_bus_count=0\nevent_input_bus_count=(unknown)\nmain_output_bus_count=0\n"
                                "aux_output_bus_count=0\nmultiout_capable=false\n"),
            std::string::npos);
}

TEST(InstrumentMultiOutput, NewChildTrackFields) {
  Fixture f = make_fixture({2, 2, 2});
  ASSERT_TRUE(map_instrument_outputs_to_mixer(f.state, "keys", "ins-1", "Drums", true, f.sink()));
  const TrackState& child = f.state.tracks[4];
  EXPECT_EQ(child.id, "vsti-out:ins-1:bus:2");
  EXPECT_EQ(child.name, "Drums Sortie Ch 3");
  EXPECT_EQ(child.kind, TrackKind::Bus);
  EXPECT_EQ(child.volume, 0.90909094f);
  EXPECT_EQ(child.automated_volume, 0.90909094f);
  EXPECT_EQ(child.pan, 0.0f);
  EXPECT_TRUE(child.automation_read);
  EXPECT_FALSE(child.muted || child.solo || child.armed);
  EXPECT_EQ(child.color, (TrackColor{0.25f, 0.5f, 0.75f, 1.0f}));
  EXPECT_FALSE(child.parent_id || child.instrument || child.input_source);
  EXPECT_TRUE(child.clips.empty() && child.inserts.empty() && child.sends.empty() && child.takes.empty() &&
              child.automation_lanes.empty());
}

TEST(InstrumentMultiOutput, RepeatAddsNothingAndSwitchOffRemovesOnlyThisInsertsChildren) {
  Fixture f = make_fixture({6});
  // Another insert whose id shares the prefix, and a child track of it.
  InsertSlot other;
  other.id = "ins-10";
  other.bus_channel_counts = {4};
  f.state.tracks[1].inserts.push_back(other);
  ASSERT_TRUE(map_instrument_outputs_to_mixer(f.state, "keys", "ins-10", "Other", true, f.sink()));
  ASSERT_TRUE(map_instrument_outputs_to_mixer(f.state, "keys", "ins-1", "Drums", true, f.sink()));
  const auto after_first = track_ids(f.state);
  EXPECT_EQ(after_first, (std::vector<std::string>{"before", "keys", "vsti-out:ins-10:bus:0", "vsti-out:ins-10:bus:1",
                                                   "vsti-out:ins-1:bus:0", "vsti-out:ins-1:bus:1",
                                                   "vsti-out:ins-1:bus:2", "after"}));
  f.blocks.clear();
  EXPECT_FALSE(map_instrument_outputs_to_mixer(f.state, "keys", "ins-1", "Drums", true, f.sink()));
  EXPECT_EQ(track_ids(f.state), after_first);
  EXPECT_EQ(f.all_text().find("[MIXER MULTIOUT STRIP CREATED]"), std::string::npos);

  EXPECT_TRUE(map_instrument_outputs_to_mixer(f.state, "keys", "ins-1", "Drums", false, f.sink()));
  EXPECT_EQ(track_ids(f.state),
            (std::vector<std::string>{"before", "keys", "vsti-out:ins-10:bus:0", "vsti-out:ins-10:bus:1", "after"}));
}

TEST(InstrumentMultiOutput, FewerBusesRemovesTheSurplusAndNewChildrenFollowExistingOnes) {
  Fixture f = make_fixture({6});
  ASSERT_TRUE(map_instrument_outputs_to_mixer(f.state, "keys", "ins-1", "Drums", true, f.sink()));
  f.state.tracks[1].inserts[0].bus_channel_counts = {4};
  EXPECT_TRUE(map_instrument_outputs_to_mixer(f.state, "keys", "ins-1", "Drums", true, f.sink()));
  EXPECT_EQ(track_ids(f.state),
            (std::vector<std::string>{"before", "keys", "vsti-out:ins-1:bus:0", "vsti-out:ins-1:bus:1", "after"}));

  // An existing child of bus 1 only: bus 0 is placed after it, not before.
  Fixture g = make_fixture({4});
  TrackState existing = plain_track("vsti-out:ins-1:bus:1");
  g.state.tracks.insert(g.state.tracks.begin() + 2, existing);
  EXPECT_TRUE(map_instrument_outputs_to_mixer(g.state, "keys", "ins-1", "Drums", true, g.sink()));
  EXPECT_EQ(track_ids(g.state),
            (std::vector<std::string>{"before", "keys", "vsti-out:ins-1:bus:1", "vsti-out:ins-1:bus:0", "after"}));
}

TEST(InstrumentMultiOutput, MissingTrackOrInsertPrintsNothing) {
  Fixture f = make_fixture({6});
  EXPECT_FALSE(map_instrument_outputs_to_mixer(f.state, "nope", "ins-1", "Drums", true, f.sink()));
  EXPECT_FALSE(map_instrument_outputs_to_mixer(f.state, "keys", "nope", "Drums", true, f.sink()));
  EXPECT_TRUE(f.blocks.empty());
  EXPECT_EQ(track_ids(f.state), (std::vector<std::string>{"before", "keys", "after"}));
}

TEST(InstrumentMultiOutput, MappingChannelsSaturate) {
  // Bus 200 of a list whose earlier buses hold 255 channels in total: numbered as the plain row.
  std::vector<std::uint8_t> counts(201, 0);
  counts[0] = 255;
  counts[200] = 2;
  const InstrumentBusMapping m = instrument_bus_mapping(counts, 200);
  EXPECT_EQ(m.channel_l, 255);
  EXPECT_EQ(m.channel_r, 255);
  const InstrumentBusMapping near = instrument_bus_mapping({254, 2}, 1);
  EXPECT_EQ(near.channel_l, 255);
  EXPECT_EQ(near.channel_r, 255);
  EXPECT_EQ(near.source_kind, "stereo");
}

}  // namespace
}  // namespace tovel_ui
