#include "project/format/instrument_families.h"

#include <span>
#include <utility>

#include "common/text.h"

namespace tovel_ui {

const std::array<ExpressionLaneSpec, 4> kExpressionLaneSpecs = {{
    {"velocity", "Vélocité", kExpressionSourceVelocity, 0, 0},
    {"dynamics", "Dynamique", kExpressionSourceController, 1, 1},
    {"expression", "Expression", kExpressionSourceController, 11, 1},
    {"accent", "Accent", kExpressionSourceAccent, 0, 2},
}};

namespace {

// The Thai word for a bowed string instrument, in UTF-8.
constexpr std::string_view kThaiSor = "\xE0\xB8\x8B\xE0\xB8\xAD";
constexpr std::string_view kThaiBowedNeedles[] = {"saw u", "saw duang", "sor", "salo", "thai", kThaiSor};
constexpr std::string_view kBowedNeedles[] = {"violin", "viola", "cello", "contrabass", "erhu", "fiddle"};
constexpr std::string_view kWindNeedles[] = {"flute", "clarinet", "oboe", "bassoon", "sax", "trumpet", "horn", "pi "};

struct FamilyRule {
  InstrumentFamily family;
  std::span<const std::string_view> needles;
};

constexpr FamilyRule kFamilyRules[] = {
    {InstrumentFamily::ThaiBowed, kThaiBowedNeedles},
    {InstrumentFamily::Bowed, kBowedNeedles},
    {InstrumentFamily::Wind, kWindNeedles},
};

}  // namespace

InstrumentFamily instrument_family_from_name(std::string_view name) {
  const std::string lower = hb::ascii_lower(name);
  for (const auto& rule : kFamilyRules) {
    for (std::string_view needle : rule.needles) {
      if (lower.find(needle) != std::string::npos) return rule.family;
    }
  }
  return InstrumentFamily::Other;
}

std::vector<std::uint8_t> family_articulations(InstrumentFamily family) {
  switch (family) {
    case InstrumentFamily::Bowed:
    case InstrumentFamily::ThaiBowed:
      return {1, 4, 2, 5, 6, 7, 8, 9};
    case InstrumentFamily::Wind:
      return {1, 4, 2, 5, 6};
    case InstrumentFamily::Other:
      break;
  }
  return {1, 2, 3, 4, 5, 6, 7, 8, 9};
}

InstrumentExpressionDefaults default_expression_lanes(InstrumentFamily family) {
  InstrumentExpressionDefaults defaults;
  defaults.lane_specs.assign(kExpressionLaneSpecs.begin(), kExpressionLaneSpecs.end());
  defaults.articulations = family_articulations(family);
  defaults.default_lanes = {"velocity"};
  if (family != InstrumentFamily::Other) defaults.default_lanes.emplace_back("dynamics");
  defaults.family = family;
  return defaults;
}

std::vector<std::uint8_t> track_articulations(const std::optional<TrackInstrument>& instrument) {
  return family_articulations(instrument ? instrument_family_from_name(instrument->instrument) : InstrumentFamily::Other);
}

TrackInstrument default_track_instrument(std::optional<std::string> model_path) {
  TrackInstrument instrument;
  instrument.instrument = "Violin";
  instrument.voice = "Corde frottée solo";
  instrument.preset = "VSCO violon solo";
  instrument.model_path = std::move(model_path);
  for (auto& lane : default_expression_lanes(instrument_family_from_name(instrument.instrument)).default_lanes) {
    instrument.params.push_back(TrackInstrumentParam{std::move(lane), 72.0f});
  }
  instrument.bow_pressure = 0.62f;
  instrument.vibrato = 0.18f;
  instrument.dynamics = 0.78f;
  instrument.expression = 1.0f;
  return instrument;
}

}  // namespace tovel_ui
