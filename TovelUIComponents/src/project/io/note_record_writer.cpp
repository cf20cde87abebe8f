#include "project/io/note_record_writer.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "common/numbers.h"
#include "project/format/note_expression.h"

namespace tovel_ui {

namespace {

void write_normalised_expression(PayloadWriter& w, const NoteExpression& e) {
  write_expression_curve(w, e.pitch);
  write_expression_curve(w, e.pressure);
  write_expression_curve(w, e.timbre);
  w.write_option_f32(e.release_velocity);
  w.write_list(e.custom, [](PayloadWriter& lw, const CustomExpressionLane& lane) {
    lw.write_u32(lane.controller);
    lw.write_string(lane.name);
    write_expression_curve(lw, lane.curve);
  });
}

bool is_empty(const NoteExpression& e) noexcept {
  return e.pitch.empty() && e.pressure.empty() && e.timbre.empty() && e.custom.empty() && !e.release_velocity;
}

// Whether normalize_expression_curve would leave the curve as it is.
bool is_normalised(const std::vector<ExpressionPoint>& points, float lower) noexcept {
  for (std::size_t i = 0; i < points.size(); ++i) {
    const ExpressionPoint& p = points[i];
    if (!std::isfinite(p.position) || p.position < 0.0f) return false;
    if (!std::isfinite(p.value) || p.value < lower || p.value > 1.0f) return false;
    if (i > 0 && hb::total_order_less(p.position, points[i - 1].position)) return false;
  }
  return true;
}

bool is_normalised(const NoteExpression& e) noexcept {
  if (!is_normalised(e.pitch, -1.0f) || !is_normalised(e.pressure, 0.0f) || !is_normalised(e.timbre, 0.0f)) {
    return false;
  }
  for (const CustomExpressionLane& lane : e.custom) {
    if (!is_normalised(lane.curve, 0.0f)) return false;
  }
  if (e.release_velocity) {
    const float v = *e.release_velocity;
    if (!std::isfinite(v) || v < 0.0f || v > 1.0f) return false;
  }
  return true;
}

// An empty expression: three empty curves, no release velocity, no custom lanes.
constexpr std::uint8_t kEmptyExpression[17] = {};

// A note's fixed fields, and what follows them in a note without pitch curve, parameters and
// expression: the curve's count, the parameter flag and the empty expression.
constexpr std::size_t kNoteHeadBytes = 22;
constexpr std::size_t kPlainNoteTailBytes = 4 + 1 + sizeof kEmptyExpression;

template <class U>
std::uint8_t* store_le(std::uint8_t* at, U value) noexcept {
  for (std::size_t i = 0; i < sizeof(U); ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
  return at + sizeof(U);
}

}  // namespace

void write_expression_curve(PayloadWriter& writer, const std::vector<ExpressionPoint>& points) {
  writer.write_list(points, [](PayloadWriter& w, const ExpressionPoint& p) {
    w.write_f32(p.position);
    w.write_f32(p.value);
    w.write_u8(p.interpolation);
  });
}

void write_note_expression(PayloadWriter& writer, const NoteExpression& expression) {
  // Most notes carry no expression: nothing to normalise, nothing to copy.
  if (is_empty(expression)) {
    writer.write_raw(kEmptyExpression);
    return;
  }
  if (is_normalised(expression)) {
    write_normalised_expression(writer, expression);
    return;
  }
  NoteExpression normalised = expression;
  normalize_note_expression(normalised);
  write_normalised_expression(writer, normalised);
}

void write_project_note(PayloadWriter& writer, const ProjectNote& note) {
  // The fixed fields go out in one piece; a note without pitch curve, parameters and expression
  // is written whole from it (its curve count, parameter flag and expression are zeros).
  std::uint8_t record[kNoteHeadBytes + kPlainNoteTailBytes] = {};
  std::uint8_t* at = record;
  *at++ = note.pitch;
  at = store_le(at, std::bit_cast<std::uint32_t>(note.start_beat));
  at = store_le(at, std::bit_cast<std::uint32_t>(note.length_beats));
  *at++ = note.velocity;
  *at++ = note.muted ? 1 : 0;
  *at++ = clamp_stored_note_channel(note.channel);
  *at++ = note.articulation;
  at = store_le(at, note.id);
  *at++ = note.release_velocity;
  if (note.pitch_curve.empty() && !note.parameters && is_empty(note.expression)) {
    writer.write_raw(record);
    return;
  }
  writer.write_raw(std::span<const std::uint8_t>(record, kNoteHeadBytes));
  writer.write_list(note.pitch_curve, [](PayloadWriter& w, const PitchCurvePoint& p) {
    w.write_u64(p.id);
    w.write_f32(p.time);
    w.write_f32(p.value);
    w.write_u8(p.interpolation);
  });
  writer.write_u8(note.parameters ? 1 : 0);
  if (note.parameters) {
    for (float v : note.parameters->values) writer.write_f32(v);
    writer.write_u8(note.parameters->flag ? 1 : 0);
  }
  write_note_expression(writer, note.expression);
}

void write_controller_lane(PayloadWriter& writer, const ControllerLane& lane) {
  writer.write_u8(lane.kind);
  if (lane.kind == kControllerLaneControlChange) writer.write_u8(lane.controller);
  writer.write_bool(lane.visible);
  writer.write_f32(lane.height);
  writer.write_bool(lane.second_flag);
  writer.write_list(lane.points, [](PayloadWriter& w, const ControllerPoint& p) {
    w.write_f32(p.beat);
    w.write_f32(p.value);
    w.write_u64(p.id);
  });
}

void write_sysex_event(PayloadWriter& writer, const SysExEvent& event) {
  writer.write_u8(event.kind);
  writer.write_u64(event.tick);
  writer.write_f32(event.beat);
  writer.write_blob(event.data);
}

}  // namespace tovel_ui
