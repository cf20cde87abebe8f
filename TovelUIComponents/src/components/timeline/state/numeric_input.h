#pragma once
// Numbers typed into numeric fields.
#include <optional>
#include <string_view>

namespace tovel_ui {

struct NumericFieldSpec {
  double minimum = 0.0;
  double maximum = 0.0;
  bool allow_negative = false;
  bool integer_only = false;
};

// The trimmed text as a finite decimal number within the field's limits; none when it is
// empty, unparsable, not finite, negative without allow_negative, or fractional with integer_only.
std::optional<double> parse_numeric_input(const NumericFieldSpec& field, std::string_view text);

}  // namespace tovel_ui
