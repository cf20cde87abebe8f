#include "device_registry/device_registry.h"

#include <atomic>
#include <sstream>

#include <gtest/gtest.h>

#include "common_testing/subprocess.h"
#include "device_fake_enumerator.h"
#include "jam/jam_session_view.h"

namespace tovel_ui {
namespace {

using tovel_midi::MidiDirection;

class ScriptedPorts : public tovel_midi::MidiPortEnumerator {
 public:
  std::vector<MidiDeviceInfo> list_input_ports() override {
    ++scans;
    return inputs;
  }
  std::vector<MidiDeviceInfo> list_output_ports() override { return outputs; }
  std::vector<MidiDeviceInfo> inputs;
  std::vector<MidiDeviceInfo> outputs;
  std::atomic<int> scans{0};
};

hb::testing::ProcessOptions with_env(const char* name, std::optional<std::string> value) {
  hb::testing::ProcessOptions options;
  options.env[name] = std::move(value);
  return options;
}

MidiDeviceInfo port(const char* id) { return MidiDeviceInfo{id, std::string("Port ") + id, MidiDirection::Input}; }

std::vector<std::string> ids_of(const std::vector<MidiDeviceInfo>& devices) {
  std::vector<std::string> out;
  for (const auto& d : devices) out.push_back(d.id);
  return out;
}

// `line` is head + "<digits>.<digit>ms" + tail.
bool matches_with_duration(const std::string& line, std::string_view head, std::string_view tail) {
  if (line.size() < head.size() + tail.size() || !line.starts_with(head) || !line.ends_with(tail)) return false;
  const std::string_view mid = std::string_view(line).substr(head.size(), line.size() - head.size() - tail.size());
  const std::size_t dot = mid.find('.');
  if (dot == std::string_view::npos || dot == 0 || mid.size() != dot + 4 || !mid.ends_with("ms")) return false;
  for (std::size_t i = 0; i <= dot + 1; ++i) {
    if (i != dot && (mid[i] < '0' || mid[i] > '9')) return false;
  }
  return true;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(MidiDeviceRegistry, EmptyScanRuleSequence) {
  using Ids = std::vector<std::string>;
  struct Step {
    std::vector<const char*> scan;
    bool force;
    Ids stored;
    std::uint8_t empty_scans;
  };
  // Each row is applied to the registry left by the rows before it.
  const Step steps[] = {
      {{}, false, {}, 1},            // first scan of the process finds nothing: nothing to keep
      {{"A", "B"}, false, {"A", "B"}, 0},
      {{}, false, {"A", "B"}, 1},    // first empty scan after ports: kept
      {{}, false, {}, 2},            // second one empties the list
      {{"A"}, false, {"A"}, 0},      // ports reset the count
      {{}, true, {}, 1},             // forced: always replaces
      {{"B"}, false, {"B"}, 0},
      {{}, false, {"B"}, 1},
      {{"A", "C"}, false, {"A", "C"}, 0},
  };
  DeviceRegistry registry;
  std::uint64_t revision = 0;
  for (const Step& s : steps) {
    std::vector<MidiDeviceInfo> scan;
    for (const char* id : s.scan) scan.push_back(port(id));
    EXPECT_EQ(registry.midi_store(scan, s.force, ScanClock::now()), ++revision);
    const MidiDeviceRegistry state = registry.midi_state();
    EXPECT_EQ(ids_of(state.devices), s.stored) << "revision " << revision;
    EXPECT_EQ(state.empty_scans, s.empty_scans) << "revision " << revision;
    EXPECT_TRUE(state.scanned);
    EXPECT_EQ(state.revision, revision);
  }
}

TEST(MidiDeviceRegistry, EmptyScanCountSaturates) {
  DeviceRegistry registry;
  for (int i = 0; i < 300; ++i) registry.midi_store({}, false, ScanClock::now());
  EXPECT_EQ(registry.midi_state().empty_scans, 255);
  EXPECT_EQ(registry.midi_state().revision, 300u);
  registry.midi_store({port("A")}, false, ScanClock::now());
  EXPECT_EQ(registry.midi_state().empty_scans, 0);
}

TEST(MidiDeviceRegistry, GetScansOnlyUntilAScanIsStored) {
  auto ports = std::make_shared<ScriptedPorts>();
  ports->inputs = {port("in")};
  ports->outputs = {MidiDeviceInfo{"out", "Out", MidiDirection::Output}};
  DeviceRegistry registry(ports);
  EXPECT_EQ(ids_of(registry.midi_get()), (std::vector<std::string>{"in", "out"}));
  ports->inputs = {};
  EXPECT_EQ(ids_of(registry.midi_get()), (std::vector<std::string>{"in", "out"}));
  EXPECT_EQ(ports->scans.load(), 1);
  // A refresh stores anew; the next read sees it.
  registry.midi_store({port("x")}, false, ScanClock::now());
  EXPECT_EQ(ids_of(registry.midi_get()), std::vector<std::string>{"x"});
  EXPECT_EQ(ports->scans.load(), 1);
}

TEST(MidiDeviceRegistry, LogLines) {
  if (hb::testing::is_test_child()) {
    DeviceRegistry registry;
    registry.midi_store({}, false, ScanClock::now());
    registry.midi_store({port("A"), port("B")}, false, ScanClock::now());  // silent without the switch
    registry.midi_store({}, false, ScanClock::now());
    registry.midi_store({}, false, ScanClock::now());
    return;
  }
  const auto r = hb::testing::run_child_test("MidiDeviceRegistry.LogLines",
                                             with_env("HARBEL_MIDI_SETTINGS_DEBUG", std::nullopt));
  ASSERT_TRUE(r.ok()) << r.out << r.err;
  const std::vector<std::string> lines = lines_of(r.err);
  const std::pair<std::string_view, std::string_view> expected[] = {
      {"[MidiDeviceScan] reported=0 cached=0 preserved_previous=false duration=", " revision=1"},
      {"[MidiDeviceScan] reported=0 cached=2 preserved_previous=true duration=", " revision=3"},
      {"[MidiDeviceScan] reported=0 cached=0 preserved_previous=false duration=", " revision=4"},
  };
  ASSERT_EQ(lines.size(), std::size(expected)) << r.err;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_TRUE(matches_with_duration(lines[i], expected[i].first, expected[i].second)) << lines[i];
  }

  // With the switch present (any value) every store is logged.
  const auto all = hb::testing::run_child_test("MidiDeviceRegistry.LogLines",
                                               with_env("HARBEL_MIDI_SETTINGS_DEBUG", ""));
  ASSERT_TRUE(all.ok()) << all.err;
  const std::vector<std::string> all_lines = lines_of(all.err);
  ASSERT_EQ(all_lines.size(), 4u) << all.err;
  EXPECT_TRUE(matches_with_duration(all_lines[1], "[MidiDeviceScan] reported=2 cached=2 preserved_previous=false duration=",
                                    " revision=2"))
      << all_lines[1];
}

AudioDeviceEntry entry(const char* id, std::uint32_t channels, bool is_default = false) {
  return AudioDeviceEntry{id, std::string("Device ") + id, channels, 48000, is_default};
}

TEST(AudioDeviceRegistry, StoreSetsDefaultsAndRevision) {
  DeviceRegistry registry;
  EXPECT_FALSE(registry.audio_scanned());
  registry.audio_store({entry("i1", 2), entry("i2", 2, true), entry("i3", 2, true)}, {entry("o1", 8)}, "WASAPI",
                       ScanClock::now());
  AudioDeviceRegistry a = registry.audio_get();
  EXPECT_EQ(a.revision, 1u);
  EXPECT_EQ(a.default_input, "Device i2");  // the first of two marked default
  EXPECT_FALSE(a.default_output.has_value());
  EXPECT_EQ(a.backend, "WASAPI");
  // No empty-scan rule for audio: an empty scan replaces as it is.
  registry.audio_store({}, {}, "", ScanClock::now());
  a = registry.audio_get();
  EXPECT_EQ(a, (AudioDeviceRegistry{{}, {}, "", std::nullopt, std::nullopt, 2}));
}

TEST(AudioDeviceRegistry, ScanListsTheDefaultHostOnce) {
  namespace et = tovel_engine::testing;
  auto devices = std::make_shared<et::FakeAudioDeviceEnumerator>();
  devices->set_devices({et::fake_audio_device("in-1", "Mic", false, 1, 44100, true)},
                       {et::fake_audio_device("out-1", "Speakers", true, 2, 48000, true),
                        et::fake_audio_device("out-2", "Interface", true, 8, 96000)});
  DeviceRegistry registry(nullptr, devices);
  const AudioDeviceRegistry a = registry.audio_get();
  EXPECT_EQ(devices->output_calls(), 1u);
  EXPECT_FALSE(devices->last_driver().has_value());
  EXPECT_EQ(a.backend, "WASAPI");
  ASSERT_EQ(a.outputs.size(), 2u);
  EXPECT_EQ(a.outputs[1], (AudioDeviceEntry{"out-2", "Interface", 8, 96000, false}));
  EXPECT_EQ(a.inputs.at(0).sample_rate, 44100u);
  EXPECT_EQ(a.default_output, "Speakers");
  EXPECT_EQ(a.default_input, "Mic");
  registry.audio_get();
  EXPECT_EQ(devices->output_calls(), 1u);

  // The backend text falls back to the first input's host, then to empty.
  auto inputs_only = std::make_shared<et::FakeAudioDeviceEnumerator>();
  auto in = et::fake_audio_device("in", "In", false, 2);
  in.host = "ASIO";
  inputs_only->set_devices({in}, {});
  EXPECT_EQ(DeviceRegistry(nullptr, inputs_only).audio_get().backend, "ASIO");
}

TEST(AudioDeviceRegistry, EmptyScanStillLogs) {
  if (hb::testing::is_test_child()) {
    DeviceRegistry registry(nullptr, std::make_shared<tovel_engine::testing::FakeAudioDeviceEnumerator>());
    registry.audio_scan();
    return;
  }
  const auto r = hb::testing::run_child_test("AudioDeviceRegistry.EmptyScanStillLogs");
  ASSERT_TRUE(r.ok()) << r.err;
  EXPECT_TRUE(matches_with_duration(r.err, "[AudioDeviceScan] started backend=; found inputs=0 outputs=0 duration=",
                                    " revision=1\n"))
      << r.err;
}

TEST(DeviceRegistry, ScanDuration) {
  const ScanClock::time_point t0{};
  EXPECT_FLOAT_EQ(scan_duration_ms(t0, t0 + std::chrono::milliseconds(1500)), 1500.0f);
  EXPECT_FLOAT_EQ(scan_duration_ms(t0, t0 + std::chrono::microseconds(250)), 0.25f);
  EXPECT_EQ(scan_duration_ms(t0 + std::chrono::seconds(1), t0), 0.0f);
}

TEST(JamSessionViewAccessor, EmptyViewBeforeAnyPublish) {
  reset_jam_session_view_for_testing();
  JamSessionView v = jam_session_view_snapshot();
  EXPECT_EQ(v, JamSessionView{});
  EXPECT_EQ(v.sample_rate, 48000u);
  JamSessionView published;
  published.room_name = "r";
  published.participants.push_back(JamParticipantView{"p", "P", false, {JamStreamView{"k", "s", "L", 2, {}}}});
  publish_jam_session_view(published);
  EXPECT_EQ(jam_session_view_snapshot(), published);
  reset_jam_session_view_for_testing();
}

}  // namespace
}  // namespace tovel_ui
