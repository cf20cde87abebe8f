#pragma once
// Instrument families derived from an instrument's name, the expression lanes and articulations
// each family offers, and the instrument a new track starts with.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/timeline/state/track_records.h"

namespace tovel_ui {

enum class InstrumentFamily : std::uint8_t {
  Bowed = 0,
  Wind = 1,
  ThaiBowed = 2,
  Other = 3,
};

// Sources of an expression lane's values.
inline constexpr std::uint8_t kExpressionSourceController = 0;
inline constexpr std::uint8_t kExpressionSourceVelocity = 4;
inline constexpr std::uint8_t kExpressionSourceAccent = 5;

struct ExpressionLaneSpec {
  std::string_view id;
  std::string_view label;
  std::uint8_t source = 0;
  std::uint8_t controller = 0;  // the controller number when the source is a MIDI controller
  std::uint8_t third_code = 0;
  bool operator==(const ExpressionLaneSpec&) const = default;
};

// The four expression lane kinds, in display order: velocity, dynamics, expression, accent.
extern const std::array<ExpressionLaneSpec, 4> kExpressionLaneSpecs;

struct InstrumentExpressionDefaults {
  std::vector<ExpressionLaneSpec> lane_specs;
  std::vector<std::uint8_t> articulations;  // articulation codes, display order
  std::vector<std::string> default_lanes;   // lane ids a new instrument shows
  InstrumentFamily family = InstrumentFamily::Other;
  bool operator==(const InstrumentExpressionDefaults&) const = default;
};

// First matching rule wins: Thai bowed names, then bowed strings, then winds; ASCII letters are
// compared without case, everything else byte for byte.
InstrumentFamily instrument_family_from_name(std::string_view name);

InstrumentExpressionDefaults default_expression_lanes(InstrumentFamily family);

// The articulation codes offered for a family's notes (all nine in code order for `Other`).
std::vector<std::uint8_t> family_articulations(InstrumentFamily family);

// The articulations offered for a track's notes: those of its instrument's family, or all nine
// in code order for a track without an instrument.
std::vector<std::uint8_t> track_articulations(const std::optional<TrackInstrument>& instrument);

// The solo violin with one 72.0 entry per default lane of its family.
TrackInstrument default_track_instrument(std::optional<std::string> model_path = std::nullopt);

}  // namespace tovel_ui
