#include "jam_fake_worker.h"

#include <utility>

namespace tovel_ui::testing {

hb::Result<void, JamError> FakeJamWorker::send(JamWorkerCommand command) {
  std::lock_guard lock(mutex_);
  if (closed_) {
    ++refused_;
    return std::unexpected(JamError{std::string(kJamWorkerStoppedText)});
  }
  requests_.push_back(std::move(command));
  return {};
}

void FakeJamWorker::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
}

bool FakeJamWorker::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

std::vector<JamWorkerCommand> FakeJamWorker::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

template <class T>
std::vector<T> FakeJamWorker::of_kind() const {
  std::lock_guard lock(mutex_);
  std::vector<T> out;
  for (const JamWorkerCommand& c : requests_) {
    if (const T* v = std::get_if<T>(&c)) out.push_back(*v);
  }
  return out;
}

std::vector<JamUnsubscribe> FakeJamWorker::unsubscribes() const { return of_kind<JamUnsubscribe>(); }
std::vector<JamSubscribe> FakeJamWorker::subscribes() const { return of_kind<JamSubscribe>(); }
std::vector<JamUnpublish> FakeJamWorker::unpublishes() const { return of_kind<JamUnpublish>(); }
std::vector<JamPublish> FakeJamWorker::publishes() const { return of_kind<JamPublish>(); }

std::size_t FakeJamWorker::refused_count() const {
  std::lock_guard lock(mutex_);
  return refused_;
}

void FakeJamWorker::clear() {
  std::lock_guard lock(mutex_);
  requests_.clear();
  refused_ = 0;
}

void install_jam_state_for_testing(std::shared_ptr<JamWorkerSender> worker,
                                   std::shared_ptr<tovel_engine::EngineHandle> engine) {
  jam_controller().with_state([&](JamState& state) {
    state = JamState{};
    state.engine = std::move(engine);
    state.worker = std::move(worker);
    if (state.worker) {
      state.worker_state = JamWorkerState::Running;
    } else {
      state.worker_state = state.engine ? JamWorkerState::NoEngine : JamWorkerState::None;
    }
  });
}

}  // namespace tovel_ui::testing
