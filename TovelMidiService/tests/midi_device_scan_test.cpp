#include "midi_service/midi_device_scan.h"

#include <gtest/gtest.h>

#include "common_testing/subprocess.h"
#include "midi_fake_ports.h"

namespace tovel_midi {
namespace {

TEST(MidiDeviceScan, InputsThenOutputs) {
  testing::FakeMidiPortEnumerator ports;
  ports.set_ports({testing::midi_input("in-1", "Keys"), testing::midi_input("in-2", "Pads")},
                  {testing::midi_output("out-1", "Synth")});
  const std::vector<MidiDeviceInfo> found = scan_midi_devices(ports);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].id, "in-1");
  EXPECT_EQ(found[1].id, "in-2");
  EXPECT_EQ(found[2].id, "out-1");
  EXPECT_EQ(found[2].direction, MidiDirection::Output);
}

TEST(MidiDeviceScan, InstalledEnumeratorIsUsed) {
  EXPECT_TRUE(scan_midi_devices().empty());
  auto ports = std::make_shared<testing::FakeMidiPortEnumerator>();
  ports->set_ports({}, {testing::midi_output("o", "Out")});
  set_midi_port_enumerator(ports);
  EXPECT_EQ(scan_midi_devices().size(), 1u);
  set_midi_port_enumerator(nullptr);
  EXPECT_TRUE(scan_midi_devices().empty());
}

TEST(MidiDeviceScan, InternalFaultGivesAnEmptyListAndALogLine) {
  if (hb::testing::is_test_child()) {
    testing::FakeMidiPortEnumerator ports;
    ports.set_ports({testing::midi_input("in-1", "Keys")}, {});
    ports.set_failing(true);
    EXPECT_TRUE(scan_midi_devices(ports).empty());
    return;
  }
  const hb::testing::ProcessResult r = hb::testing::run_child_test("MidiDeviceScan.InternalFaultGivesAnEmptyListAndALogLine");
  EXPECT_TRUE(r.ok()) << r.err;
  EXPECT_EQ(r.err, "[MidiDeviceScan] enumeration panicked — returning empty list\n");
}

}  // namespace
}  // namespace tovel_midi
