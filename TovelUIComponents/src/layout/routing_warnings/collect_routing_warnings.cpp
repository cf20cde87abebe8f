#include "layout/routing_warnings/collect_routing_warnings.h"

#include <utility>

namespace tovel_ui {

void collect_routing_warnings(StudioLayout& layout, std::vector<RoutingWarning> warnings,
                              std::chrono::steady_clock::time_point now, const std::function<void()>& notify) {
  if (warnings.empty()) {
    layout.routing_warnings.clear();
    layout.routing_warning_notice.clear();
    layout.routing_warning_notice_until.reset();
  } else {
    std::string text = routing_warning_notice_text(warnings);
    layout.routing_warnings = std::move(warnings);
    layout.routing_warning_notice = std::move(text);
    layout.routing_warning_notice_until = routing_warning_notice_deadline(now);
  }
  if (notify) notify();
}

void collect_routing_warnings(StudioLayout& layout, std::vector<RoutingWarning> warnings,
                              trevak::Context<StudioLayout>& cx) {
  collect_routing_warnings(layout, std::move(warnings), std::chrono::steady_clock::now(), [&cx] { trevak::notify(cx); });
}

}  // namespace tovel_ui
