#include "audio_routing_compile/routable_track_sources.h"

#include <mutex>
#include <shared_mutex>
#include <utility>

namespace tovel_ui {
namespace {

struct Store {
  std::shared_mutex lock;
  std::vector<RoutableTrackSource> sources;
  unsigned long long revision = 0;
};

Store& store() {
  static Store* s = new Store();  // never destroyed: readable until the process ends
  return *s;
}

}  // namespace

std::vector<RoutableTrackSource> routable_track_sources_snapshot() {
  Store& s = store();
  std::shared_lock guard(s.lock);
  return s.sources;
}

bool store_routable_track_sources(std::vector<RoutableTrackSource> sources) {
  Store& s = store();
  std::vector<RoutableTrackSource> old;
  {
    std::unique_lock guard(s.lock);
    if (s.sources == sources) return false;
    old = std::exchange(s.sources, std::move(sources));
    ++s.revision;
  }
  return true;  // the previous list is freed outside the lock
}

unsigned long long routable_track_sources_revision() {
  Store& s = store();
  std::shared_lock guard(s.lock);
  return s.revision;
}

}  // namespace tovel_ui
