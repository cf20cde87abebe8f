#include "project/import/xml_track_archive.h"

#include <fcntl.h>
#include <locale.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cwctype>
#include <map>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>
#include <pugixml.hpp>

#include "common/ids.h"
#include "common/logger.h"
#include "common/numbers.h"
#include "common/text.h"
#include "project/import/xml_session_events.h"
#include "theme/theme_colors.h"

namespace tovel_ui {

namespace fs = std::filesystem;

namespace {

// ---- File reading ----

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Reads up to `limit` bytes (all of them when `limit` is 0).
ProjectResult<std::string> read_bytes(const fs::path& path, std::size_t limit) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return std::unexpected(ProjectFileError::io(std::error_code(errno, std::generic_category())));
  std::string out;
  char buffer[65536];
  while (limit == 0 || out.size() < limit) {
    std::size_t want = sizeof buffer;
    if (limit != 0) want = std::min(want, limit - out.size());
    const ssize_t n = ::read(fd.get(), buffer, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(ProjectFileError::io(std::error_code(errno, std::generic_category())));
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

class DiskMediaFiles final : public XmlMediaFiles {
 public:
  bool exists(const fs::path& path) override {
    std::error_code ec;
    return fs::exists(path, ec);
  }

  std::vector<fs::path> list_files(const fs::path& folder, int depth) override {
    std::vector<fs::path> out;
    // Explicit stack of (folder, level); entries of each folder in name order.
    std::vector<std::pair<fs::path, int>> stack{{folder, 0}};
    while (!stack.empty()) {
      auto [dir, level] = std::move(stack.back());
      stack.pop_back();
      std::vector<fs::directory_entry> entries;
      std::error_code ec;
      for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
      std::sort(entries.begin(), entries.end(),
                [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
      std::vector<fs::path> subfolders;
      for (const auto& entry : entries) {
        std::error_code type_ec;
        if (entry.is_directory(type_ec)) {
          if (level < depth) subfolders.push_back(entry.path());
        } else if (!type_ec) {
          out.push_back(entry.path());
        }
      }
      for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it) stack.emplace_back(*it, level + 1);
    }
    return out;
  }
};

// Lower case of valid UTF-8 text, code point by code point (Unicode simple case mapping of the
// C.UTF-8 locale; ASCII only where that locale is missing).
std::string unicode_lower(std::string_view text) {
  static const locale_t utf8_locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  if (utf8_locale == locale_t{}) return hb::ascii_lower(text);
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const std::size_t n = hb::valid_utf8_sequence(text);
    if (n == 0) {  // not reached for valid text; kept byte for byte
      out.push_back(text.front());
      text.remove_prefix(1);
      continue;
    }
    const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(text[i])); };
    char32_t cp = n == 1 ? byte(0)
                  : n == 2 ? ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F)
                  : n == 3 ? ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F)
                           : ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
    text.remove_prefix(n);
    const auto lowered = static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), utf8_locale));
    if (lowered <= 0x10FFFF && (lowered < 0xD800 || lowered > 0xDFFF)) cp = lowered;
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

// ---- Archive lookups ----

std::optional<std::string_view> attribute(pugi::xml_node node, std::string_view name) {
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    if (std::string_view(a.name()) == name) return std::string_view(a.value());
  }
  return std::nullopt;
}

bool is_element(pugi::xml_node node, std::string_view name) {
  return node.type() == pugi::node_element && std::string_view(node.name()) == name;
}

bool has_child_element(pugi::xml_node node) {
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element) return true;
  }
  return false;
}

bool class_is(pugi::xml_node node, std::string_view class_name) {
  const auto c = attribute(node, "class");
  return c && *c == class_name;
}

// The first child element `element_name` whose name attribute is `name`.
pugi::xml_node named_child(pugi::xml_node node, std::string_view element_name, std::string_view name) {
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    if (!is_element(c, element_name)) continue;
    const auto n = attribute(c, "name");
    if (n && *n == name) return c;
  }
  return {};
}

pugi::xml_node member(pugi::xml_node node, std::string_view name) { return named_child(node, "member", name); }
pugi::xml_node list(pugi::xml_node node, std::string_view name) { return named_child(node, "list", name); }

