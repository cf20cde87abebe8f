#include "device_registry/engine_tempo_map.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace tovel_ui {
namespace {

TEST(TempoMapFromTimeline, ConstantMapAtTheClampedProjectTempo) {
  struct Case {
    double project_bpm;
    double bpm;
  };
  const Case cases[] = {{10.0, 20.0}, {1200.0, 999.0}, {133.5, 133.5},
                        // A NaN project tempo would turn every conversion into NaN.
                        {std::numeric_limits<double>::quiet_NaN(), 120.0},
                        {std::numeric_limits<double>::infinity(), 999.0}};
  for (const Case& c : cases) {
    const tovel_engine::TempoMap map = tempo_map_from_timeline({}, c.project_bpm);
    ASSERT_EQ(map.segments().size(), 1u);
    EXPECT_EQ(map.segments()[0].start_bpm, c.bpm) << c.project_bpm;
    EXPECT_DOUBLE_EQ(map.beats_to_seconds(8.0), 8.0 * 60.0 / c.bpm);
  }
}

TEST(TempoMapFromTimeline, CurvesAndOrder) {
  const std::vector<TempoPoint> points = {
      {"t2", 4.0, 120.0, 7},  // unknown curve holds
      {"t1", 0.0, 60.0, 1},
      {"t3", 8.0, 90.0, 2},
      {"t4", 12.0, 3000.0, 0},
  };
  const tovel_engine::TempoMap map = tempo_map_from_timeline(points, 100.0);
  ASSERT_EQ(map.points().size(), 4u);
  EXPECT_EQ(map.points()[0].curve, tovel_engine::TempoCurve::Linear);
  EXPECT_EQ(map.points()[1].curve, tovel_engine::TempoCurve::Hold);
  EXPECT_EQ(map.points()[2].curve, tovel_engine::TempoCurve::Smooth);
  EXPECT_EQ(map.points()[3].bpm, 999.0);
  EXPECT_NEAR(map.beats_to_seconds(4.0), 4.0 * std::log(2.0), 1e-12);
  EXPECT_DOUBLE_EQ(map.beats_to_seconds(8.0) - map.beats_to_seconds(4.0), 2.0);  // held at 120
  // Linear ramp, hold, 16 smooth pieces, the last point.
  EXPECT_EQ(map.segments().size(), 19u);
}

}  // namespace
}  // namespace tovel_ui
