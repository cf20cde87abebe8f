#include "components/timeline/state/timeline_ids.h"

#include <charconv>
#include <cstring>

namespace tovel_ui {

hb::IdCounter& tempo_point_id_counter() noexcept {
  static hb::IdCounter counter{1};
  return counter;
}
hb::IdCounter& time_signature_id_counter() noexcept {
  static hb::IdCounter counter{1};
  return counter;
}
hb::IdCounter& marker_id_counter() noexcept {
  static hb::IdCounter counter{1};
  return counter;
}
hb::IdCounter& region_id_counter() noexcept {
  static hb::IdCounter counter{1};
  return counter;
}
hb::IdCounter& song_text_id_counter() noexcept {
  static hb::IdCounter counter{1};
  return counter;
}
hb::IdCounter& audio_connection_id_counter() noexcept {
  static hb::IdCounter counter{0};
  return counter;
}
hb::IdCounter& note_id_counter() noexcept {
  static hb::IdCounter counter{1};
  return counter;
}
hb::IdCounter& pitch_point_id_counter() noexcept {
  static hb::IdCounter counter{1};
  return counter;
}
hb::IdCounter& controller_point_id_counter() noexcept {
  static hb::IdCounter counter{1};
  return counter;
}
hb::IdCounter& articulation_point_id_counter() noexcept {
  static hb::IdCounter counter{1};
  return counter;
}
hb::IdCounter& automation_point_id_counter() noexcept {
  static hb::IdCounter counter{1};
  return counter;
}

std::string make_tempo_point_id(hb::Clock& clock) { return hb::make_time_id("tempo-", tempo_point_id_counter(), clock); }
std::string make_time_signature_id(hb::Clock& clock) {
  return hb::make_time_id("ts-", time_signature_id_counter(), clock);
}
std::string make_marker_id(hb::Clock& clock) { return hb::make_time_id("marker-", marker_id_counter(), clock); }
std::string make_region_id(hb::Clock& clock) { return hb::make_time_id("region-", region_id_counter(), clock); }
std::string make_song_text_id(hb::Clock& clock) {
  return hb::make_time_id("song-text-", song_text_id_counter(), clock);
}
std::string make_audio_connection_id(hb::Clock& clock) {
  return hb::make_connection_id(audio_connection_id_counter(), clock);
}

std::optional<std::uint32_t> numbered_id_suffix(std::string_view id, std::string_view prefix) noexcept {
  if (!id.starts_with(prefix)) return std::nullopt;
  std::string_view rest = id.substr(prefix.size());
  if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
  if (rest.empty()) return std::nullopt;
  std::uint32_t value = 0;
  auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value, 10);
  if (ec != std::errc{} || ptr != rest.data() + rest.size()) return std::nullopt;
  return value;
}

namespace {

std::string numbered_after_highest(std::string_view prefix, std::optional<std::uint64_t> highest) {
  std::uint64_t next = highest ? *highest + 1 : 1;
  return std::string(prefix) + std::to_string(next);
}

}  // namespace

std::string next_track_id(const std::vector<TrackState>& tracks) {
  std::optional<std::uint64_t> highest;
  for (const auto& t : tracks) {
    if (auto n = numbered_id_suffix(t.id, "track-")) {
      if (!highest || *n > *highest) highest = *n;
    }
  }
  return numbered_after_highest("track-", highest);
}

std::string next_clip_id(const std::vector<TrackState>& tracks) {
  std::optional<std::uint64_t> highest;
  for (const auto& t : tracks) {
    for (const auto& c : t.clips) {
      if (auto n = numbered_id_suffix(c.id, "clip-")) {
        if (!highest || *n > *highest) highest = *n;
      }
    }
  }
  return numbered_after_highest("clip-", highest);
}

std::string next_send_id(const TrackState& track) {
  const std::string base = "send-" + track.id + "-";
  for (std::uint64_t n = track.sends.size() + 1;; ++n) {
    std::string id = base + std::to_string(n);
    bool used = false;
    for (const auto& send : track.sends) {
      if (send.id == id) {
        used = true;
        break;
      }
    }
    if (!used) return id;
  }
}

std::string next_insert_id(const std::vector<InsertSlot>& chain, std::string_view owner_id) {
  const std::string base = "insert-" + std::string(owner_id) + "-";
  for (std::uint64_t n = chain.size() + 1;; ++n) {
    std::string id = base + std::to_string(n);
    bool used = false;
    for (const auto& slot : chain) {
      if (slot.id == id) {
        used = true;
        break;
      }
    }
    if (!used) return id;
  }
}

std::string next_take_id(const TrackState& track) {
  const std::string base = track.id + "-take-";
  for (std::uint64_t n = track.takes.size() + 1;; ++n) {
    std::string id = base + std::to_string(n);
    bool used = false;
    for (const auto& take : track.takes) {
      if (take.id == id) {
        used = true;
        break;
      }
    }
    if (!used) return id;
  }
}

}  // namespace tovel_ui
