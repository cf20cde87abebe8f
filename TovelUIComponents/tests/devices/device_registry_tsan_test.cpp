// Concurrent scans, stores and reads of the device registry.
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "device_fake_enumerator.h"
#include "device_registry/device_registry.h"

namespace tovel_ui {
namespace {

using tovel_midi::MidiDeviceInfo;
using tovel_midi::MidiDirection;

class CyclingPorts : public tovel_midi::MidiPortEnumerator {
 public:
  std::vector<MidiDeviceInfo> list_input_ports() override {
    const int k = next_.fetch_add(1) % 3;
    if (k == 0) return {};
    if (k == 1) return {MidiDeviceInfo{"A", "A", MidiDirection::Input}};
    return {MidiDeviceInfo{"A", "A", MidiDirection::Input}, MidiDeviceInfo{"B", "B", MidiDirection::Input}};
  }
  std::vector<MidiDeviceInfo> list_output_ports() override { return {}; }
  int scans() const { return next_.load(); }

 private:
  std::atomic<int> next_{0};
};

// The scans the stores may hold: nothing, [A] or [A, B].
std::vector<MidiDeviceInfo> scan_of(int kind) {
  std::vector<MidiDeviceInfo> out;
  if (kind >= 1) out.push_back({"A", "A", MidiDirection::Input});
  if (kind >= 2) out.push_back({"B", "B", MidiDirection::Input});
  return out;
}

bool is_known_list(const std::vector<MidiDeviceInfo>& devices) {
  return devices == scan_of(0) || devices == scan_of(1) || devices == scan_of(2);
}

struct StoreRecord {
  std::uint64_t revision;
  int kind;
  bool force;
};

TEST(DeviceRegistryConcurrency, MidiStoresSerialiseUnderTheEmptyScanRule) {
  DeviceRegistry registry;
  registry.midi_store(scan_of(2), false, ScanClock::now());
  constexpr int kWriters = 4;
  constexpr int kStoresPerWriter = 300;
  std::vector<std::vector<StoreRecord>> records(kWriters);
  std::atomic<bool> done{false};
  std::atomic<int> bad_reads{0};

  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w) {
    threads.emplace_back([&, w] {
      for (int i = 0; i < kStoresPerWriter; ++i) {
        // Mostly empty scans, so the keep-or-empty decision is taken under contention.
        const int kind = (i * 7 + w) % 5 < 3 ? 0 : 1 + (i + w) % 2;
        const bool force = (i + w) % 11 == 0;
        const std::uint64_t rev = registry.midi_store(scan_of(kind), force, ScanClock::now());
        records[static_cast<std::size_t>(w)].push_back({rev, kind, force});
      }
    });
  }
  for (int r = 0; r < 3; ++r) {
    threads.emplace_back([&] {
      while (!done.load()) {
        if (!is_known_list(registry.midi_get())) ++bad_reads;
        const MidiDeviceRegistry state = registry.midi_state();
        // A kept list is only ever kept on the first empty scan.
        if (!is_known_list(state.devices) || (state.empty_scans >= 2 && !state.devices.empty())) ++bad_reads;
      }
    });
  }
  for (int w = 0; w < kWriters; ++w) threads[static_cast<std::size_t>(w)].join();
  done.store(true);
  for (std::size_t t = kWriters; t < threads.size(); ++t) threads[t].join();
  EXPECT_EQ(bad_reads.load(), 0);

  // Every store got its own revision; replaying the stores in revision order on a fresh registry
  // gives the same state.
  std::vector<StoreRecord> all;
  for (const auto& r : records) all.insert(all.end(), r.begin(), r.end());
  std::sort(all.begin(), all.end(), [](const StoreRecord& a, const StoreRecord& b) { return a.revision < b.revision; });
  DeviceRegistry replay;
  replay.midi_store(scan_of(2), false, ScanClock::now());
  for (const StoreRecord& s : all) ASSERT_EQ(replay.midi_store(scan_of(s.kind), s.force, ScanClock::now()), s.revision);
  EXPECT_EQ(replay.midi_state(), registry.midi_state());
}

TEST(DeviceRegistryConcurrency, FirstReadersMayAllScan) {
  auto ports = std::make_shared<CyclingPorts>();
  DeviceRegistry registry(ports);
  std::vector<std::thread> threads;
  std::atomic<int> bad_reads{0};
  for (int r = 0; r < 6; ++r) {
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        if (!is_known_list(registry.midi_get())) ++bad_reads;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(bad_reads.load(), 0);
  const MidiDeviceRegistry state = registry.midi_state();
  EXPECT_GE(state.revision, 1u);
  EXPECT_LE(state.revision, 6u);
  EXPECT_EQ(state.revision, static_cast<std::uint64_t>(ports->scans()));
}

TEST(DeviceRegistryConcurrency, AudioScansStoresAndReads) {
  namespace et = tovel_engine::testing;
  auto devices = std::make_shared<et::FakeAudioDeviceEnumerator>();
  devices->set_devices({et::fake_audio_device("in", "In", false, 2, 48000, true)},
                       {et::fake_audio_device("o1", "Out 1", true, 8), et::fake_audio_device("o2", "Out 2", true, 8)});
  DeviceRegistry registry(nullptr, devices);
  std::atomic<bool> done{false};
  std::atomic<int> bad_reads{0};
  std::vector<std::thread> threads;
  for (int w = 0; w < 2; ++w) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) registry.audio_scan();
    });
  }
  threads.emplace_back([&] {
    for (int i = 0; i < 200; ++i) {
      // A store whose backend text names its input count, so a torn read would show.
      std::vector<AudioDeviceEntry> inputs(static_cast<std::size_t>(i % 4), AudioDeviceEntry{"x", "X", 1, 44100, false});
      registry.audio_store(inputs, {}, "n" + std::to_string(i % 4), ScanClock::now());
    }
  });
  for (int r = 0; r < 3; ++r) {
    threads.emplace_back([&] {
      std::uint64_t last = 0;
      while (!done.load()) {
        const AudioDeviceRegistry a = registry.audio_get();
        const bool scanned = a.backend == "WASAPI" && a.inputs.size() == 1 && a.outputs.size() == 2 &&
                             a.default_input == "In" && !a.default_output.has_value();
        const bool stored = a.backend == "n" + std::to_string(a.inputs.size()) && a.outputs.empty();
        if (!(scanned || stored) || a.revision < last) ++bad_reads;
        last = a.revision;
      }
    });
  }
  for (int t = 0; t < 3; ++t) threads[static_cast<std::size_t>(t)].join();
  done.store(true);
  for (std::size_t t = 3; t < threads.size(); ++t) threads[t].join();
  EXPECT_EQ(bad_reads.load(), 0);
  EXPECT_GE(registry.audio_get().revision, 600u);
}

}  // namespace
}  // namespace tovel_ui
