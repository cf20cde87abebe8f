#include "project/format/note_expression.h"

#include <algorithm>
#include <cmath>

#include "common/numbers.h"

namespace tovel_ui {

void normalize_expression_curve(std::vector<ExpressionPoint>& points, float lower) {
  std::erase_if(points, [](const ExpressionPoint& p) { return !std::isfinite(p.position); });
  // A damaged value means "no change": no bend on a bipolar curve, the floor otherwise.
  const float damaged = lower < 0.0f ? 0.0f : lower;
  bool sorted = true;
  for (std::size_t i = 0; i < points.size(); ++i) {
    auto& p = points[i];
    if (p.position < 0.0f) p.position = 0.0f;
    p.value = std::isfinite(p.value) ? std::clamp(p.value, lower, 1.0f) : damaged;
    if (i > 0 && hb::total_order_less(p.position, points[i - 1].position)) sorted = false;
  }
  if (!sorted) hb::stable_sort_total_order(points, [](const ExpressionPoint& p) { return p.position; });
}

void normalize_note_expression(NoteExpression& expression) {
  normalize_expression_curve(expression.pitch, -1.0f);
  normalize_expression_curve(expression.pressure, 0.0f);
  normalize_expression_curve(expression.timbre, 0.0f);
  for (auto& lane : expression.custom) normalize_expression_curve(lane.curve, 0.0f);
  if (expression.release_velocity) {
    const float v = *expression.release_velocity;
    if (std::isfinite(v)) {
      expression.release_velocity = std::clamp(v, 0.0f, 1.0f);
    } else {
      expression.release_velocity.reset();
    }
  }
}

}  // namespace tovel_ui