std::string value_text(pugi::xml_node node, std::string_view name) {
  if (!node) return {};
  return std::string(xml_value_text(node, name).value_or(std::string_view{}));
}

std::optional<double> number(pugi::xml_node node, std::string_view name) {
  if (!node) return std::nullopt;
  return xml_number(node, name);
}

// A number that reads and is finite and not negative; 0 otherwise.
double non_negative(pugi::xml_node node, std::string_view name) {
  const auto v = number(node, name);
  if (!v || !std::isfinite(*v) || *v < 0.0) return 0.0;
  return *v;
}

class Archive {
 public:
  explicit Archive(const pugi::xml_document& document) {
    // Object definitions by ID, first one wins.
    for (pugi::xml_node n = document.first_child(); n; n = xml_next_in_document_order(n)) {
      if (!is_element(n, "obj")) continue;
      const auto id = attribute(n, "ID");
      if (!id) continue;
      if (!attribute(n, "class") && !has_child_element(n)) continue;
      definitions_.try_emplace(std::string(*id), n);
    }
  }

  // A reference (an obj element without child elements) continues at its definition.
  pugi::xml_node resolve(pugi::xml_node node) const {
    if (!is_element(node, "obj") || has_child_element(node)) return node;
    const auto id = attribute(node, "ID");
    if (!id) return node;
    const auto it = definitions_.find(std::string(*id));
    return it == definitions_.end() ? node : it->second;
  }

  pugi::xml_node child_object(pugi::xml_node node, std::string_view class_name) const {
    if (!node) return {};
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
      if (!is_element(c, "obj")) continue;
      const pugi::xml_node object = resolve(c);
      if (class_is(object, class_name)) return object;
    }
    return {};
  }

  // Depth-first below `node`, references followed, at most kXmlDescendantVisitCap elements.
  pugi::xml_node descendant_object(pugi::xml_node node, std::string_view class_name) const {
    if (!node) return {};
    std::vector<pugi::xml_node> stack;
    push_children(stack, node);
    std::size_t visited = 0;
    while (!stack.empty()) {
      const pugi::xml_node current = stack.back();
      stack.pop_back();
      if (++visited > kXmlDescendantVisitCap) return {};
      const pugi::xml_node object = resolve(current);
      if (is_element(object, "obj") && class_is(object, class_name)) return object;
      push_children(stack, object);
    }
    return {};
  }

 private:
  static void push_children(std::vector<pugi::xml_node>& stack, pugi::xml_node node) {
    const std::size_t first = stack.size();
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
      if (c.type() == pugi::node_element) stack.push_back(c);
    }
    std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(first), stack.end());
  }

  std::unordered_map<std::string, pugi::xml_node> definitions_;
};

// ---- Tempo map ----

struct TempoMapEntry {
  double beat = 0.0;
  double bpm = 120.0;
  double seconds = 0.0;
};

class TempoMap {
 public:
  explicit TempoMap(const std::vector<XmlTempoEvent>& points) {
    for (const auto& p : points) {
      TempoMapEntry e{p.beat, p.bpm, 0.0};
      if (!entries_.empty()) {
        const auto& prev = entries_.back();
        e.seconds = prev.seconds + (p.beat - prev.beat) * 60.0 / prev.bpm;
      }
      entries_.push_back(e);
    }
  }

  double beat_at_time(double t) const {
    const TempoMapEntry& e = last_where([&](const TempoMapEntry& x) { return x.seconds <= t; });
    return e.beat + (t - e.seconds) * e.bpm / 60.0;
  }

  double time_at_beat(double b) const {
    const TempoMapEntry& e = last_where([&](const TempoMapEntry& x) { return x.beat <= b; });
    return e.seconds + (b - e.beat) * 60.0 / e.bpm;
  }

 private:
  template <class Pred>
  const TempoMapEntry& last_where(Pred at_or_before) const {
    std::size_t index = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (at_or_before(entries_[i])) index = i;
    }
    return entries_[index];
  }

  std::vector<TempoMapEntry> entries_;  // never empty
};

