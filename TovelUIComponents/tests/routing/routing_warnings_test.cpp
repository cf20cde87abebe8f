#include <chrono>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "layout/routing_warnings/collect_routing_warnings.h"
#include "layout/routing_warnings/routing_warning.h"
#include "layout/studio_layout.h"

namespace tovel_ui {
namespace {

using K = RoutingWarningKind;
using Clock = std::chrono::steady_clock;

std::vector<RoutingWarning> warnings_of(std::initializer_list<K> kinds) {
  std::vector<RoutingWarning> out;
  int i = 0;
  for (K k : kinds) out.push_back(RoutingWarning{"detail-" + std::to_string(i++), k});
  return out;
}

TEST(RoutingWarningNotice, CountsPerKindSortedByKind) {
  struct Case {
    const char* name;
    std::vector<RoutingWarning> input;
    std::string notice;
  };
  const std::vector<Case> cases = {
      {"empty", {}, ""},
      {"mixed kinds, first-seen order differs from kind order",
       warnings_of({K::MonitorOutputUnavailable, K::MissingInputDevice, K::MissingInputDevice, K::Other}),
       "2 input connection(s) have a missing audio device; Monitor output is unavailable; 1 routing warning(s)"},
      {"master kind ignores its count",
       warnings_of({K::MasterOutputUnavailable, K::MasterOutputUnavailable, K::MasterOutputUnavailable}),
       "Master output is unavailable"},
      {"every kind once",
       warnings_of({K::Other, K::UnmigratedLegacyAudioRouting, K::ConflictingLegacyMidiInput, K::MonitorOutputUnavailable,
                    K::MasterOutputUnavailable, K::OutputOverlap, K::MissingPort, K::MissingOutputDevice,
                    K::MissingInputDevice}),
       "1 input connection(s) have a missing audio device; 1 output connection(s) have a missing audio device; "
       "1 connection(s) have a missing port; 1 output connection(s) overlap on the same hardware port; "
       "Master output is unavailable; Monitor output is unavailable; 1 track(s) had conflicting legacy MIDI input; "
       "1 track(s) had legacy audio routing that could not be migrated; 1 routing warning(s)"},
      {"unknown kind byte counts as other",
       {RoutingWarning{"x", static_cast<K>(200)}, RoutingWarning{"y", K::Other}},
       "2 routing warning(s)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(routing_warning_notice_text(c.input), c.notice) << c.name;
  }
}

TEST(RoutingWarningNotice, DetailsNeverShownButListKept) {
  StudioLayout layout;
  int notified = 0;
  auto input = warnings_of({K::MissingPort, K::MissingPort});
  input[0].detail = "SECRET-DETAIL-A";
  const auto expected = input;
  const Clock::time_point now{std::chrono::seconds(1000)};
  collect_routing_warnings(layout, input, now, [&] { ++notified; });
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(layout.routing_warning_notice, "2 connection(s) have a missing port");
  EXPECT_EQ(layout.routing_warning_notice.find("SECRET"), std::string::npos);
  EXPECT_EQ(layout.routing_warnings, expected);
  ASSERT_TRUE(layout.routing_warning_notice_until.has_value());
  EXPECT_EQ(*layout.routing_warning_notice_until, now + std::chrono::seconds(10));
}

TEST(RoutingWarningNotice, EmptyListClearsEarlierNoticeAtOnce) {
  StudioLayout layout;
  int notified = 0;
  collect_routing_warnings(layout, warnings_of({K::OutputOverlap}), Clock::time_point{}, [&] { ++notified; });
  ASSERT_FALSE(layout.routing_warning_notice.empty());
  collect_routing_warnings(layout, {}, Clock::time_point{std::chrono::seconds(1)}, [&] { ++notified; });
  EXPECT_EQ(notified, 2);
  EXPECT_TRUE(layout.routing_warnings.empty());
  EXPECT_EQ(layout.routing_warning_notice, "");
  EXPECT_FALSE(layout.routing_warning_notice_until.has_value());
}

TEST(RoutingWarningNotice, DeadlineSaturatesAtTheLatestInstant) {
  const Clock::time_point near_end = Clock::time_point::max() - std::chrono::seconds(3);
  EXPECT_EQ(routing_warning_notice_deadline(near_end), Clock::time_point::max());
  EXPECT_EQ(routing_warning_notice_deadline(Clock::time_point::max()), Clock::time_point::max());
  const Clock::time_point just_fits = Clock::time_point::max() - std::chrono::seconds(10);
  EXPECT_EQ(routing_warning_notice_deadline(just_fits), Clock::time_point::max());
  StudioLayout layout;
  collect_routing_warnings(layout, warnings_of({K::Other}), near_end, nullptr);
  EXPECT_EQ(layout.routing_warning_notice_until, Clock::time_point::max());
}

TEST(RoutingWarningNotice, StudioEntityIsNotifiedOncePerCall) {
  trevak::App app;
  auto studio = app.new_entity<StudioLayout>("StudioLayout");
  const Clock::time_point before = Clock::now();
  studio.update(app, [](StudioLayout& l, trevak::Context<StudioLayout>& cx) {
    collect_routing_warnings(l, warnings_of({K::MissingOutputDevice}), cx);
  });
  EXPECT_EQ(app.changes().count(studio.id()), 1u);
  studio.read([&](const StudioLayout& l) {
    EXPECT_EQ(l.routing_warning_notice, "1 output connection(s) have a missing audio device");
    ASSERT_TRUE(l.routing_warning_notice_until.has_value());
    EXPECT_GE(*l.routing_warning_notice_until, before + std::chrono::seconds(10));
  });
  studio.update(app, [](StudioLayout& l, trevak::Context<StudioLayout>& cx) { collect_routing_warnings(l, {}, cx); });
  EXPECT_EQ(app.changes().count(studio.id()), 2u);
}

}  // namespace
}  // namespace tovel_ui
