#include "project/format/note_expression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tovel_ui {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

std::vector<float> positions(const std::vector<ExpressionPoint>& points) {
  std::vector<float> out;
  for (const auto& p : points) out.push_back(p.position);
  return out;
}
std::vector<float> values(const std::vector<ExpressionPoint>& points) {
  std::vector<float> out;
  for (const auto& p : points) out.push_back(p.value);
  return out;
}

TEST(NormalizeExpressionCurve, DropsNonFinitePositionsRaisesNegativesAndSortsStably) {
  std::vector<ExpressionPoint> curve = {{2.0f, 0.1f, 0}, {kNaN, 0.2f, 1}, {-1.0f, 0.3f, 2},
                                        {0.5f, 0.4f, 3}, {kInf, 0.5f, 0}, {-kInf, 0.6f, 0}, {0.0f, 0.7f, 1}};
  normalize_expression_curve(curve, 0.0f);
  EXPECT_EQ(positions(curve), (std::vector<float>{0.0f, 0.0f, 0.5f, 2.0f}));
  // Equal positions keep their order: the point raised from -1 came before the one at 0.
  EXPECT_EQ(values(curve), (std::vector<float>{0.3f, 0.7f, 0.4f, 0.1f}));
  EXPECT_EQ(curve[0].interpolation, 2);
  EXPECT_EQ(curve[2].interpolation, 3);
}

TEST(NormalizeExpressionCurve, ValuesPerBound) {
  struct Case {
    float lower;
    float in;
    float out;
  };
  const Case cases[] = {
      {-1.0f, 1.5f, 1.0f}, {-1.0f, -3.0f, -1.0f}, {-1.0f, -0.25f, -0.25f}, {0.0f, -0.2f, 0.0f},
      {0.0f, 1.5f, 1.0f},  {0.0f, 0.5f, 0.5f},
      // A damaged value is no bend on the pitch curve (not a full bend down), the floor elsewhere.
      {-1.0f, kNaN, 0.0f}, {-1.0f, kInf, 0.0f}, {-1.0f, -kInf, 0.0f}, {0.0f, kNaN, 0.0f}, {0.0f, kInf, 0.0f},
  };
  for (const auto& c : cases) {
    std::vector<ExpressionPoint> curve = {{0.0f, c.in, 0}};
    normalize_expression_curve(curve, c.lower);
    EXPECT_EQ(curve[0].value, c.out) << c.lower << " " << c.in;
  }
}

TEST(NormalizeNoteExpression, CurvesReleaseVelocityAndCustomLanes) {
  NoteExpression e;
  e.pitch = {{0.0f, -3.0f, 0}, {0.1f, kNaN, 0}};
  e.pressure = {{-0.5f, 2.0f, 0}};
  e.timbre = {{0.5f, -1.0f, 0}, {0.25f, 0.5f, 0}};
  e.custom = {{"b", {{1.0f, 2.0f, 0}, {0.0f, kNaN, 0}}, 65535}, {"a", {}, 3}};
  e.release_velocity = 1.5f;
  normalize_note_expression(e);
  EXPECT_EQ(values(e.pitch), (std::vector<float>{-1.0f, 0.0f}));
  EXPECT_EQ(e.pressure[0].position, 0.0f);
  EXPECT_EQ(e.pressure[0].value, 1.0f);
  EXPECT_EQ(positions(e.timbre), (std::vector<float>{0.25f, 0.5f}));
  EXPECT_EQ(values(e.timbre), (std::vector<float>{0.5f, 0.0f}));
  ASSERT_EQ(e.custom.size(), 2u);
  EXPECT_EQ(e.custom[0].name, "b");
  EXPECT_EQ(e.custom[0].controller, 65535);
  EXPECT_EQ(values(e.custom[0].curve), (std::vector<float>{0.0f, 1.0f}));
  EXPECT_EQ(e.release_velocity, 1.0f);

  for (const float v : {kNaN, kInf, -kInf}) {
    e.release_velocity = v;
    normalize_note_expression(e);
    EXPECT_FALSE(e.release_velocity.has_value());
  }
  e.release_velocity = -0.25f;
  normalize_note_expression(e);
  EXPECT_EQ(e.release_velocity, 0.0f);
}

}  // namespace
}  // namespace tovel_ui
