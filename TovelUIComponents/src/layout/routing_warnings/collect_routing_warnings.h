#pragma once
// Keeps the routing problems of a project install on the studio layout, with a 10-second notice.
#include <chrono>
#include <functional>
#include <vector>

#include "app/app.h"
#include "layout/routing_warnings/routing_warning.h"
#include "layout/studio_layout.h"

namespace tovel_ui {

// Replaces the layout's warning list with `warnings`, sets the notice text and its deadline
// (now + 10 s), or clears all three for an empty list; then calls `notify` once.
void collect_routing_warnings(StudioLayout& layout, std::vector<RoutingWarning> warnings,
                              std::chrono::steady_clock::time_point now, const std::function<void()>& notify);

// The same at the current instant, notifying the studio layout's entity.
void collect_routing_warnings(StudioLayout& layout, std::vector<RoutingWarning> warnings,
                              trevak::Context<StudioLayout>& cx);

}  // namespace tovel_ui
