#pragma once
// Walks over a parsed XML track archive that yield its tempo and time-signature changes, and the
// value lookups they share with the archive import.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "common/ids.h"
#include "components/timeline/state/timeline_records.h"

namespace tovel_ui {

// Archive positions are ticks of 480 per quarter note.
inline constexpr double kXmlTicksPerBeat = 480.0;

// The text of the value named `name` of `element`: the value attribute of its first child
// element named string, float or int whose name attribute is `name`; without such a child (or
// when that child has no value attribute), the element's own attribute `name`.
std::optional<std::string_view> xml_value_text(pugi::xml_node element, std::string_view name);
// The same value read as a decimal floating-point number; absent when it does not read as one.
std::optional<double> xml_number(pugi::xml_node element, std::string_view name);

// The node after `node` in document order (its first child, else the next sibling of it or of
// its nearest ancestor that has one); null past the last node.
pugi::xml_node xml_next_in_document_order(pugi::xml_node node);
// The first node after `root`'s subtree in document order; null when the subtree ends the document.
pugi::xml_node xml_subtree_end(pugi::xml_node root);

// One walk over a subtree, advanced in place by the readers below.
struct XmlEventCursor {
  const pugi::xml_document* document = nullptr;
  pugi::xml_node next;  // the next node to look at
  pugi::xml_node end;   // the node just past the subtree
  std::string class_name;
  // Makes the time-signature ids; one salt for the whole walk.
  std::shared_ptr<hb::TimeSaltIdGenerator> ids;

  // A walk over `root` and everything below it.
  static XmlEventCursor over(const pugi::xml_document& document, pugi::xml_node root, std::string class_name);
  // A walk over the whole document.
  static XmlEventCursor over(const pugi::xml_document& document, std::string class_name);
};

inline constexpr std::string_view kXmlTempoEventClass = "MTempoEvent";
inline constexpr std::string_view kXmlTimeSignatureEventClass = "MTimeSignatureEvent";

struct XmlTempoEvent {
  double beat = 0.0;  // never negative
  double bpm = 120.0;  // 1..999, three decimals
  bool operator==(const XmlTempoEvent&) const = default;
};

// The next element of the cursor's class with a usable "BPM" (rounded to the nearest thousandth,
// halves away from zero, kept within 1..999), at beat "PPQ" / 480; none at the end of the walk.
std::optional<XmlTempoEvent> next_xml_tempo_event(XmlEventCursor& cursor);

// The next element of the cursor's class with "Numerator" and "Denominator" both at least 1 after
// truncation to 16 bits (saturating), at beat "Position" / 480 (else "Start" / 480, else 0), with a
// new 32-hex id and an empty grouping; none at the end of the walk.
std::optional<TimeSignaturePoint> next_xml_time_signature_event(XmlEventCursor& cursor);

}  // namespace tovel_ui
