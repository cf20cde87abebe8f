#include "components/timeline/midi_import/midi_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "common/logger.h"
#include "common/numbers.h"
#include "common/text.h"
#include "components/timeline/state/timeline_ids.h"

namespace tovel_ui {

namespace {

constexpr float kMinNoteLength = 0.03125f;
constexpr double kPointMergeDistance = 0.001;

std::unexpected<MidiFileError> fail(MidiFileErrorKind kind, std::uint16_t format = 0) {
  return std::unexpected(MidiFileError{kind, format});
}

std::uint32_t read_u32(const std::uint8_t* p) noexcept {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}
std::uint16_t read_u16(const std::uint8_t* p) noexcept {
  return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

float tick_beats(std::uint64_t tick, std::uint32_t ticks_per_quarter) noexcept {
  return static_cast<float>(tick) / static_cast<float>(ticks_per_quarter);
}

// Reads bytes of one track chunk.
struct Cursor {
  const std::uint8_t* p;
  const std::uint8_t* end;
  std::size_t left() const noexcept { return static_cast<std::size_t>(end - p); }
};

// A variable-length quantity of at most 4 bytes.
std::expected<std::uint32_t, MidiFileError> read_vlq(Cursor& c) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    if (c.p == c.end) return fail(MidiFileErrorKind::Truncated);
    const std::uint8_t b = *c.p++;
    v = (v << 7) | (b & 0x7Fu);
    if ((b & 0x80u) == 0) return v;
  }
  return fail(MidiFileErrorKind::InvalidHeader);
}

std::string decoded_text(std::span<const std::uint8_t> data) {
  std::string repaired = hb::repair_utf8(
      std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
  return std::string(hb::trim_unicode_ws(repaired));
}

float clamp_unit(float v) noexcept {
  if (std::isnan(v)) return 0.0f;
  return std::clamp(v, 0.0f, 1.0f);
}

ControllerLane* find_lane(std::vector<ControllerLane>& lanes, std::uint8_t kind, std::uint8_t number) noexcept {
  for (auto& lane : lanes) {
    if (lane.kind != kind) continue;
    if (kind != kControllerLaneControlChange || lane.controller == number) return &lane;
  }
  return nullptr;
}

void append_clip_lanes(MidiImportClip& clip, std::vector<ControllerLane>&& lanes) {
  clip.controller_lanes = std::move(lanes);
}

}  // namespace

std::string MidiFileError::text() const {
  switch (kind) {
    case MidiFileErrorKind::Truncated: return fmt::format("truncated MIDI {}", "chunk");
    case MidiFileErrorKind::InvalidHeader: return "invalid MIDI header";
    case MidiFileErrorKind::SmpteTiming: return "Le timing MIDI SMPTE n'est pas encore pris en charge";
    case MidiFileErrorKind::UnsupportedFormat: return fmt::format("unsupported MIDI format {}", format);
  }
  return "invalid MIDI header";
}

void add_controller_point(std::vector<ControllerLane>& lanes, std::uint8_t kind, std::uint8_t number, float position,
                          float value) {
  const float stored_value = clamp_unit(value);
  const float stored_position = std::fmax(position, 0.0f);
  ControllerLane* lane = find_lane(lanes, kind, number);
  if (lane == nullptr) {
    ControllerLane fresh;
    fresh.height = 80.0f;
    fresh.kind = kind;
    fresh.controller = kind == kControllerLaneControlChange ? number : 0;
    fresh.visible = true;
    fresh.second_flag = false;
    fresh.points.push_back(ControllerPoint{next_controller_point_id(), stored_position, stored_value});
    lanes.push_back(std::move(fresh));
    return;
  }
  auto& points = lane->points;
  // Points are sorted by position: the first one closer than the merge distance is the first
  // point past position - distance.
  const double pos = position;
  auto near = std::partition_point(points.begin(), points.end(), [&](const ControllerPoint& p) {
    return static_cast<double>(p.beat) <= pos - kPointMergeDistance;
  });
  for (auto it = near; it != points.end() && static_cast<double>(it->beat) < pos + kPointMergeDistance; ++it) {
    if (std::fabs(static_cast<double>(it->beat) - pos) < kPointMergeDistance) {
      it->value = stored_value;
      return;
    }
  }
  const ControllerPoint point{next_controller_point_id(), stored_position, stored_value};
  if (points.empty() || hb::total_order_compare(points.back().beat, stored_position) <= 0) {
    points.push_back(point);
  } else {
    auto at = std::upper_bound(points.begin(), points.end(), stored_position,
                               [](float v, const ControllerPoint& p) { return hb::total_order_less(v, p.beat); });
    points.insert(at, point);
  }
}

void merge_controller_lanes(std::vector<ControllerLane>& lanes, const std::vector<ControllerLane>& other) {
  for (const auto& lane : other) {
    for (const auto& point : lane.points) add_controller_point(lanes, lane.kind, lane.controller, point.beat, point.value);
  }
}

std::expected<void, MidiFileError> parse_midi_track_events(std::span<const std::uint8_t> track,
                                                           std::uint32_t ticks_per_quarter, MidiTrackWork& work) {
  Cursor c{track.data(), track.data() + track.size()};
  const std::uint32_t tpq = std::max<std::uint32_t>(ticks_per_quarter, 1);
  while (c.left() > 0) {
    auto delta = read_vlq(c);
    if (!delta) return std::unexpected(delta.error());
    work.tick = *delta > std::numeric_limits<std::uint64_t>::max() - work.tick ? std::numeric_limits<std::uint64_t>::max()
                                                                              : work.tick + *delta;
    work.end_tick = std::max(work.end_tick, work.tick);
    if (c.left() == 0) return fail(MidiFileErrorKind::Truncated);
    const float beat = tick_beats(work.tick, tpq);

    std::uint8_t status = 0;
    if (*c.p & 0x80u) {
      status = *c.p++;
      if (status >= 0x80 && status <= 0xEF) work.running_status = status;
    } else {
      if (!work.running_status) return fail(MidiFileErrorKind::InvalidHeader);
      status = *work.running_status;
    }

    if (status <= 0xEF) {
      const std::uint8_t channel = status & 0x0Fu;
      const std::uint8_t type = status & 0xF0u;
      const std::size_t data_len = (type == 0xC0 || type == 0xD0) ? 1 : 2;
      if (c.left() < data_len) return fail(MidiFileErrorKind::Truncated);
      const std::uint8_t d1 = c.p[0];
      const std::uint8_t d2 = data_len == 2 ? c.p[1] : 0;
      c.p += data_len;
      switch (type) {
        case 0x90:
          if (d2 > 0) {
            work.pending[channel * 128u + std::min<std::uint8_t>(d1, 127)].push_back({work.tick, d2});
            break;
          }
          [[fallthrough]];
        case 0x80: {
          auto& stack = work.pending[channel * 128u + std::min<std::uint8_t>(d1, 127)];
          if (stack.empty()) break;
          const auto on = stack.back();
          stack.pop_back();
          if (work.tick <= on.start_tick) break;
          MidiNote note;
          note.id = next_note_id();
          note.pitch = std::min<std::uint8_t>(d1, 127);
          note.velocity = std::clamp<std::uint8_t>(on.velocity, 1, 127);
          note.channel = channel;
          note.start_beat = std::fmax(tick_beats(on.start_tick, tpq), 0.0f);
          note.length_beats = std::fmax(tick_beats(work.tick - on.start_tick, tpq), kMinNoteLength);
          work.notes.push_back(std::move(note));
          break;
        }
        case 0xB0:
          add_controller_point(work.channel_lanes[channel], kControllerLaneControlChange, std::min<std::uint8_t>(d1, 127),
                               beat, static_cast<float>(std::min<std::uint8_t>(d2, 127)) / 127.0f);
          break;
        case 0xD0:
          add_controller_point(work.channel_lanes[channel], kControllerLaneChannelPressure, 0, beat,
                               static_cast<float>(d1) / 127.0f);
          break;
        case 0xE0:
          add_controller_point(work.channel_lanes[channel], kControllerLanePitchBend, 0, beat,
                               static_cast<float>(d2 * 128u + d1) / 16383.0f);
          break;
        default:  // 0xA0 key pressure, 0xC0 program change
          break;
      }
      continue;
    }

    if (status == 0xF0 || status == 0xF7) {
      work.running_status.reset();
      auto len = read_vlq(c);
      if (!len) return std::unexpected(len.error());
      if (c.left() < *len) return fail(MidiFileErrorKind::Truncated);
      SysExEvent ev;
      ev.data.assign(c.p, c.p + *len);
      ev.tick = work.tick;
      ev.beat = beat;
      ev.kind = status == 0xF7 ? 1 : 0;
      c.p += *len;
      work.sysex_messages.push_back(std::move(ev));
      continue;
    }

    if (status == 0xFF) {
      work.running_status.reset();
      if (c.left() == 0) return fail(MidiFileErrorKind::Truncated);
      const std::uint8_t meta = *c.p++;
      auto len = read_vlq(c);
      if (!len) return std::unexpected(len.error());
      if (c.left() < *len) return fail(MidiFileErrorKind::Truncated);
      std::span<const std::uint8_t> data(c.p, *len);
      c.p += *len;
      if (meta == 0x03) {
        std::string name = decoded_text(data);
        if (!name.empty()) work.name = std::move(name);
      } else if (meta == 0x06) {
        work.markers.push_back(MidiFileMarker{decoded_text(data), work.tick, beat});
      } else if (meta == 0x2F) {
        return {};
      }
      continue;
    }

    return fail(MidiFileErrorKind::InvalidHeader);
  }
  return {};
}

void finish_midi_import_clip(MidiImportClip& clip, float track_end_beats) {
  // Sorted by key, then moved once: notes are large to move around.
  struct NoteKey {
    float start;
    std::uint8_t pitch;
    std::uint64_t id;
    std::size_t index;
  };
  std::vector<NoteKey> keys;
  keys.reserve(clip.notes.size());
  for (std::size_t i = 0; i < clip.notes.size(); ++i) {
    keys.push_back({clip.notes[i].start_beat, clip.notes[i].pitch, clip.notes[i].id, i});
  }
  std::stable_sort(keys.begin(), keys.end(), [](const NoteKey& a, const NoteKey& b) {
    if (int c = hb::total_order_compare(a.start, b.start); c != 0) return c < 0;
    if (a.pitch != b.pitch) return a.pitch < b.pitch;
    return a.id < b.id;
  });
  bool in_order = true;
  for (std::size_t i = 0; i < keys.size() && in_order; ++i) in_order = keys[i].index == i;
  if (!in_order) {
    std::vector<MidiNote> sorted;
    sorted.reserve(clip.notes.size());
    for (const auto& k : keys) sorted.push_back(std::move(clip.notes[k.index]));
    clip.notes = std::move(sorted);
  }
  std::erase_if(clip.controller_lanes, [](const ControllerLane& l) { return l.points.empty(); });
  std::stable_sort(clip.controller_lanes.begin(), clip.controller_lanes.end(),
                   [](const ControllerLane& a, const ControllerLane& b) {
                     if (a.kind != b.kind) return a.kind < b.kind;
                     if (a.kind == kControllerLaneControlChange) return a.controller < b.controller;
                     return false;
                   });
  float length = track_end_beats;
  for (const auto& n : clip.notes) length = std::fmax(length, n.start_beat + n.length_beats);
  for (const auto& lane : clip.controller_lanes) {
    for (const auto& p : lane.points) length = std::fmax(length, p.beat);
  }
  clip.length = std::fmax(length, 0.0f);
}

std::vector<MidiImportClip> split_track_by_channel(MidiTrackWork& work, float track_end_beats) {
  std::array<bool, 16> used{};
  for (const auto& n : work.notes) used[n.channel & 0x0Fu] = true;
  std::vector<std::uint8_t> channels;
  for (std::uint8_t ch = 0; ch < 16; ++ch) {
    if (used[ch]) channels.push_back(ch);
  }

  std::vector<MidiImportClip> out;
  if (channels.size() >= 2) {
    for (std::size_t i = 0; i < channels.size(); ++i) {
      const std::uint8_t ch = channels[i];
      MidiImportClip clip;
      for (const auto& n : work.notes) {
        if (n.channel == ch) clip.notes.push_back(n);
      }
      append_clip_lanes(clip, std::move(work.channel_lanes[ch]));
      if (i == 0) {
        clip.sysex_messages = std::move(work.sysex_messages);
        clip.markers = std::move(work.markers);
      }
      if (work.name) clip.name = fmt::format("{} Ch {}", *work.name, ch + 1);
      clip.has_channel = true;
      clip.channel = ch;
      out.push_back(std::move(clip));
    }
  } else {
    MidiImportClip clip;
    clip.notes = std::move(work.notes);
    if (channels.size() == 1) {
      append_clip_lanes(clip, std::move(work.channel_lanes[channels[0]]));
      clip.has_channel = true;
      clip.channel = channels[0];
    } else {
      for (const auto& lanes : work.channel_lanes) merge_controller_lanes(clip.controller_lanes, lanes);
    }
    clip.sysex_messages = std::move(work.sysex_messages);
    clip.markers = std::move(work.markers);
    clip.name = work.name;
    out.push_back(std::move(clip));
  }
  for (auto& clip : out) finish_midi_import_clip(clip, track_end_beats);
  return out;
}

std::expected<std::vector<MidiImportClip>, MidiFileError> parse_midi_bytes(std::span<const std::uint8_t> bytes) {
  const std::size_t size = bytes.size();
  const std::uint8_t* d = bytes.data();
  if (size < 4) return fail(MidiFileErrorKind::Truncated);
  if (std::memcmp(d, "MThd", 4) != 0) return fail(MidiFileErrorKind::InvalidHeader);
  if (size < 8) return fail(MidiFileErrorKind::Truncated);
  const std::uint32_t header_len = read_u32(d + 4);
  if (header_len < 6) return fail(MidiFileErrorKind::InvalidHeader);
  if (size < 14) return fail(MidiFileErrorKind::Truncated);
  const std::uint16_t format = read_u16(d + 8);
  const std::uint16_t track_count = read_u16(d + 10);
  const std::uint16_t division = read_u16(d + 12);
  if (format > 1) return fail(MidiFileErrorKind::UnsupportedFormat, format);
  if (division & 0x8000u) return fail(MidiFileErrorKind::SmpteTiming);
  if (static_cast<std::uint64_t>(header_len) - 6 > size - 14) return fail(MidiFileErrorKind::Truncated);
  std::size_t pos = 8 + static_cast<std::size_t>(header_len);
  const std::uint32_t tpq = std::max<std::uint32_t>(division, 1);

  std::vector<MidiImportClip> clips;
  if (track_count == 0) return clips;
  auto work = std::make_unique<MidiTrackWork>();
  std::uint32_t tracks_read = 0;
  while (tracks_read < track_count) {
    if (size - pos < 8) break;
    const std::uint8_t* chunk = d + pos;
    const std::uint32_t len = read_u32(chunk + 4);
    if (len > size - pos - 8) return fail(MidiFileErrorKind::Truncated);
    pos += 8;
    std::span<const std::uint8_t> body(d + pos, len);
    pos += len;
    // Chunks of other types are skipped and do not count as tracks.
    if (std::memcmp(chunk, "MTrk", 4) != 0) continue;
    ++tracks_read;
    if (auto r = parse_midi_track_events(body, tpq, *work); !r) return std::unexpected(r.error());
    const float end_beats = tick_beats(work->end_tick, tpq);
    for (auto& clip : split_track_by_channel(*work, end_beats)) clips.push_back(std::move(clip));
    // Fresh working state for the next track (the pending stacks keep their capacity).
    for (auto& stack : work->pending) stack.clear();
    for (auto& lanes : work->channel_lanes) lanes.clear();
    work->notes.clear();
    work->sysex_messages.clear();
    work->markers.clear();
    work->name.reset();
    work->running_status.reset();
    work->tick = 0;
    work->end_tick = 0;
  }
  return clips;
}

std::optional<std::vector<MidiImportClip>> parse_midi_file(const std::filesystem::path& path) {
  const std::string path_text = hb::path_to_text(path);
  std::vector<std::uint8_t> bytes;
  std::error_code ec;
  {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
      ec = std::error_code(errno, std::generic_category());
    } else {
      std::uint8_t buf[65536];
      for (;;) {
        const std::size_t n = std::fread(buf, 1, sizeof buf, f);
        bytes.insert(bytes.end(), buf, buf + n);
        if (n < sizeof buf) {
          if (std::ferror(f)) ec = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
          break;
        }
      }
      std::fclose(f);
    }
  }
  if (ec) {
    hb::write_stderr(fmt::format("[MidiImport] read failed path={} err={}\n", path_text, ec.message()));
    return std::nullopt;
  }
  auto parsed = parse_midi_bytes(bytes);
  if (!parsed) {
    hb::write_stderr(fmt::format("[MidiImport] parse failed path={} err={}\n", path_text, parsed.error().text()));
    return std::nullopt;
  }
  return std::move(*parsed);
}

MidiImportSummary summarize_midi_import(const std::vector<MidiImportClip>& clips) {
  MidiImportSummary s;
  s.track_count = clips.size();
  for (const auto& c : clips) {
    s.note_count += c.notes.size();
    s.marker_count += c.markers.size();
    s.controller_lane_count += c.controller_lanes.size();
    for (const auto& l : c.controller_lanes) s.controller_point_count += l.points.size();
    s.sysex_count += c.sysex_messages.size();
  }
  return s;
}

}  // namespace tovel_ui
