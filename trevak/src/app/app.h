#pragma once
// Headless core of the UI framework: entities leased to one closure at a time, change
// notification, a manual executor on a virtual clock, and windows addressed by handle.
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/result.h"

namespace trevak {

// Tasks and timers on the UI thread, driven by the caller: a virtual clock in nanoseconds that
// only `advance` moves.
class ManualExecutor {
 public:
  using Task = std::function<void()>;

  class TaskHandle {
   public:
    TaskHandle() = default;
    // The task keeps running after the handle is dropped.
    void detach() noexcept { detached_ = true; }
    bool detached() const noexcept { return detached_; }
    // Stops a task that has not run yet.
    void cancel() noexcept {
      if (auto c = cancelled_.lock()) *c = true;
    }
    bool done() const noexcept { return cancelled_.expired(); }

   private:
    friend class ManualExecutor;
    std::weak_ptr<bool> cancelled_;
    bool detached_ = false;
  };

  std::uint64_t now_ns() const noexcept { return now_ns_; }
  // Queues a task to run on the next `run_until_idle`.
  TaskHandle spawn_foreground_task(Task task);
  // Runs the task once the virtual clock has advanced by `delay_ns`.
  TaskHandle executor_timer(std::uint64_t delay_ns, Task task);
  // Runs queued tasks (and the tasks they queue) until none is left; returns how many ran.
  std::size_t run_until_idle();
  // Moves the clock forward, running every timer that falls due in time order.
  void advance(std::uint64_t delta_ns);
  std::size_t pending_tasks() const noexcept { return queue_.size(); }
  std::size_t pending_timers() const noexcept { return timers_.size(); }

 private:
  struct Entry {
    Task task;
    std::shared_ptr<bool> cancelled;
  };
  std::vector<Entry> queue_;
  std::multimap<std::uint64_t, Entry> timers_;
  std::uint64_t now_ns_ = 0;
};

class App;

// Counts "changed" marks per entity id; windows that rendered an entity would render again.
class ChangeLog {
 public:
  void mark(std::uint64_t entity_id) { ++counts_[entity_id]; }
  std::uint64_t count(std::uint64_t entity_id) const {
    auto it = counts_.find(entity_id);
    return it == counts_.end() ? 0 : it->second;
  }

 private:
  std::map<std::uint64_t, std::uint64_t> counts_;
};

namespace detail {
struct EntitySlotBase {
  std::uint64_t id = 0;
  std::string type_name;
  bool leased = false;
  bool alive = true;
};
template <class T>
struct EntitySlot : EntitySlotBase {
  T value;
  template <class... A>
  explicit EntitySlot(A&&... args) : value(std::forward<A>(args)...) {}
};
[[noreturn]] void lease_conflict(std::string_view operation, std::string_view type_name);
}  // namespace detail

template <class T>
class Context;

// A value owned by the framework. Every read or update leases it to one closure; a second lease
// while the first runs ends the program.
template <class T>
class Entity {
 public:
  Entity() = default;

  template <class F>
  decltype(auto) update(App& app, F&& fn) const;
  template <class F>
  decltype(auto) read(F&& fn) const {
    auto& s = *slot_;
    if (s.leased) detail::lease_conflict("read", s.type_name);
    s.leased = true;
    struct Release {
      detail::EntitySlotBase* s;
      ~Release() { s->leased = false; }
    } release{&s};
    return std::forward<F>(fn)(static_cast<const T&>(s.value));
  }
  std::uint64_t id() const noexcept { return slot_->id; }
  bool valid() const noexcept { return slot_ != nullptr; }
  // Drops the value; weak handles then report it gone.
  void release() {
    if (slot_) slot_->alive = false;
    slot_.reset();
  }

 private:
  friend class App;
  template <class U>
  friend class WeakEntity;
  std::shared_ptr<detail::EntitySlot<T>> slot_;
};

// Error of an update through a weak handle whose entity no longer exists.
struct EntityGone {};

template <class T>
class WeakEntity {
 public:
  WeakEntity() = default;
  explicit WeakEntity(const Entity<T>& e) : slot_(e.slot_) {}
  template <class F>
  auto update(App& app, F&& fn) const -> std::expected<std::invoke_result_t<F, T&, Context<T>&>, EntityGone>;

 private:
  std::weak_ptr<detail::EntitySlot<T>> slot_;
};

// What an update closure gets besides the value: the app and the entity's id.
template <class T>
class Context {
 public:
  Context(App& app, std::uint64_t id) : app_(&app), id_(id) {}
  App& app() const noexcept { return *app_; }
  std::uint64_t entity_id() const noexcept { return id_; }
  // Marks the leased entity changed.
  void notify();

