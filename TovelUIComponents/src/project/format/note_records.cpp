#include "project/format/note_records.h"

#include <bit>
#include <utility>

#include "common/numbers.h"
#include "project/format/note_expression.h"

namespace tovel_ui {

namespace {

constexpr std::size_t kPitchPointBytes = 17;
constexpr std::size_t kExpressionPointBytes = 9;
constexpr std::size_t kCustomLaneMinBytes = 12;
constexpr std::size_t kFirstPointReservation = 4096;
constexpr std::size_t kFirstLaneReservation = 256;
constexpr std::uint64_t kMaxExpressionPoints = 1000000;
constexpr std::uint64_t kMaxCustomLanes = 65536;
constexpr std::size_t kEmptyExpressionBytes = 17;
// pitch, start, length, velocity, muted, channel, articulation, id, release velocity
constexpr std::size_t kNoteHeadBytes = 22;

template <class U>
U load_le(const std::uint8_t* p) noexcept {
  U v = 0;
  for (std::size_t i = sizeof(U); i-- > 0;) v = static_cast<U>((v << 8) | p[i]);
  return v;
}

ProjectResult<PitchCurvePoint> read_pitch_curve_point(PayloadReader& r) {
  PitchCurvePoint p;
  TOVEL_TRY_READ(p.id, r.take_u64());
  TOVEL_TRY_READ(p.time, r.take_f32());
  TOVEL_TRY_READ(p.value, r.take_f32());
  TOVEL_TRY_READ(p.interpolation, r.take_u8());
  return p;
}

ProjectResult<ExpressionPoint> read_expression_point(PayloadReader& r) {
  ExpressionPoint p;
  TOVEL_TRY_READ(p.position, r.take_f32());
  TOVEL_TRY_READ(p.value, r.take_f32());
  TOVEL_TRY_READ(p.interpolation, r.take_u8());
  if (p.interpolation >= 4) {
    return std::unexpected(ProjectFileError::bad_tag("bad expression interpolation tag ", p.interpolation));
  }
  return p;
}

ProjectResult<CustomExpressionLane> read_custom_lane(PayloadReader& r) {
  CustomExpressionLane lane;
  std::uint32_t controller = 0;
  TOVEL_TRY_READ(controller, r.take_u32());
  lane.controller = static_cast<std::uint16_t>(controller >= 65535u ? 65535u : controller);
  TOVEL_TRY_READ(lane.name, r.take_string());
  TOVEL_TRY_READ(lane.curve, read_expression_curve(r));
  return lane;
}

ProjectResult<ControllerPoint> read_controller_point(PayloadReader& r, std::uint32_t version) {
  ControllerPoint p;
  TOVEL_TRY_READ(p.beat, r.take_f32());
  TOVEL_TRY_READ(p.value, r.take_f32());
  if (version >= kControllerPointIdSince) TOVEL_TRY_READ(p.id, r.take_u64());
  return p;
}

}  // namespace

ProjectResult<std::vector<ExpressionPoint>> read_expression_curve(PayloadReader& reader) {
  std::uint32_t count = 0;
  TOVEL_TRY_READ(count, reader.take_count({kMaxExpressionPoints, 0, "invalid note expression point count"}));
  std::vector<ExpressionPoint> points;
  TOVEL_TRY_READ(points, reader.take_items(count, kExpressionPointBytes, read_expression_point, kFirstPointReservation));
  if (points.size() >= 2) hb::stable_sort_total_order(points, [](const ExpressionPoint& p) { return p.position; });
  return points;
}

ProjectResult<NoteExpression> read_note_expression(PayloadReader& reader) {
  // Most notes carry no expression: three empty curves, no release velocity, no custom lane.
  if (reader.skip_zeros(kEmptyExpressionBytes)) return NoteExpression{};
  NoteExpression e;
  TOVEL_TRY_READ(e.pitch, read_expression_curve(reader));
  TOVEL_TRY_READ(e.pressure, read_expression_curve(reader));
  TOVEL_TRY_READ(e.timbre, read_expression_curve(reader));
  TOVEL_TRY_READ(e.release_velocity, reader.take_option_f32());
  std::uint32_t lanes = 0;
  TOVEL_TRY_READ(lanes, reader.take_count({kMaxCustomLanes, 0, "invalid custom expression lane count"}));
  TOVEL_TRY_READ(e.custom, reader.take_items(lanes, kCustomLaneMinBytes, read_custom_lane, kFirstLaneReservation));
  normalize_note_expression(e);
  return e;
}

ProjectResult<ProjectNote> read_project_note(PayloadReader& reader, std::uint32_t version) {
  ProjectNote n;
  auto done = read_project_note_into(reader, version, n);
  if (!done) return std::unexpected(std::move(done.error()));
  return n;
}

ProjectResult<std::vector<ProjectNote>> read_project_notes(PayloadReader& reader, std::uint32_t version) {
  std::uint32_t count = 0;
  TOVEL_TRY_READ(count, reader.take_u32());
  std::vector<ProjectNote> notes;
  notes.reserve(reader.reservable(count, kMinProjectNoteBytes));
  for (std::uint32_t i = 0; i < count; ++i) {
    auto done = read_project_note_into(reader, version, notes.emplace_back());
    if (!done) return std::unexpected(std::move(done.error()));
  }
  return notes;
}

ProjectResult<void> read_project_note_into(PayloadReader& reader, std::uint32_t version, ProjectNote& n) {
  // From the id's version on, the fixed fields are read in one step when all of them are there.
  const std::uint8_t* head = version >= kNoteIdSince ? reader.take_raw(kNoteHeadBytes) : nullptr;
  if (head != nullptr) {
    n.pitch = head[0];
    n.start_beat = std::bit_cast<float>(load_le<std::uint32_t>(head + 1));
    n.length_beats = std::bit_cast<float>(load_le<std::uint32_t>(head + 5));
    n.velocity = head[9];
    n.muted = head[10] != 0;
    n.channel = clamp_stored_note_channel(head[11]);
    n.articulation = head[12];
    n.id = load_le<std::uint64_t>(head + 13);
    n.release_velocity = head[21];
  } else {
    TOVEL_TRY_READ(n.pitch, reader.take_u8());
    TOVEL_TRY_READ(n.start_beat, reader.take_f32());
    TOVEL_TRY_READ(n.length_beats, reader.take_f32());
    TOVEL_TRY_READ(n.velocity, reader.take_u8());
    if (version >= kNoteMutedSince) TOVEL_TRY_READ(n.muted, reader.take_bool());
    if (version >= kNoteChannelSince) {
      std::uint8_t c = 0;
      TOVEL_TRY_READ(c, reader.take_u8());
      n.channel = clamp_stored_note_channel(c);
    }
    if (version >= kNoteArticulationSince) TOVEL_TRY_READ(n.articulation, reader.take_u8());
    if (version >= kNoteIdSince) {
      TOVEL_TRY_READ(n.id, reader.take_u64());
      TOVEL_TRY_READ(n.release_velocity, reader.take_u8());
    }
  }
  if (version >= kNotePitchCurveSince) {
    std::uint32_t count = 0;
    TOVEL_TRY_READ(count, reader.take_u32());
    if (count != 0) {
      TOVEL_TRY_READ(n.pitch_curve,
                     reader.take_items(count, kPitchPointBytes, read_pitch_curve_point, kFirstPointReservation));
    }
  }
  if (version >= kNoteParametersSince) {
    std::uint8_t present = 0;
    TOVEL_TRY_READ(present, reader.take_u8());
    if (present != 0) {
      NoteParameters p;
      for (float& v : p.values) TOVEL_TRY_READ(v, reader.take_f32());
      std::uint8_t flag = 0;
      TOVEL_TRY_READ(flag, reader.take_u8());
      p.flag = flag != 0;
      n.parameters = p;
    }
  }
  if (version >= kNoteExpressionSince && !reader.skip_zeros(kEmptyExpressionBytes)) {
    TOVEL_TRY_READ(n.expression, read_note_expression(reader));
  }
  return {};
}

ProjectResult<ControllerLane> read_controller_lane(PayloadReader& reader, std::uint32_t version) {
  ControllerLane lane;
  TOVEL_TRY_READ(lane.kind, reader.take_u8());
  if (lane.kind > kControllerLaneUnplayed) {
    return std::unexpected(ProjectFileError::bad_tag("unknown controller kind tag ", lane.kind));
  }
  if (lane.kind == kControllerLaneControlChange) {
    TOVEL_TRY_READ(lane.controller, reader.take_u8());
  } else {
    lane.controller = 0;
  }
  TOVEL_TRY_READ(lane.visible, reader.take_bool());
  TOVEL_TRY_READ(lane.height, reader.take_f32());
  TOVEL_TRY_READ(lane.second_flag, reader.take_bool());
  std::uint32_t count = 0;
  TOVEL_TRY_READ(count, reader.take_u32());
  const std::size_t point_bytes = version >= kControllerPointIdSince ? 16 : 8;
  TOVEL_TRY_READ(lane.points, reader.take_items(count, point_bytes,
                                          [version](PayloadReader& r) { return read_controller_point(r, version); }));
  return lane;
}

ProjectResult<SysExEvent> read_sysex_event(PayloadReader& reader) {
  SysExEvent e;
  TOVEL_TRY_READ(e.kind, reader.take_u8());
  if (e.kind > 1) return std::unexpected(ProjectFileError::bad_tag("unknown SysEx event kind tag ", e.kind));
  TOVEL_TRY_READ(e.tick, reader.take_u64());
  TOVEL_TRY_READ(e.beat, reader.take_f32());
  TOVEL_TRY_READ(e.data, reader.take_blob());
  return e;
}

}  // namespace tovel_ui