std::vector<XmlTempoEvent> read_tempo_points(const pugi::xml_document& document) {
  auto cursor = XmlEventCursor::over(document, std::string(kXmlTempoEventClass));
  std::vector<XmlTempoEvent> events;
  while (auto e = next_xml_tempo_event(cursor)) events.push_back(*e);
  std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.beat < b.beat; });
  events.erase(std::unique(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.beat == b.beat; }),
               events.end());
  if (events.empty()) {
    events.push_back(XmlTempoEvent{0.0, 120.0});
  } else if (events.front().beat > 0.0) {
    events.insert(events.begin(), XmlTempoEvent{0.0, events.front().bpm});
  }
  return events;
}

std::vector<TimeSignaturePoint> read_time_signatures(const pugi::xml_document& document) {
  auto cursor = XmlEventCursor::over(document, std::string(kXmlTimeSignatureEventClass));
  std::vector<TimeSignaturePoint> points;
  while (auto p = next_xml_time_signature_event(cursor)) points.push_back(std::move(*p));
  std::stable_sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.beat < b.beat; });
  return points;
}

std::uint32_t read_sample_rate(const pugi::xml_document& document) {
  for (pugi::xml_node n = document.first_child(); n; n = xml_next_in_document_order(n)) {
    if (n.type() != pugi::node_element || !class_is(n, "PArrangeSetup")) continue;
    const auto rate = xml_number(n, "SampleRate");
    if (rate && *rate >= 8000.0 && *rate <= 768000.0) return static_cast<std::uint32_t>(*rate);
    break;
  }
  return 48000;
}

std::string palette_color(std::size_t track_number) {
  const auto palette = theme_track_palette();
  if (palette.empty()) return "#808080";
  const Rgba& c = palette[(track_number - 1) % palette.size()];
  return rgb_hex_text(c.r, c.g, c.b);
}

// ---- The import ----

struct Counts {
  std::size_t tracks = 0;
  std::size_t clips = 0;
  std::size_t missing = 0;
};

class Importer {
 public:
  Importer(const pugi::xml_document& document, const fs::path& archive_path, XmlMediaFiles& files,
           hb::TimeSaltIdGenerator& ids, ProjectDocument& out)
      : document_(document), archive_(document), files_(files), out_(out), ids_(ids) {
    media_folder_ = archive_path.parent_path();
    if (media_folder_.empty()) media_folder_ = ".";
  }

  void run(std::uint32_t sample_rate, const std::vector<XmlTempoEvent>& tempo) {
    sample_rate_ = sample_rate == 0 ? 1.0 : static_cast<double>(sample_rate);
    tempo_map_.emplace(tempo);
    std::size_t k = 0;
    for (pugi::xml_node n = document_.first_child(); n; n = xml_next_in_document_order(n)) {
      if (n.type() != pugi::node_element || !class_is(n, "MAudioTrackEvent")) continue;
      out_.tracks.push_back(make_track(n, ++k));
      ++counts_.tracks;
    }
  }

  const Counts& counts() const { return counts_; }

 private:
  ProjectTrack make_track(pugi::xml_node track_element, std::size_t k) {
    const pugi::xml_node list_node = archive_.child_object(track_element, "MListNode");
    ProjectTrack track;
    track.id = ids_.next();
    track.name = track_name(track_element, list_node, k);
    track.color = palette_color(k);
    track.kind = TrackKind::Audio;
    track.timebase = track_timebase(list_node);
    track.volume = kUnityFaderPosition;
    track.automation_read = true;
    track.input_monitor = InputMonitorMode::Off;
    track.audio_format = 1;
    track.output = track_output::Master{};
    track.midi_input = track_midi_input::None{};
    track.mpe = MpeTrackConfiguration{};
    if (list_node) {
      for (pugi::xml_node c = list_node.first_child(); c; c = c.next_sibling()) {
        if (!is_element(c, "list") || attribute(c, "name") != std::optional<std::string_view>("Events")) continue;
        for (pugi::xml_node e = c.first_child(); e; e = e.next_sibling()) {
          if (!is_element(e, "obj")) continue;
          const pugi::xml_node event = archive_.resolve(e);
          if (!class_is(event, "MAudioEvent")) continue;
          if (auto clip = make_clip(event, track.timebase)) track.clips.push_back(std::move(*clip));
        }
      }
    }
    counts_.clips += track.clips.size();
    return track;
  }

