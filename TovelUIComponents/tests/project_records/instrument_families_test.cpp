#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "project/format/instrument_families.h"

namespace tovel_ui {
namespace {

TEST(InstrumentFamilies, NameRulesFirstMatchWins) {
  struct Case {
    const char* name;
    InstrumentFamily family;
  };
  const Case cases[] = {
      {"VIOLIN 2", InstrumentFamily::Bowed},
      {"Viola da gamba", InstrumentFamily::Bowed},
      {"Erhu", InstrumentFamily::Bowed},
      {"Alto Saxophone", InstrumentFamily::Wind},
      {"French horn section", InstrumentFamily::Wind},
      {"pi nai", InstrumentFamily::Wind},
      {"\xE0\xB8\x8B\xE0\xB8\xAD\xE0\xB8\x94\xE0\xB8\xA7\xE0\xB8\x87", InstrumentFamily::ThaiBowed},
      {"Saw Duang", InstrumentFamily::ThaiBowed},
      {"Salon ensemble", InstrumentFamily::ThaiBowed},
      {"Thai flute", InstrumentFamily::ThaiBowed},
      {"Cello sordino", InstrumentFamily::ThaiBowed},  // "sor" is tested before the bowed names
      {"Piano", InstrumentFamily::Other},
      {"ends in pi", InstrumentFamily::Other},
      {"", InstrumentFamily::Other},
      // Only ASCII capitals fold: a non-ASCII capital stays as it is.
      {"\xC3\x89rhu VIOLA", InstrumentFamily::Bowed},
      {"FL\xC3\x9ATE", InstrumentFamily::Other},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(instrument_family_from_name(c.name), c.family) << c.name;
  }
}

TEST(InstrumentFamilies, DefaultExpressionLanesPerFamily) {
  struct Case {
    InstrumentFamily family;
    std::vector<std::uint8_t> articulations;
    std::vector<std::string> lanes;
  };
  const Case cases[] = {
      {InstrumentFamily::Bowed, {1, 4, 2, 5, 6, 7, 8, 9}, {"velocity", "dynamics"}},
      {InstrumentFamily::Wind, {1, 4, 2, 5, 6}, {"velocity", "dynamics"}},
      {InstrumentFamily::ThaiBowed, {1, 4, 2, 5, 6, 7, 8, 9}, {"velocity", "dynamics"}},
      {InstrumentFamily::Other, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {"velocity"}},
  };
  for (const auto& c : cases) {
    const auto d = default_expression_lanes(c.family);
    EXPECT_EQ(d.family, c.family);
    EXPECT_EQ(d.articulations, c.articulations);
    EXPECT_EQ(d.default_lanes, c.lanes);
    ASSERT_EQ(d.lane_specs.size(), 4u);
    EXPECT_EQ(d.lane_specs[0], (ExpressionLaneSpec{"velocity", "Vélocité", 4, 0, 0}));
    EXPECT_EQ(d.lane_specs[1], (ExpressionLaneSpec{"dynamics", "Dynamique", 0, 1, 1}));
    EXPECT_EQ(d.lane_specs[2], (ExpressionLaneSpec{"expression", "Expression", 0, 11, 1}));
    EXPECT_EQ(d.lane_specs[3], (ExpressionLaneSpec{"accent", "Accent", 5, 0, 2}));
  }
}

TEST(InstrumentFamilies, DefaultTrackInstrumentIsTheSoloViolin) {
  const TrackInstrument v = default_track_instrument();
  EXPECT_EQ(v.instrument, "Violin");
  EXPECT_EQ(v.voice, "Corde frottée solo");
  EXPECT_EQ(v.preset, "VSCO violon solo");
  EXPECT_FALSE(v.model_path.has_value());
  EXPECT_EQ(v.params, (std::vector<TrackInstrumentParam>{{"velocity", 72.0f}, {"dynamics", 72.0f}}));
  EXPECT_EQ(v.bow_pressure, 0.62f);
  EXPECT_EQ(v.vibrato, 0.18f);
  EXPECT_EQ(v.dynamics, 0.78f);
  EXPECT_EQ(v.expression, 1.0f);
  EXPECT_EQ(default_track_instrument("models/violin.onnx").model_path, "models/violin.onnx");
}

TEST(InstrumentFamilies, TrackArticulationsFollowTheInstrument) {
  EXPECT_EQ(track_articulations(std::nullopt), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(track_articulations(default_track_instrument()), (std::vector<std::uint8_t>{1, 4, 2, 5, 6, 7, 8, 9}));
  TrackInstrument oboe = default_track_instrument();
  oboe.instrument = "Oboe";
  EXPECT_EQ(track_articulations(oboe), (std::vector<std::uint8_t>{1, 4, 2, 5, 6}));
}

}  // namespace
}  // namespace tovel_ui
