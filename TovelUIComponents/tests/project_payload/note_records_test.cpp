#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "payload_test_support.h"
#include "project/format/note_records.h"
#include "project/io/note_record_writer.h"

namespace tovel_ui {
namespace {

using namespace payload_test;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

ProjectNote full_note() {
  ProjectNote n;
  n.pitch = 64;
  n.start_beat = 1.5f;
  n.length_beats = 0.25f;
  n.velocity = 90;
  n.muted = true;
  n.channel = 10;
  n.articulation = 3;
  n.id = 0x1122334455667788ull;
  n.release_velocity = 40;
  n.pitch_curve = {{7, 0.0f, -100.0f, 1}, {8, 0.5f, 2400.0f, 9}};
  n.parameters = NoteParameters{{0.1f, 0.2f, 0.3f, 0.4f, 0.9f}, true};
  n.expression.pitch = {{0.0f, -0.5f, 0}, {0.5f, 0.5f, 3}};
  n.expression.pressure = {{0.25f, 0.75f, 2}};
  n.expression.release_velocity = 0.5f;
  n.expression.custom = {{"brightness", {{0.0f, 0.1f, 1}}, 74}};
  return n;
}

// Writes the fields a file of `version` holds, in file order.
Bytes encode_note_at(const ProjectNote& n, std::uint32_t version) {
  PayloadWriter w;
  w.write_u8(n.pitch);
  w.write_f32(n.start_beat);
  w.write_f32(n.length_beats);
  w.write_u8(n.velocity);
  if (version >= 4) w.write_bool(n.muted);
  if (version >= 22) w.write_u8(n.channel);
  if (version >= 25) w.write_u8(n.articulation);
  if (version >= 26) {
    w.write_u64(n.id);
    w.write_u8(n.release_velocity);
  }
  const Bytes full = encode([&](PayloadWriter& fw) { write_project_note(fw, n); });
  // The tail from the pitch curve on is the same in every version that holds it.
  std::size_t tail_start = 1 + 4 + 4 + 1 + 1 + 1 + 1 + 8 + 1;
  Bytes out = std::move(w).take_bytes();
  if (version >= 38) {
    const std::size_t curve_bytes = 4 + 17 * n.pitch_curve.size();
    out.insert(out.end(), full.begin() + tail_start, full.begin() + tail_start + curve_bytes);
    tail_start += curve_bytes;
  }
  if (version >= 39) {
    const std::size_t params_bytes = n.parameters ? 22 : 1;
    out.insert(out.end(), full.begin() + tail_start, full.begin() + tail_start + params_bytes);
    tail_start += params_bytes;
  }
  if (version >= 45) out.insert(out.end(), full.begin() + tail_start, full.end());
  return out;
}

TEST(NoteRecords, EveryVersionReadsItsFieldsAndDefaultsTheRest) {
  const ProjectNote full = full_note();
  for (std::uint32_t v = 1; v <= kProjectFormatVersion; ++v) {
    ProjectNote expected;
    expected.pitch = full.pitch;
    expected.start_beat = full.start_beat;
    expected.length_beats = full.length_beats;
    expected.velocity = full.velocity;
    if (v >= 4) expected.muted = full.muted;
    if (v >= 22) expected.channel = full.channel;
    if (v >= 25) expected.articulation = full.articulation;
    if (v >= 26) {
      expected.id = full.id;
      expected.release_velocity = full.release_velocity;
    }
    if (v >= 38) expected.pitch_curve = full.pitch_curve;
    if (v >= 39) expected.parameters = full.parameters;
    if (v >= 45) expected.expression = full.expression;
    const Bytes bytes = encode_note_at(full, v);
    EXPECT_EQ(decode_all<ProjectNote>(bytes, v, read_project_note), expected) << "version " << v;
  }
  EXPECT_EQ(encode_note_at(full, 3).size(), 10u);
  EXPECT_EQ(encode_note_at(full, 25).size(), 13u);
  EXPECT_EQ(encode_note_at(full, kProjectFormatVersion),
            encode([&](PayloadWriter& w) { write_project_note(w, full); }));
}

TEST(NoteRecords, ChannelBytesAreClampedBothWays) {
  const std::pair<std::uint8_t, std::uint8_t> cases[] = {{0, 1}, {1, 1}, {16, 16}, {17, 16}, {255, 16}};
  for (auto [stored, read] : cases) {
    ProjectNote n;
    n.channel = stored;
    Bytes bytes = encode_note_at(n, 22);
    EXPECT_EQ(decode_all<ProjectNote>(bytes, 22, read_project_note).channel, read) << int(stored);
    // The writer clamps the same way.
    const Bytes written = encode([&](PayloadWriter& w) { write_project_note(w, n); });
    EXPECT_EQ(written[11], read) << int(stored);
  }
}

TEST(NoteRecords, ParameterPresenceByteIsAnyNonZero) {
  ProjectNote n;
  Bytes bytes = encode_note_at(n, 39);
  ASSERT_EQ(bytes.back(), 0);  // no parameters
  bytes.back() = 7;
  for (int i = 0; i < 5; ++i) {
    const float v = 0.125f * static_cast<float>(i);
    const auto bits = std::bit_cast<std::uint32_t>(v);
    for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * b)));
  }
  bytes.push_back(2);
  const ProjectNote read = decode_all<ProjectNote>(bytes, 39, read_project_note);
  ASSERT_TRUE(read.parameters.has_value());
  EXPECT_EQ(read.parameters->values[4], 0.5f);
  EXPECT_TRUE(read.parameters->flag);
}

