#include "project/import/xml_session_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovel_ui {
namespace {

pugi::xml_document parse(const std::string& text) {
  pugi::xml_document doc;
  const auto result = doc.load_buffer(text.data(), text.size());
  EXPECT_TRUE(result) << result.description();
  return doc;
}

std::vector<XmlTempoEvent> all_tempo_events(const pugi::xml_document& doc) {
  auto cursor = XmlEventCursor::over(doc, std::string(kXmlTempoEventClass));
  std::vector<XmlTempoEvent> out;
  while (auto e = next_xml_tempo_event(cursor)) out.push_back(*e);
  EXPECT_FALSE(next_xml_tempo_event(cursor));
  return out;
}

std::vector<TimeSignaturePoint> all_signatures(const pugi::xml_document& doc) {
  auto cursor = XmlEventCursor::over(doc, std::string(kXmlTimeSignatureEventClass));
  std::vector<TimeSignaturePoint> out;
  while (auto e = next_xml_time_signature_event(cursor)) out.push_back(*e);
  return out;
}

TEST(XmlValueLookup, NamedChildFirstThenOwnAttribute) {
  const auto doc = parse(
      R"(<r>
        <obj class="A" BPM="60"><float name="BPM" value="90"/></obj>
        <obj class="B" BPM="60"><int name="Other" value="1"/><string name="BPM"/></obj>
        <obj class="C"><member name="BPM" value="5"/><list name="BPM" value="6"/></obj>
        <obj class="D"><int name="BPM" value="abc"/></obj>
      </r>)");
  auto obj = doc.child("r").child("obj");
  EXPECT_EQ(xml_number(obj, "BPM"), 90.0);
  obj = obj.next_sibling();
  EXPECT_EQ(xml_number(obj, "BPM"), 60.0) << "a named child without value falls back to the attribute";
  obj = obj.next_sibling();
  EXPECT_EQ(xml_number(obj, "BPM"), std::nullopt) << "only string, float and int children hold values";
  obj = obj.next_sibling();
  EXPECT_EQ(xml_value_text(obj, "BPM"), "abc");
  EXPECT_EQ(xml_number(obj, "BPM"), std::nullopt);
}

TEST(XmlTempoWalk, RoundsKeepsRangeAndPlacesByTicks) {
  struct Case {
    const char* attributes;
    std::optional<XmlTempoEvent> expected;
  };
  const Case cases[] = {
      {R"(BPM="120.00049" PPQ="0")", XmlTempoEvent{0.0, 120.0}},
      {R"(BPM="120.0005" PPQ="0")", XmlTempoEvent{0.0, 120.001}},
      {R"(BPM="0.9995")", XmlTempoEvent{0.0, 1.0}},
      {R"(BPM="999.0004")", XmlTempoEvent{0.0, 999.0}},
      {R"(BPM="999.0005")", std::nullopt},
      {R"(BPM="0.5")", std::nullopt},
      {R"(BPM="nan")", std::nullopt},
      {R"(BPM="inf")", std::nullopt},
      {R"(BPM="fast")", std::nullopt},
      {R"(PPQ="960")", std::nullopt},
      {R"(BPM="100" PPQ="960")", XmlTempoEvent{2.0, 100.0}},
      {R"(BPM="100" PPQ="-480")", XmlTempoEvent{0.0, 100.0}},
      {R"(BPM="100" PPQ="soon")", XmlTempoEvent{0.0, 100.0}},
      {R"(BPM="+100" PPQ="1.2e3")", XmlTempoEvent{2.5, 100.0}},
  };
  for (const auto& c : cases) {
    const auto doc = parse(std::string("<r><obj class=\"MTempoEvent\" ") + c.attributes + "/></r>");
    auto cursor = XmlEventCursor::over(doc, "MTempoEvent");
    EXPECT_EQ(next_xml_tempo_event(cursor), c.expected) << c.attributes;
    EXPECT_FALSE(next_xml_tempo_event(cursor)) << c.attributes;
  }
}

TEST(XmlTempoWalk, MatchesClassExactlyAndVisitsEveryNodeOnce) {
  const auto doc = parse(
      R"(<r>
        <obj class="MTempoEvent" BPM="100" PPQ="0">
          <obj class="MTempoEvent"><float name="BPM" value="110"/><int name="PPQ" value="480"/></obj>
        </obj>
        <obj class="MTempoEvent " BPM="1" PPQ="0"/>
        <obj class="mtempoevent" BPM="1" PPQ="0"/>
        <x><y><item class="MTempoEvent" BPM="130" PPQ="1920"/></y></x>
      </r>)");
  const std::vector<XmlTempoEvent> expected{{0.0, 100.0}, {1.0, 110.0}, {4.0, 130.0}};
  EXPECT_EQ(all_tempo_events(doc), expected);
}

TEST(XmlTempoWalk, StopsAtTheEndOfItsSubtree) {
  const auto doc = parse(
      R"(<r><a><obj class="MTempoEvent" BPM="100"/></a><obj class="MTempoEvent" BPM="200"/></r>)");
  auto cursor = XmlEventCursor::over(doc, doc.child("r").child("a"), "MTempoEvent");
  EXPECT_EQ(next_xml_tempo_event(cursor), (XmlTempoEvent{0.0, 100.0}));
  EXPECT_FALSE(next_xml_tempo_event(cursor));
  EXPECT_FALSE(next_xml_tempo_event(cursor));
}

TEST(XmlTempoWalk, DeepNestingWalksWithoutRecursion) {
  constexpr int kDepth = 200000;
  std::string text;
  for (int i = 0; i < kDepth; ++i) text += "<a>";
  text += R"(<obj class="MTempoEvent" BPM="90"/>)";
  for (int i = 0; i < kDepth; ++i) text += "</a>";
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_buffer(text.data(), text.size()));
  const std::vector<XmlTempoEvent> expected{{0.0, 90.0}};
  EXPECT_EQ(all_tempo_events(doc), expected);
}