  std::string track_name(pugi::xml_node track_element, pugi::xml_node list_node, std::size_t k) const {
    if (std::string name = value_text(list_node, "Name"); !name.empty()) return name;
    const pugi::xml_node audio_track = archive_.descendant_object(track_element, "MAudioTrack");
    if (audio_track) {
      const pugi::xml_node name_member = member(member(audio_track, "DeviceAttributes"), "Name");
      if (std::string name = value_text(name_member, "String"); !name.empty()) return name;
    }
    return fmt::format("Audio {}", k);
  }

  std::uint8_t track_timebase(pugi::xml_node list_node) const {
    if (!list_node) return 0;
    const pugi::xml_node domain = member(list_node, "Domain");
    if (!domain) return 1;
    if (const auto type = xml_number(domain, "Type")) return hb::saturating_cast<std::int32_t>(*type) != 0 ? 1 : 0;
    for (pugi::xml_node c = domain.first_child(); c; c = c.next_sibling()) {
      if (!is_element(c, "obj")) continue;
      if (class_is(archive_.resolve(c), "MTempoTrackEvent") || attribute(c, "name") == std::optional<std::string_view>("Tempo Track"))
        return 0;
    }
    return 1;
  }

  struct AudioFileInfo {
    std::optional<std::uint32_t> rate;
    std::optional<std::uint64_t> frames;
    std::optional<std::uint8_t> channels;
  };

  AudioFileInfo audio_file_info(pugi::xml_node clip) const {
    AudioFileInfo info;
    pugi::xml_node file = archive_.descendant_object(archive_.child_object(clip, "AudioCluster"), "AudioFile");
    if (!file) file = archive_.descendant_object(clip, "AudioFile");
    if (!file) return info;
    if (const auto rate = xml_number(file, "Rate"); rate && *rate > 0.0) info.rate = hb::saturating_cast<std::uint32_t>(*rate);
    if (const auto frames = xml_number(file, "FrameCount"); frames && *frames >= 0.0)
      info.frames = hb::saturating_cast<std::uint64_t>(*frames);
    const pugi::xml_node types = list(member(file, "SpeakerArr"), "Type");
    std::size_t channels = 0;
    for (pugi::xml_node c = types.first_child(); c && channels < 255; c = c.next_sibling()) {
      if (c.type() == pugi::node_element) ++channels;
    }
    if (channels > 0) info.channels = static_cast<std::uint8_t>(channels);
    return info;
  }

  // Where the file named `name` recorded in `folder` lies; nullopt when it is not found.
  std::optional<fs::path> locate(const std::string& name, const std::string& folder) {
    std::string recorded = folder;
    std::replace(recorded.begin(), recorded.end(), '\\', '/');
    std::vector<fs::path> candidates{media_folder_ / "Audio" / name, media_folder_ / "Audio Files" / name,
                                     media_folder_ / "Media" / name, media_folder_ / name};
    std::string_view last_component;
    for (std::size_t pos = 0; pos <= recorded.size();) {
      const std::size_t slash = std::min(recorded.find('/', pos), recorded.size());
      if (slash > pos) last_component = std::string_view(recorded).substr(pos, slash - pos);
      pos = slash + 1;
    }
    if (!last_component.empty()) candidates.push_back(media_folder_ / fs::path(std::string(last_component)) / name);
    candidates.push_back(recorded.empty() ? fs::path(name) : fs::path(recorded) / name);
    for (const auto& candidate : candidates) {
      if (files_.exists(candidate)) return candidate;
    }
    if (!media_index_) build_media_index();
    const auto it = media_index_->find(unicode_lower(name));
    if (it != media_index_->end()) return it->second;
    return std::nullopt;
  }

