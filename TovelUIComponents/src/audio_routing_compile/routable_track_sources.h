#pragma once
// The process-wide list of tracks usable as routing sources, behind a read-write lock.
// Written by the routing compile, read when the track output ports are listed.
#include <string>
#include <vector>

namespace tovel_ui {

struct RoutableTrackSource {
  std::string track_id;
  std::string track_name;

  bool operator==(const RoutableTrackSource&) const = default;
};

// A copy of the stored list, taken under the read lock (empty before the first store).
std::vector<RoutableTrackSource> routable_track_sources_snapshot();

// Under the write lock: replaces the stored list unless it already equals `sources` pair by pair.
// Returns true when the list was replaced.
bool store_routable_track_sources(std::vector<RoutableTrackSource> sources);

// How many times the stored list has been replaced (lets callers see an untouched list).
unsigned long long routable_track_sources_revision();

}  // namespace tovel_ui
