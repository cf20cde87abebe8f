#include "project/import/xml_session_events.h"

#include <cmath>
#include <utility>

#include "common/numbers.h"

namespace tovel_ui {

namespace {

bool is_value_element(std::string_view element_name) {
  return element_name == "string" || element_name == "float" || element_name == "int";
}

std::optional<std::string_view> attribute_text(pugi::xml_node node, std::string_view name) {
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    if (std::string_view(a.name()) == name) return std::string_view(a.value());
  }
  return std::nullopt;
}

bool class_is(pugi::xml_node node, std::string_view class_name) {
  if (node.type() != pugi::node_element) return false;
  const auto c = attribute_text(node, "class");
  return c && *c == class_name;
}

// Finds the next element of the cursor's class and leaves `next` just past it.
pugi::xml_node take_next_of_class(XmlEventCursor& cursor) {
  while (cursor.next && cursor.next != cursor.end) {
    pugi::xml_node node = cursor.next;
    cursor.next = xml_next_in_document_order(node);
    if (class_is(node, cursor.class_name)) return node;
  }
  cursor.next = cursor.end;
  return {};
}

double beat_of_ticks(double ticks) {
  const double beat = ticks / kXmlTicksPerBeat;
  return (std::isnan(beat) || beat < 0.0) ? 0.0 : beat;
}

}  // namespace

std::optional<std::string_view> xml_value_text(pugi::xml_node element, std::string_view name) {
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element || !is_value_element(child.name())) continue;
    const auto child_name = attribute_text(child, "name");
    if (!child_name || *child_name != name) continue;
    if (const auto value = attribute_text(child, "value")) return value;
    break;
  }
  return attribute_text(element, name);
}

std::optional<double> xml_number(pugi::xml_node element, std::string_view name) {
  const auto text = xml_value_text(element, name);
  if (!text) return std::nullopt;
  const auto value = hb::parse_f64(*text, true);
  if (!value) return std::nullopt;
  return *value;
}

pugi::xml_node xml_next_in_document_order(pugi::xml_node node) {
  if (!node) return {};
  if (pugi::xml_node child = node.first_child()) return child;
  return xml_subtree_end(node);
}

pugi::xml_node xml_subtree_end(pugi::xml_node root) {
  for (pugi::xml_node n = root; n; n = n.parent()) {
    if (pugi::xml_node sibling = n.next_sibling()) return sibling;
  }
  return {};
}

XmlEventCursor XmlEventCursor::over(const pugi::xml_document& document, pugi::xml_node root,
                                    std::string class_name) {
  XmlEventCursor cursor;
  cursor.document = &document;
  cursor.next = root;
  cursor.end = xml_subtree_end(root);
  cursor.class_name = std::move(class_name);
  cursor.ids = std::make_shared<hb::TimeSaltIdGenerator>(hb::process_salt());
  return cursor;
}

XmlEventCursor XmlEventCursor::over(const pugi::xml_document& document, std::string class_name) {
  return over(document, document, std::move(class_name));
}

std::optional<XmlTempoEvent> next_xml_tempo_event(XmlEventCursor& cursor) {
  while (pugi::xml_node element = take_next_of_class(cursor)) {
    const auto raw_bpm = xml_number(element, "BPM");
    if (!raw_bpm) continue;
    const double bpm = hb::round_half_away(*raw_bpm * 1000.0) / 1000.0;
    if (std::isnan(bpm) || bpm < 1.0 || bpm > 999.0) continue;
    const double ticks = xml_number(element, "PPQ").value_or(0.0);
    return XmlTempoEvent{beat_of_ticks(ticks), bpm};
  }
  return std::nullopt;
}

std::optional<TimeSignaturePoint> next_xml_time_signature_event(XmlEventCursor& cursor) {
  while (pugi::xml_node element = take_next_of_class(cursor)) {
    const auto raw_numerator = xml_number(element, "Numerator");
    const auto raw_denominator = xml_number(element, "Denominator");
    if (!raw_numerator || !raw_denominator) continue;
    const auto numerator = hb::saturating_cast<std::uint16_t>(*raw_numerator);
    const auto denominator = hb::saturating_cast<std::uint16_t>(*raw_denominator);
    if (numerator == 0 || denominator == 0) continue;
    auto position = xml_number(element, "Position");
    if (!position) position = xml_number(element, "Start");
    TimeSignaturePoint point;
    if (!cursor.ids) cursor.ids = std::make_shared<hb::TimeSaltIdGenerator>(hb::process_salt());
    point.id = cursor.ids->next();
    point.beat = beat_of_ticks(position.value_or(0.0));
    point.numerator = numerator;
    point.denominator = denominator;
    return point;
  }
  return std::nullopt;
}

}  // namespace tovel_ui