TEST(XmlTimeSignatureWalk, ConvertsAndSkips) {
  struct Case {
    const char* attributes;
    bool found;
    std::uint16_t numerator = 0;
    std::uint16_t denominator = 0;
    double beat = 0.0;
  };
  const Case cases[] = {
      {R"(Numerator="3" Denominator="4" Position="960")", true, 3, 4, 2.0},
      {R"(Numerator="0.5" Denominator="4")", false},
      {R"(Numerator="3" Denominator="-4")", false},
      {R"(Numerator="nan" Denominator="4")", false},
      {R"(Numerator="3")", false},
      {R"(Denominator="4")", false},
      {R"(Numerator="70000" Denominator="8.9")", true, 65535, 8, 0.0},
      {R"(Numerator="6" Denominator="8" Position="960" Start="1920")", true, 6, 8, 2.0},
      {R"(Numerator="6" Denominator="8" Position="x" Start="1920")", true, 6, 8, 4.0},
      {R"(Numerator="6" Denominator="8" Start="-1")", true, 6, 8, 0.0},
  };
  for (const auto& c : cases) {
    const auto doc = parse(std::string("<r><obj class=\"MTimeSignatureEvent\" ") + c.attributes + "/></r>");
    const auto points = all_signatures(doc);
    ASSERT_EQ(points.size(), c.found ? 1u : 0u) << c.attributes;
    if (!c.found) continue;
    EXPECT_EQ(points[0].numerator, c.numerator) << c.attributes;
    EXPECT_EQ(points[0].denominator, c.denominator) << c.attributes;
    EXPECT_EQ(points[0].beat, c.beat) << c.attributes;
    EXPECT_TRUE(points[0].beat_grouping.empty());
  }
}

TEST(XmlTimeSignatureWalk, IdsShareTheWalkSaltAndDiffer) {
  const auto doc = parse(
      R"(<r><obj class="MTimeSignatureEvent" Numerator="3" Denominator="4"/>
           <obj class="MTimeSignatureEvent"><int name="Numerator" value="5"/><int name="Denominator" value="8"/></obj></r>)");
  const auto points = all_signatures(doc);
  ASSERT_EQ(points.size(), 2u);
  for (const auto& p : points) {
    ASSERT_EQ(p.id.size(), 32u);
    EXPECT_EQ(p.id.find_first_not_of("0123456789abcdef"), std::string::npos) << p.id;
  }
  EXPECT_EQ(points[0].id.substr(16), points[1].id.substr(16));
  EXPECT_LT(points[0].id.substr(0, 16), points[1].id.substr(0, 16));
  EXPECT_EQ(points[1].numerator, 5);
}

}  // namespace
}  // namespace tovel_ui
