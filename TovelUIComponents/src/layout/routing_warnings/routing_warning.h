#pragma once
// Routing problems met while installing a loaded project, and the notice text condensed from them.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace tovel_ui {

enum class RoutingWarningKind : std::uint8_t {
  MissingInputDevice = 0,
  MissingOutputDevice = 1,
  MissingPort = 2,
  OutputOverlap = 3,
  MasterOutputUnavailable = 4,
  MonitorOutputUnavailable = 5,
  ConflictingLegacyMidiInput = 6,
  UnmigratedLegacyAudioRouting = 7,
  Other = 8,
};

struct RoutingWarning {
  std::string detail;  // the producer's own text; kept with the list, never shown in the notice
  RoutingWarningKind kind = RoutingWarningKind::Other;

  bool operator==(const RoutingWarning&) const = default;
};

// The notice line of one kind: the count followed by the kind's text, or the text alone for the
// master and monitor output kinds. A byte outside the enumeration reads as Other.
std::string routing_warning_line(RoutingWarningKind kind, std::size_t count);

// One line per distinct kind, ascending by kind, joined with "; ". Empty for an empty list.
std::string routing_warning_notice_text(const std::vector<RoutingWarning>& warnings);

// How long the notice stays up.
inline constexpr std::chrono::seconds kRoutingWarningNoticeLifetime{10};

// now + the notice lifetime, held at the clock's largest instant instead of overflowing.
std::chrono::steady_clock::time_point routing_warning_notice_deadline(std::chrono::steady_clock::time_point now);

}  // namespace tovel_ui
