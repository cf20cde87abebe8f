// Headless entities, executor, windows and effects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"

namespace trevak {
namespace {

struct Counter {
  int value = 0;
};

TEST(Entity, UpdateReadAndNotify) {
  App app;
  auto e = app.new_entity<Counter>("Counter");
  int seen = e.update(app, [](Counter& c, Context<Counter>& cx) {
    c.value = 5;
    notify(cx);
    return c.value;
  });
  EXPECT_EQ(seen, 5);
  EXPECT_EQ(app.changes().count(e.id()), 1u);
  EXPECT_EQ(e.read([](const Counter& c) { return c.value; }), 5);
  // Nested leases of different entities are fine.
  auto other = app.new_entity<Counter>("Other");
  e.update(app, [&](Counter&, Context<Counter>&) {
    other.update(app, [](Counter& c, Context<Counter>&) { c.value = 1; });
  });
  EXPECT_EQ(other.read([](const Counter& c) { return c.value; }), 1);
}

TEST(EntityDeathTest, ReentrantLeaseEndsTheProgram) {
  App app;
  auto e = app.new_entity<Counter>("tovel_ui::Timeline");
  EXPECT_DEATH(e.update(app, [&](Counter&, Context<Counter>&) { e.read([](const Counter&) {}); }),
               "cannot read tovel_ui::Timeline while it is already being updated");
  EXPECT_DEATH(e.update(app, [&](Counter&, Context<Counter>&) { e.update(app, [](Counter&, Context<Counter>&) {}); }),
               "cannot update tovel_ui::Timeline while it is already being updated");
}

TEST(Entity, WeakHandleReportsAGoneEntity) {
  App app;
  auto e = app.new_entity<Counter>("Counter");
  WeakEntity<Counter> weak(e);
  auto ok = weak.update(app, [](Counter& c, Context<Counter>&) { return ++c.value; });
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(*ok, 1);
  e.release();
  bool ran = false;
  auto gone = weak.update(app, [&](Counter&, Context<Counter>&) { ran = true; });
  EXPECT_FALSE(gone.has_value());
  EXPECT_FALSE(ran);
}

TEST(Executor, TimersRunInTimeOrderOnTheVirtualClock) {
  App app;
  auto& ex = app.executor();
  std::vector<std::string> log;
  ex.executor_timer(80'000'000, [&] { log.push_back("80ms@" + std::to_string(ex.now_ns())); });
  ex.executor_timer(10'000'000, [&] {
    log.push_back("10ms");
    ex.spawn_foreground_task([&] { log.push_back("task from timer"); });
  });
  auto cancelled = ex.executor_timer(20'000'000, [&] { log.push_back("cancelled"); });
  cancelled.cancel();
  ex.advance(79'999'999);
  EXPECT_EQ(log, (std::vector<std::string>{"10ms", "task from timer"}));
  ex.advance(1);
  EXPECT_EQ(log.back(), "80ms@80000000");
  EXPECT_EQ(ex.pending_timers(), 0u);

  auto task = ex.spawn_foreground_task([&] { log.push_back("detached"); });
  task.detach();
  EXPECT_EQ(ex.run_until_idle(), 1u);
  EXPECT_EQ(log.back(), "detached");
}

TEST(Window, UpdateFailsWhenClosedAndRemovalClosesAfterTheUpdate) {
  App app;
  WindowHandle h = app.open_window("Settings");
  int closed = 0;
  bool open_inside = false;
  auto r = h.update(app, [&](Window& w) {
    w.on_close([&] { ++closed; });
    w.mark_removed();
    open_inside = app.window_open(h);
    return w.title();
  });
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, "Settings");
  EXPECT_TRUE(open_inside);
  EXPECT_FALSE(app.window_open(h));
  EXPECT_EQ(closed, 1);
  auto again = h.update(app, [](Window&) {});
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error(), "window not found");
}

TEST(Effects, RunAfterTheOutermostUpdate) {
  App app;
  auto e = app.new_entity<Counter>("Counter");
  std::vector<std::string> log;
  e.update(app, [&](Counter&, Context<Counter>& cx) {
    cx.app().push_effect([&](App&) { log.push_back("effect"); });
    log.push_back("inside");
  });
  EXPECT_EQ(log, (std::vector<std::string>{"inside", "effect"}));
  EXPECT_EQ(app.pending_effects(), 0u);
}

}  // namespace
}  // namespace trevak