TEST(NoteRecords, ExpressionIsSortedAndNormalisedOnReadAndWrite) {
  NoteExpression e;
  e.pitch = {{2.0f, 1.5f, 0}, {kNaN, 0.0f, 0}, {-1.0f, kNaN, 1}, {0.5f, -3.0f, 2}};
  e.pressure = {{0.0f, -0.2f, 0}, {0.1f, kNaN, 0}};
  e.release_velocity = std::numeric_limits<float>::infinity();
  e.custom = {{"a", {{0.0f, 2.0f, 3}}, 1}};
  // Written normalised.
  const Bytes bytes = encode([&](PayloadWriter& w) { write_note_expression(w, e); });
  const NoteExpression read = decode_all<NoteExpression>(bytes, 48, [](PayloadReader& r, std::uint32_t) {
    return read_note_expression(r);
  });
  const std::vector<ExpressionPoint> pitch = {{0.0f, 0.0f, 1}, {0.5f, -1.0f, 2}, {2.0f, 1.0f, 0}};
  EXPECT_EQ(read.pitch, pitch);
  EXPECT_EQ(read.pressure, (std::vector<ExpressionPoint>{{0.0f, 0.0f, 0}, {0.1f, 0.0f, 0}}));
  EXPECT_EQ(read.release_velocity, std::nullopt);
  EXPECT_EQ(read.custom.at(0).curve, (std::vector<ExpressionPoint>{{0.0f, 1.0f, 3}}));

  // Written as held (a raw curve), the reader sorts by position (stable) and normalises.
  PayloadWriter w;
  write_expression_curve(w, {{2.0f, 0.3f, 0}, {kNaN, 0.0f, 0}, {-1.0f, 0.2f, 0}, {0.5f, 0.1f, 0}, {0.5f, 0.9f, 1}});
  write_expression_curve(w, {});
  write_expression_curve(w, {});
  w.write_option_f32(1.5f);
  w.write_u32(0);
  PayloadReader r(w.bytes());
  const auto raw = read_note_expression(r);
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->pitch, (std::vector<ExpressionPoint>{{0.0f, 0.2f, 0}, {0.5f, 0.1f, 0}, {0.5f, 0.9f, 1}, {2.0f, 0.3f, 0}}));
  EXPECT_EQ(raw->release_velocity, std::optional<float>(1.0f));
}

TEST(NoteRecords, CustomLaneControllerIsClampedTo16Bits) {
  for (auto [stored, read] : {std::pair<std::uint32_t, std::uint16_t>{70000, 65535}, {65535, 65535}, {65534, 65534}}) {
    PayloadWriter w;
    for (int i = 0; i < 3; ++i) w.write_u32(0);
    w.write_u8(0);
    w.write_u32(1);
    w.write_u32(stored);
    w.write_string("x");
    w.write_u32(0);
    PayloadReader r(w.bytes());
    auto e = read_note_expression(r);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->custom.at(0).controller, read);
  }
}

TEST(NoteRecords, ExpressionCountsAndTagsAreRefused) {
  struct Case {
    const char* name;
    std::function<void(PayloadWriter&)> write;
    const char* text;
  };
  const auto empty_curves = [](PayloadWriter& w, int n) {
    for (int i = 0; i < n; ++i) w.write_u32(0);
  };
  const Case cases[] = {
      {"points", [](PayloadWriter& w) { w.write_u32(1000001); }, "invalid note expression point count"},
      {"interpolation 4",
       [](PayloadWriter& w) {
         w.write_u32(1);
         w.write_f32(0.0f);
         w.write_f32(0.0f);
         w.write_u8(4);
       },
       "bad expression interpolation tag 4"},
      {"release tag",
       [&](PayloadWriter& w) {
         empty_curves(w, 3);
         w.write_u8(2);
       },
       "bad option tag 2"},
      {"lanes",
       [&](PayloadWriter& w) {
         empty_curves(w, 3);
         w.write_u8(0);
         w.write_u32(65537);
       },
       "invalid custom expression lane count"},
      // 65,536 lanes pass the count check and then run out of data.
      {"lanes at the bound",
       [&](PayloadWriter& w) {
         empty_curves(w, 3);
         w.write_u8(0);
         w.write_u32(65536);
       },
       "unexpected EOF reading u32 (needed 4, remaining 0)"},
  };
  for (const auto& c : cases) {
    const Bytes bytes = encode(c.write);
    PayloadReader r(bytes);
    EXPECT_EQ(error_of(read_note_expression(r)), c.text) << c.name;
  }
  // A curve of one million points passes the count check.
  PayloadWriter w;
  w.write_u32(1000000);
  PayloadReader r(w.bytes());
  EXPECT_EQ(error_of(read_expression_curve(r)), "unexpected EOF reading f32 (needed 4, remaining 0)");
  // Interpolation 3 is the last valid one.
  const Bytes bezier = encode([](PayloadWriter& pw) { write_expression_curve(pw, {{0.0f, 0.0f, 3}}); });
  PayloadReader b(bezier);
  EXPECT_TRUE(read_expression_curve(b));
}