  void build_media_index() {
    media_index_.emplace();
    for (const auto& file : files_.list_files(media_folder_, kXmlMediaIndexDepth)) {
      const std::string file_name = file.filename().string();
      if (!hb::is_valid_utf8(file_name)) continue;
      media_index_->try_emplace(unicode_lower(file_name), file);
    }
  }

  std::optional<ProjectClip> make_clip(pugi::xml_node event, std::uint8_t timebase) {
    const double start = non_negative(event, "Start");
    const double length = non_negative(event, "Length");
    const double length_seconds = length / sample_rate_;
    if (!(length_seconds > 0.0)) return std::nullopt;
    double start_beat = 0.0;
    double start_seconds = 0.0;
    if (timebase != 0) {
      start_seconds = start / sample_rate_;
      start_beat = tempo_map_->beat_at_time(start_seconds);
    } else {
      start_beat = start / kXmlTicksPerBeat;
      start_seconds = tempo_map_->time_at_beat(start_beat);
    }
    const double end_beat = tempo_map_->beat_at_time(start_seconds + length_seconds);
    const double length_beats = std::max(end_beat - start_beat, 0.0);
    if (!(length_beats > 0.0)) return std::nullopt;

    const pugi::xml_node clip = archive_.child_object(event, "PAudioClip");
    if (!clip) return std::nullopt;
    std::string clip_name = value_text(event, "Description");
    if (clip_name.empty()) clip_name = value_text(clip, "Name");
    if (clip_name.empty()) clip_name = "Audio";

    pugi::xml_node file_path = archive_.child_object(clip, "FNPath");
    if (!file_path) file_path = archive_.descendant_object(clip, "FNPath");
    if (!file_path) return std::nullopt;
    const std::string file_name = value_text(file_path, "Name");
    if (file_name.empty()) return std::nullopt;
    const std::string recorded_folder = value_text(file_path, "Path");

    const AudioFileInfo info = audio_file_info(clip);
    fs::path media_path;
    if (auto found = locate(file_name, recorded_folder)) {
      media_path = std::move(*found);
    } else {
      std::string recorded = recorded_folder;
      std::replace(recorded.begin(), recorded.end(), '\\', '/');
      media_path = recorded.empty() ? fs::path(file_name) : fs::path(recorded) / file_name;
      ++counts_.missing;
    }
    const std::string& asset_id = asset_for(media_path, file_name, info);

    double offset = non_negative(event, "Offset");
    if (!(offset > 0.0)) {
      const pugi::xml_node segments = list(archive_.child_object(clip, "AudioCluster"), "Segments");
      for (pugi::xml_node s = segments.first_child(); s; s = s.next_sibling()) {
        if (!is_element(s, "obj") && !is_element(s, "item")) continue;
        offset = non_negative(archive_.resolve(s), "Offset");
        break;
      }
    }
    double rate = info.rate ? static_cast<double>(*info.rate) : sample_rate_;
    if (rate == 0.0) rate = 1.0;
    const double offset_beats = tempo_map_->beat_at_time(offset / rate) - tempo_map_->beat_at_time(0.0);

    float gain = 1.0f;
    const double volume = number(event, "Volume").value_or(kXmlUnityVolume);
    if (volume > 0.0 && std::isfinite(volume)) {
      gain = std::min(static_cast<float>(volume / kXmlUnityVolume), kXmlMaxClipGain);
    }

    ProjectClip out;
    out.id = ids_.next();
    out.name = std::move(clip_name);
    out.start_beat = start_beat;
    out.length_beats = length_beats;
    out.offset_beats = static_cast<float>(offset_beats);
    out.gain = gain;
    out.muted = false;
    out.content = project_clip_content::Audio{asset_id, media_path};
    out.settings = ClipSettings{};
    return out;
  }

  const std::string& asset_for(const fs::path& path, const std::string& name, const AudioFileInfo& info) {
    const auto it = asset_index_.find(path);
    if (it != asset_index_.end()) return out_.audio_assets[it->second].id;
    ProjectAudioAsset asset;
    asset.id = ids_.next();
    asset.name = name;
    asset.source_path = path;
    if (info.frames && info.rate && *info.rate != 0) {
      asset.duration_seconds = static_cast<double>(*info.frames) / static_cast<double>(*info.rate);
    }
    asset.frame_total = info.frames;
    asset.sample_rate = info.rate;
    asset.channels = info.channels;
    asset_index_.emplace(path, out_.audio_assets.size());
    out_.audio_assets.push_back(std::move(asset));
    return out_.audio_assets.back().id;
  }

