#include "components/timeline/state/time_signature.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>

#include "common/numbers.h"
#include "common/text.h"
#include "components/timeline/state/timeline_state.h"

namespace tovel_ui {
namespace {

constexpr double kSignatureBeatTolerance = 0.000001;

std::string_view trimmed(std::string_view text) noexcept {
  return hb::is_valid_utf8(text) ? hb::trim_unicode_ws(text) : hb::trim_ascii_ws(text);
}

}  // namespace

TimeSignaturePoint time_signature_at_beat(const std::vector<TimeSignaturePoint>& points, double beat) {
  if (points.empty()) return TimeSignaturePoint{kImplicitTimeSignatureId, {4}, 0.0, 4, 4};
  const double x = std::max(beat, 0.0);
  std::size_t found = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (!(x + kSignatureBeatTolerance >= points[i].beat)) break;
    found = i;
  }
  return points[found];
}

void sort_tempo_points_by_beat(std::vector<TempoPoint>& points) {
  // NaN beats split the list into runs that are sorted on their own.
  auto run_start = points.begin();
  while (run_start != points.end()) {
    const auto run_end =
        std::find_if(run_start, points.end(), [](const TempoPoint& p) { return std::isnan(p.beat); });
    std::stable_sort(run_start, run_end, [](const TempoPoint& a, const TempoPoint& b) { return a.beat < b.beat; });
    run_start = run_end == points.end() ? run_end : run_end + 1;
  }
}

std::string_view song_text_event_text(const SongTextEvent& event) noexcept {
  if (const auto* chord = std::get_if<song_text_kind::Chord>(&event.kind)) return chord->text;
  if (const auto* lyric = std::get_if<song_text_kind::Lyric>(&event.kind)) return lyric->text;
  if (const auto* section = std::get_if<song_text_kind::Section>(&event.kind)) return section->name;
  return {};
}

int song_text_kind_rank(const SongTextEvent& event) noexcept {
  if (std::holds_alternative<song_text_kind::Section>(event.kind)) return 0;
  if (std::holds_alternative<song_text_kind::Chord>(event.kind)) return 1;
  return 2;
}

void sort_song_text_events(std::vector<SongTextEvent>& events) {
  std::stable_sort(events.begin(), events.end(), [](const SongTextEvent& a, const SongTextEvent& b) {
    const int by_beat = hb::total_order_compare(a.beat, b.beat);
    if (by_beat != 0) return by_beat < 0;
    const int ra = song_text_kind_rank(a);
    const int rb = song_text_kind_rank(b);
    if (ra != rb) return ra < rb;
    return a.id < b.id;
  });
}

void install_song_text_events(TimelineState& state, std::vector<SongTextEvent> events) {
  std::erase_if(events, [](const SongTextEvent& e) {
    return !std::isfinite(e.beat) || e.beat < 0.0 || trimmed(song_text_event_text(e)).empty();
  });

  std::set<std::string> seen;
  for (SongTextEvent& e : events) {
    if (seen.insert(e.id).second) continue;
    for (std::uint64_t n = 2;; ++n) {
      std::string candidate = e.id + ":duplicate-" + std::to_string(n);
      if (seen.insert(candidate).second) {
        e.id = std::move(candidate);
        break;
      }
    }
  }

  sort_song_text_events(events);

  state.song_text = std::move(events);
  state.song_text_chord_indices.clear();
  state.song_text_lyric_indices.clear();
  state.song_text_section_indices.clear();
  for (std::size_t i = 0; i < state.song_text.size(); ++i) {
    const SongTextKind& kind = state.song_text[i].kind;
    if (std::holds_alternative<song_text_kind::Chord>(kind)) {
      state.song_text_chord_indices.push_back(i);
    } else if (std::holds_alternative<song_text_kind::Lyric>(kind)) {
      state.song_text_lyric_indices.push_back(i);
    } else {
      state.song_text_section_indices.push_back(i);
    }
  }
  ++state.song_text_revision;

  std::set<std::string_view> ids;
  for (const SongTextEvent& e : state.song_text) ids.insert(e.id);
  std::erase_if(state.selected_song_text_ids, [&](const std::string& id) { return !ids.contains(id); });
}

}  // namespace tovel_ui
