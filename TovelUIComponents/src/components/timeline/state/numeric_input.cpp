#include "components/timeline/state/numeric_input.h"

#include <algorithm>
#include <cmath>

#include "common/numbers.h"
#include "common/text.h"

namespace tovel_ui {

std::optional<double> parse_numeric_input(const NumericFieldSpec& field, std::string_view text) {
  const std::string_view trimmed = hb::is_valid_utf8(text) ? hb::trim_unicode_ws(text) : hb::trim_ascii_ws(text);
  if (trimmed.empty()) return std::nullopt;
  const auto parsed = hb::parse_f64(trimmed, /*allow_plus=*/true);
  if (!parsed || !std::isfinite(*parsed)) return std::nullopt;
  double value = *parsed;
  if (value < 0.0 && !field.allow_negative) return std::nullopt;
  if (field.integer_only) {
    if (std::fabs(value - std::trunc(value)) > 2.220446049250313e-16) return std::nullopt;
    value = std::round(value);
  }
  // min above max is a caller error; this order keeps it well defined (the maximum wins).
  return std::min(std::max(value, field.minimum), field.maximum);
}

}  // namespace tovel_ui
