#pragma once
// A jam worker stand-in: records every request in order and can be closed, after which sends fail
// with "the jam worker has stopped".
#include <cstddef>
#include <mutex>
#include <vector>

#include "jam/jam_controller.h"

namespace tovel_ui::testing {

class FakeJamWorker : public JamWorkerSender {
 public:
  hb::Result<void, JamError> send(JamWorkerCommand command) override;

  // Closes the worker's channel; later sends fail and are not recorded.
  void close();
  bool closed() const;

  // Every request accepted so far, in order.
  std::vector<JamWorkerCommand> requests() const;
  std::vector<JamUnsubscribe> unsubscribes() const;
  std::vector<JamSubscribe> subscribes() const;
  std::vector<JamUnpublish> unpublishes() const;
  std::vector<JamPublish> publishes() const;
  // Sends refused because the worker was closed.
  std::size_t refused_count() const;
  void clear();

 private:
  template <class T>
  std::vector<T> of_kind() const;

  mutable std::mutex mutex_;
  std::vector<JamWorkerCommand> requests_;
  bool closed_ = false;
  std::size_t refused_ = 0;
};

// Installs `worker` and `engine` in the process's jam controller as a running worker, with the
// other jam state reset (no keys requested, no sources sent, empty send map). Passing no worker
// leaves the worker state NoEngine / None according to the engine.
void install_jam_state_for_testing(std::shared_ptr<JamWorkerSender> worker,
                                   std::shared_ptr<tovel_engine::EngineHandle> engine);

}  // namespace tovel_ui::testing
