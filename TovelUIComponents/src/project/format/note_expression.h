#pragma once
// Normalisation of a note's expression curves: finite positions from 0, values within their
// bounds, stable order by position.
#include <vector>

#include "components/timeline/state/clip_records.h"

namespace tovel_ui {

// Drops points whose position is not finite, raises negative positions to 0, replaces a value
// that is not finite by 0 when `lower` is below 0 (no bend) and by `lower` otherwise, clamps the
// other values to lower..1 and sorts stably by position (total order).
void normalize_expression_curve(std::vector<ExpressionPoint>& points, float lower);

// `pitch` within -1..1, the other curves and every custom lane within 0..1; a release velocity
// that is not finite is dropped, a finite one clamped to 0..1. Custom lanes keep their order.
void normalize_note_expression(NoteExpression& expression);

}  // namespace tovel_ui
