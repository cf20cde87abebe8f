#include "layout/routing_warnings/routing_warning.h"

#include <utility>

namespace tovel_ui {

std::string routing_warning_line(RoutingWarningKind kind, std::size_t count) {
  const std::string n = std::to_string(count);
  switch (kind) {
    case RoutingWarningKind::MissingInputDevice:
      return n + " input connection(s) have a missing audio device";
    case RoutingWarningKind::MissingOutputDevice:
      return n + " output connection(s) have a missing audio device";
    case RoutingWarningKind::MissingPort:
      return n + " connection(s) have a missing port";
    case RoutingWarningKind::OutputOverlap:
      return n + " output connection(s) overlap on the same hardware port";
    case RoutingWarningKind::MasterOutputUnavailable:
      return "Master output is unavailable";
    case RoutingWarningKind::MonitorOutputUnavailable:
      return "Monitor output is unavailable";
    case RoutingWarningKind::ConflictingLegacyMidiInput:
      return n + " track(s) had conflicting legacy MIDI input";
    case RoutingWarningKind::UnmigratedLegacyAudioRouting:
      return n + " track(s) had legacy audio routing that could not be migrated";
    case RoutingWarningKind::Other:
      break;
  }
  return n + " routing warning(s)";
}

std::string routing_warning_notice_text(const std::vector<RoutingWarning>& warnings) {
  // Distinct kinds in order of first appearance, with a parallel list of counts.
  std::vector<std::pair<std::uint8_t, std::size_t>> counts;
  for (const RoutingWarning& w : warnings) {
    std::uint8_t k = static_cast<std::uint8_t>(w.kind);
    if (k > static_cast<std::uint8_t>(RoutingWarningKind::Other)) k = static_cast<std::uint8_t>(RoutingWarningKind::Other);
    bool seen = false;
    for (auto& [kind, count] : counts) {
      if (kind == k) {
        ++count;
        seen = true;
        break;
      }
    }
    if (!seen) counts.emplace_back(k, 1);
  }
  // Insertion sort by kind value; there are at most nine distinct kinds.
  for (std::size_t i = 1; i < counts.size(); ++i) {
    for (std::size_t j = i; j > 0 && counts[j - 1].first > counts[j].first; --j) std::swap(counts[j - 1], counts[j]);
  }
  std::string text;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    if (i > 0) text += "; ";
    text += routing_warning_line(static_cast<RoutingWarningKind>(counts[i].first), counts[i].second);
  }
  return text;
}

std::chrono::steady_clock::time_point routing_warning_notice_deadline(std::chrono::steady_clock::time_point now) {
  using Clock = std::chrono::steady_clock;
  const Clock::duration add = std::chrono::duration_cast<Clock::duration>(kRoutingWarningNoticeLifetime);
  if (now.time_since_epoch() > Clock::duration::max() - add) return Clock::time_point::max();
  return now + add;
}

}  // namespace tovel_ui