  const pugi::xml_document& document_;
  Archive archive_;
  XmlMediaFiles& files_;
  ProjectDocument& out_;
  hb::TimeSaltIdGenerator& ids_;
  fs::path media_folder_;
  double sample_rate_ = 48000.0;
  std::optional<TempoMap> tempo_map_;
  std::map<fs::path, std::size_t> asset_index_;  // paths compare component by component
  std::optional<std::unordered_map<std::string, fs::path>> media_index_;
  Counts counts_;
};

std::string session_name(const fs::path& path) {
  const std::string stem = path.stem().string();
  return hb::is_valid_utf8(stem) ? stem : std::string(kImportedSessionFallbackName);
}

}  // namespace

XmlMediaFiles& disk_media_files() {
  static DiskMediaFiles files;
  return files;
}

ProjectResult<void> is_xml_track_archive(const fs::path& path) {
  auto head = read_bytes(path, kXmlArchiveSniffBytes);
  if (!head) return std::unexpected(std::move(head.error()));
  if (hb::repair_utf8(*head).find(kXmlArchiveMarker) == std::string::npos) {
    return std::unexpected(ProjectFileError::invalid_data(std::string(kNotAnXmlTrackArchive)));
  }
  return {};
}

ProjectResult<ProjectDocument> import_xml_session(const fs::path& path) {
  auto bytes = read_bytes(path, 0);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return import_xml_session_bytes(*bytes, path, disk_media_files());
}

ProjectResult<ProjectDocument> import_xml_session_bytes(std::string_view bytes, const fs::path& path,
                                                        XmlMediaFiles& files) {
  const std::string text = hb::repair_utf8(bytes);
  pugi::xml_document document;
  const pugi::xml_parse_result parsed =
      document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) {
    return std::unexpected(ProjectFileError::invalid_data(
        fmt::format("{}{} at offset {}", kXmlParseFailurePrefix, parsed.description(), parsed.offset)));
  }

  const std::uint32_t sample_rate = read_sample_rate(document);
  const std::vector<XmlTempoEvent> tempo = read_tempo_points(document);

  ProjectDocument out;
  hb::TimeSaltIdGenerator ids(hb::process_salt());
  for (const auto& e : tempo) out.tempo_points.push_back(TempoPoint{ids.next(), e.beat, e.bpm, 0});
  out.project_name = session_name(path);
  out.project_id = ids.next();
  const std::uint64_t now_seconds = hb::system_clock().now_ns() / 1'000'000'000u;
  out.created_at = now_seconds;
  out.modified_at = now_seconds;
  out.bpm = tempo.front().bpm;
  out.time_signature_numerator = 4;
  out.time_signature_denominator = 4;
  out.sample_rate = sample_rate;
  out.bit_depth = 24;
  out.master_volume = kUnityFaderPosition;
  out.display_timebase = 0;
  out.timecode_rate = 4;

  std::vector<TimeSignaturePoint> signatures = read_time_signatures(document);
  if (!signatures.empty()) {
    out.time_signature_numerator = signatures.front().numerator;
    out.time_signature_denominator = signatures.front().denominator;
    if (signatures.size() >= 2) out.time_signature_points = std::move(signatures);
  }

  Importer importer(document, path, files, ids, out);
  importer.run(sample_rate, tempo);
  const Counts& counts = importer.counts();
  if (counts.tracks == 0) {
    return std::unexpected(ProjectFileError::invalid_data(std::string(kNoAudioTracksInArchive)));
  }
  hb::log_line("ProjectImport", fmt::format("cubase-xml: {} tracks, {} clips, {} assets, {} clips without media",
                                            counts.tracks, counts.clips, out.audio_assets.size(), counts.missing));
  return out;
}

}  // namespace tovel_ui