 private:
  App* app_;
  std::uint64_t id_;
};

class Window;

// A window in the app's table, addressed by handle.
class WindowHandle {
 public:
  WindowHandle() = default;
  explicit WindowHandle(std::uint64_t id) : id_(id) {}
  std::uint64_t id() const noexcept { return id_; }
  // Runs the closure with the window; "window not found" when it is closed. A window marked
  // removed inside the closure is closed when the update ends.
  template <class F>
  auto update(App& app, F&& fn) const -> std::expected<std::invoke_result_t<F, Window&>, std::string>;

 private:
  std::uint64_t id_ = 0;
};

class Window {
 public:
  explicit Window(std::string title) : title_(std::move(title)) {}
  const std::string& title() const noexcept { return title_; }
  void mark_removed() noexcept { removed_ = true; }
  bool removed() const noexcept { return removed_; }
  void on_close(std::function<void()> observer) { close_observers_.push_back(std::move(observer)); }

 private:
  friend class App;
  std::string title_;
  bool removed_ = false;
  std::vector<std::function<void()>> close_observers_;
};

class App {
 public:
  template <class T, class... A>
  Entity<T> new_entity(std::string type_name, A&&... args) {
    Entity<T> e;
    e.slot_ = std::make_shared<detail::EntitySlot<T>>(std::forward<A>(args)...);
    e.slot_->id = next_entity_id_++;
    e.slot_->type_name = std::move(type_name);
    return e;
  }

  ManualExecutor& executor() noexcept { return executor_; }
  ChangeLog& changes() noexcept { return changes_; }

  // Marks an entity changed so that its views render again.
  template <class T>
  void notify_entity(const Entity<T>& e) {
    changes_.mark(e.id());
  }
  void notify_entity_id(std::uint64_t id) { changes_.mark(id); }

  // Queues a callback that runs after the outermost update has ended.
  void push_effect(std::function<void(App&)> effect) { effects_.push_back(std::move(effect)); }
  std::size_t pending_effects() const noexcept { return effects_.size(); }

  WindowHandle open_window(std::string title);
  bool window_open(WindowHandle h) const { return windows_.contains(h.id()); }
  std::size_t window_count() const noexcept { return windows_.size(); }

  // Bookkeeping of nested updates; effects flush when the outermost ends.
  void begin_update() noexcept { ++update_depth_; }
  void end_update();

 private:
  template <class T>
  friend class Entity;
  friend class WindowHandle;
  Window* find_window(std::uint64_t id);
  void finish_window_update(std::uint64_t id);

  ManualExecutor executor_;
  ChangeLog changes_;
  std::vector<std::function<void(App&)>> effects_;
  std::map<std::uint64_t, std::unique_ptr<Window>> windows_;
  std::uint64_t next_entity_id_ = 1;
  std::uint64_t next_window_id_ = 1;
  int update_depth_ = 0;
};

// Marks the entity changed (the context's own entity).
template <class T>
void notify(Context<T>& cx) {
  cx.notify();
}
template <class T, class U>
void notify(Context<T>& cx, const Entity<U>& entity) {
  cx.app().notify_entity(entity);
}

// ---- template definitions ----

template <class T>
void Context<T>::notify() {
  app_->notify_entity_id(id_);
}

namespace detail {
template <class T, class F>
decltype(auto) lease_update(App& app, EntitySlot<T>& s, F&& fn) {
  if (s.leased) lease_conflict("update", s.type_name);
  s.leased = true;
  app.begin_update();
  struct Release {
    App* app;
    EntitySlotBase* s;
    ~Release() {
      s->leased = false;
      app->end_update();
    }
  } release{&app, &s};
  Context<T> cx(app, s.id);
  return std::forward<F>(fn)(s.value, cx);
}
}  // namespace detail

template <class T>
template <class F>
decltype(auto) Entity<T>::update(App& app, F&& fn) const {
  return detail::lease_update(app, *slot_, std::forward<F>(fn));
}

template <class T>
template <class F>
auto WeakEntity<T>::update(App& app, F&& fn) const -> std::expected<std::invoke_result_t<F, T&, Context<T>&>, EntityGone> {
  auto slot = slot_.lock();
  if (!slot || !slot->alive) return std::unexpected(EntityGone{});
  if constexpr (std::is_void_v<std::invoke_result_t<F, T&, Context<T>&>>) {
    detail::lease_update(app, *slot, std::forward<F>(fn));
    return {};
  } else {
    return detail::lease_update(app, *slot, std::forward<F>(fn));
  }
}

template <class F>
auto WindowHandle::update(App& app, F&& fn) const -> std::expected<std::invoke_result_t<F, Window&>, std::string> {
  Window* w = app.find_window(id_);
  if (!w) return std::unexpected(std::string("window not found"));
  app.begin_update();
  struct Finish {
    App* app;
    std::uint64_t id;
    ~Finish() {
      app->finish_window_update(id);
      app->end_update();
    }
  } finish{&app, id_};
  if constexpr (std::is_void_v<std::invoke_result_t<F, Window&>>) {
    std::forward<F>(fn)(*w);
    return {};
  } else {
    return std::forward<F>(fn)(*w);
  }
}

}  // namespace trevak