TEST(NoteRecords, ControllerLanesByKindAndVersion) {
  ControllerLane cc;
  cc.kind = kControllerLaneControlChange;
  cc.controller = 64;
  cc.visible = false;
  cc.height = 120.0f;
  cc.second_flag = true;
  cc.points = {{11, 0.5f, 0.25f}, {12, 1.0f, 1.0f}};
  ControllerLane bend = cc;
  bend.kind = kControllerLanePitchBend;
  bend.controller = 0;
  const Bytes cc_bytes = encode([&](PayloadWriter& w) { write_controller_lane(w, cc); });
  const Bytes bend_bytes = encode([&](PayloadWriter& w) { write_controller_lane(w, bend); });
  EXPECT_EQ(cc_bytes.size(), bend_bytes.size() + 1);
  EXPECT_EQ(decode_all<ControllerLane>(cc_bytes, 48, read_controller_lane), cc);
  EXPECT_EQ(decode_all<ControllerLane>(bend_bytes, 48, read_controller_lane), bend);
  for (std::uint8_t kind : {2, 3}) {
    ControllerLane l = bend;
    l.kind = kind;
    EXPECT_EQ(decode_all<ControllerLane>(encode([&](PayloadWriter& w) { write_controller_lane(w, l); }), 48,
                                         read_controller_lane),
              l);
  }

  // Before version 26 a point is 8 bytes without an id.
  PayloadWriter old;
  old.write_u8(1);
  old.write_bool(true);
  old.write_f32(80.0f);
  old.write_bool(false);
  old.write_u32(2);
  for (float b : {0.0f, 2.0f}) {
    old.write_f32(b);
    old.write_f32(0.5f);
  }
  EXPECT_EQ(old.size(), 11u + 16u);
  const ControllerLane read = decode_all<ControllerLane>(old.bytes(), 25, read_controller_lane);
  EXPECT_EQ(read.points, (std::vector<ControllerPoint>{{0, 0.0f, 0.5f}, {0, 2.0f, 0.5f}}));

  const Bytes bad_kind = {4, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  PayloadReader r(bad_kind);
  EXPECT_EQ(error_of(read_controller_lane(r, 48)), "unknown controller kind tag 4");
}

TEST(NoteRecords, SysExEvents) {
  const SysExEvent e{{0xF0, 0x7E, 0x7F, 0xF7}, 1920, 4.0f, 1};
  const Bytes bytes = encode([&](PayloadWriter& w) { write_sysex_event(w, e); });
  EXPECT_EQ(bytes.size(), 1u + 8 + 4 + 4 + 4);
  EXPECT_EQ(decode_all<SysExEvent>(bytes, 48, [](PayloadReader& r, std::uint32_t) { return read_sysex_event(r); }), e);
  Bytes bad = bytes;
  bad[0] = 2;
  PayloadReader r(bad);
  EXPECT_EQ(error_of(read_sysex_event(r)), "unknown SysEx event kind tag 2");
}

TEST(NoteRecords, EveryPrefixFailsAtTheEndOfTheData) {
  const ProjectNote n = full_note();
  for (std::uint32_t v : {1u, 4u, 22u, 25u, 26u, 38u, 39u, 45u, 48u}) {
    expect_every_prefix_fails(encode_note_at(n, v), v, read_project_note);
  }
  ControllerLane lane;
  lane.points = {{1, 0.0f, 0.0f}};
  expect_every_prefix_fails(encode([&](PayloadWriter& w) { write_controller_lane(w, lane); }), 48, read_controller_lane);
  expect_every_prefix_fails(encode([](PayloadWriter& w) { write_sysex_event(w, {{1, 2, 3}, 5, 1.0f, 0}); }), 48,
                            [](PayloadReader& r, std::uint32_t) { return read_sysex_event(r); });
}

}  // namespace
}  // namespace tovel_ui
