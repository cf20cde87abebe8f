#include "components/timeline/waveform_cache/peak_generation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include <fmt/format.h>

#include "audio_file/wav_header.h"
#include "common/text.h"
#include "render/pcm_sample.h"

namespace tovel_ui {

using tovel_engine::EngineError;

PeakAccumulator::PeakAccumulator(std::uint64_t expected_frames) {
  levels_.resize(kPeakLevelCount);
  for (std::size_t i = 0; i < kPeakLevelCount; ++i) {
    levels_[i].samples_per_peak = kPeakLevelSizes[i];
    levels_[i].peaks.reserve(static_cast<std::size_t>(expected_frames / kPeakLevelSizes[i] + 1));
  }
}

void PeakAccumulator::close_finest() {
  const PeakPair pair{min_, max_};
  min_ = 0.0f;
  max_ = 0.0f;
  count_ = 0;
  emit(0, pair);
}

void PeakAccumulator::emit(std::size_t level, PeakPair pair) {
  for (;;) {
    levels_[level].peaks.push_back(pair);
    if (++level == kPeakLevelCount) return;
    Open& open = open_[level];
    if (pair.min < open.min) open.min = pair.min;
    if (pair.max > open.max) open.max = pair.max;
    if (++open.halves < 2) return;
    pair = PeakPair{open.min, open.max};
    open = Open{};
  }
}

void PeakAccumulator::push_values(const float* values, std::size_t n) {
  // Four independent min/max chains per block. They give the same pair as one chain: each is the
  // smallest (largest) non-NaN value or 0.0, and a -0.0 never replaces the starting 0.0.
  while (n > 0) {
    const std::size_t take = std::min<std::size_t>(n, kPeakLevelSizes[0] - count_);
    float mn[4] = {min_, 0.0f, 0.0f, 0.0f};
    float mx[4] = {max_, 0.0f, 0.0f, 0.0f};
    std::size_t i = 0;
    for (; i + 4 <= take; i += 4) {
      for (std::size_t k = 0; k < 4; ++k) {
        const float v = values[i + k];
        mn[k] = v < mn[k] ? v : mn[k];
        mx[k] = v > mx[k] ? v : mx[k];
      }
    }
    for (; i < take; ++i) {
      const float v = values[i];
      mn[0] = v < mn[0] ? v : mn[0];
      mx[0] = v > mx[0] ? v : mx[0];
    }
    for (std::size_t k = 1; k < 4; ++k) {
      if (mn[k] < mn[0]) mn[0] = mn[k];
      if (mx[k] > mx[0]) mx[0] = mx[k];
    }
    min_ = mn[0];
    max_ = mx[0];
    count_ += static_cast<std::uint32_t>(take);
    if (count_ == kPeakLevelSizes[0]) close_finest();
    values += take;
    n -= take;
  }
}

std::vector<PeakLevel> PeakAccumulator::finish() && {
  if (count_ != 0) close_finest();
  for (std::size_t level = 1; level < kPeakLevelCount; ++level) {
    Open& open = open_[level];
    if (open.halves == 0) continue;
    const PeakPair pair{open.min, open.max};
    open = Open{};
    emit(level, pair);
  }
  return std::move(levels_);
}

PeakData AudioPeaks::to_peak_data() const {
  PeakData data;
  data.levels = levels;
  data.duration_seconds = info.duration_seconds;
  data.total_frames = info.frames;
  data.sample_rate = info.sample_rate;
  data.channels = info.channels;
  return data;
}

namespace {

constexpr std::size_t kReadBufferBytes = 1 << 20;
constexpr std::uint64_t kDecodeLimitBytes = 268'435'456;

std::string errno_text(int err) { return std::error_code(err, std::system_category()).message(); }

std::unexpected<EngineError> native(std::string text) { return std::unexpected(EngineError::native(std::move(text))); }

class Fd {
 public:
  explicit Fd(int fd) noexcept : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const noexcept { return fd_; }

 private:
  int fd_;
};

std::optional<std::uint64_t> file_size(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size < 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

// One value per frame: the channel sum divided by the channel count, limited to -1..1. Values
// go to the accumulator in batches. Halving is exact, so two channels multiply by 0.5.
template <class Decode>
void push_frames(PeakAccumulator& acc, const std::uint8_t* p, std::size_t frames, unsigned channels,
                 std::size_t sample_bytes, Decode decode) {
  using tovel_engine::pcm::limit_unit;
  constexpr std::size_t kBatch = 1024;
  float values[kBatch];
  const float divisor = static_cast<float>(std::max(channels, 1u));
  while (frames > 0) {
    const std::size_t n = std::min(frames, kBatch);
    if (channels == 1) {
      for (std::size_t f = 0; f < n; ++f, p += sample_bytes) values[f] = limit_unit(decode(p));
    } else if (channels == 2) {
      for (std::size_t f = 0; f < n; ++f, p += 2 * sample_bytes) {
        float sum = 0.0f;
        sum += decode(p);
        sum += decode(p + sample_bytes);
        values[f] = limit_unit(sum * 0.5f);
      }
    } else {
      for (std::size_t f = 0; f < n; ++f) {
        float sum = 0.0f;
        for (unsigned c = 0; c < channels; ++c, p += sample_bytes) sum += decode(p);
        values[f] = limit_unit(sum / divisor);
      }
    }
    acc.push_values(values, n);
    frames -= n;
  }
}

using FramePusher = void (*)(PeakAccumulator&, const std::uint8_t*, std::size_t, unsigned);

template <float (*Decode)(const std::uint8_t*) noexcept, std::size_t Bytes>
void push_pcm(PeakAccumulator& acc, const std::uint8_t* p, std::size_t frames, unsigned channels) {
  push_frames(acc, p, frames, channels, Bytes, [](const std::uint8_t* s) { return Decode(s); });
}

void push_float_limited(PeakAccumulator& acc, const std::uint8_t* p, std::size_t frames, unsigned channels) {
  push_frames(acc, p, frames, channels, 4,
              [](const std::uint8_t* s) { return tovel_engine::pcm::limit_unit(tovel_engine::pcm::float32(s)); });
}

// The fast frame loop for a format that pcm_sample_to_f32 accepts, converting samples the same way.
FramePusher pusher_for(std::uint16_t format_tag, std::uint16_t bits) {
  namespace pcm = tovel_engine::pcm;
  if (format_tag == tovel_engine::kWavFormatPcm) {
    switch (bits) {
      case 8: return push_pcm<pcm::unsigned8, 1>;
      case 16: return push_pcm<pcm::signed16, 2>;
      case 24: return push_pcm<pcm::signed24, 3>;
      case 32: return push_pcm<pcm::signed32, 4>;
      default: return nullptr;
    }
  }
  if (format_tag == tovel_engine::kWavFormatIeeeFloat && bits == 32) return push_float_limited;
  return nullptr;
}

void push_rauf_i32(PeakAccumulator& acc, const std::uint8_t* p, std::size_t frames, unsigned channels) {
  push_frames(acc, p, frames, channels, 4, [](const std::uint8_t* s) {
    const std::uint32_t u = static_cast<std::uint32_t>(s[0]) | (static_cast<std::uint32_t>(s[1]) << 8) |
                            (static_cast<std::uint32_t>(s[2]) << 16) | (static_cast<std::uint32_t>(s[3]) << 24);
    return static_cast<float>(static_cast<std::int32_t>(u)) * (1.0f / 2147483648.0f);
  });
}

void push_rauf_f32(PeakAccumulator& acc, const std::uint8_t* p, std::size_t frames, unsigned channels) {
  push_frames(acc, p, frames, channels, 4, [](const std::uint8_t* s) { return tovel_engine::pcm::float32(s); });
}

struct StreamTexts {
  const char* seek_failed;
  const char* read_failed;
};

// Streams `frames` frames of `frame_bytes` from `offset` through one 1 MiB buffer. A read of 0
// bytes or a broken pipe ends the data early.
hb::Result<void, EngineError> stream_frames(int fd, std::uint64_t offset, std::uint64_t frames, std::size_t frame_bytes,
                                            unsigned channels, FramePusher pusher, PeakAccumulator& acc,
                                            const StreamTexts& texts) {
  if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0 || offset > static_cast<std::uint64_t>(INT64_MAX)) {
    return native(texts.seek_failed + errno_text(errno));
  }
  const std::size_t capacity = std::max<std::size_t>(kReadBufferBytes / frame_bytes, 1) * frame_bytes;
  std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[std::max(capacity, kReadBufferBytes)]);
  std::uint64_t remaining = frames * frame_bytes;
  std::size_t held = 0;  // bytes of an incomplete frame kept at the front
  while (remaining > 0) {
    const std::size_t ask = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, capacity - held));
    const ssize_t n = ::read(fd, buffer.get() + held, ask);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EPIPE) break;
      return native(texts.read_failed + errno_text(errno));
    }
    if (n == 0) break;
    const std::size_t have = held + static_cast<std::size_t>(n);
    const std::size_t whole = have / frame_bytes;
    pusher(acc, buffer.get(), whole, channels);
    held = have - whole * frame_bytes;
    if (held > 0) std::copy(buffer.get() + whole * frame_bytes, buffer.get() + have, buffer.get());
    remaining -= static_cast<std::uint64_t>(n);
  }
  return {};
}

hb::Result<std::uint64_t, EngineError> scan_wav(const std::filesystem::path& path,
                                                std::optional<PeakAccumulator>& acc) {
  const Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return native("Cannot open '" + hb::path_to_text(path) + "': " + errno_text(errno));
  auto header = tovel_engine::read_wav_header(fd.get());
  if (!header) return native("WAV header read failed: " + header.error());
  const auto size = file_size(fd.get());
  const std::uint64_t data_bytes = (!size || *size < header->data_offset)
                                       ? 0
                                       : std::min(header->data_size, *size - header->data_offset);
  const std::uint16_t bits = header->bits_per_sample;
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    return native(fmt::format("unsupported WAV bit depth for peak scan: {}", bits));
  }
  const std::size_t frame_bytes = static_cast<std::size_t>(header->channels) * (bits / 8u);
  if (frame_bytes == 0 || data_bytes < frame_bytes) return native("empty WAV data");
  const std::uint64_t frames = data_bytes / frame_bytes;
  // Samples the fast loop cannot take fail the way pcm_sample_to_f32 reports them.
  const FramePusher pusher = pusher_for(header->format_tag, bits);
  if (pusher == nullptr) {
    const std::uint8_t zero[4] = {};
    auto probe = tovel_engine::pcm_sample_to_f32(zero, sizeof zero, 0, header->format_tag, bits);
    return native(probe ? std::string("unsupported WAV sample format") : probe.error());
  }
  acc.emplace(frames);
  auto streamed = stream_frames(fd.get(), header->data_offset, frames, frame_bytes, header->channels, pusher, *acc,
                                {"seek failed: ", "read failed: "});
  if (!streamed) return std::unexpected(streamed.error());
  return frames;
}

hb::Result<std::uint64_t, EngineError> scan_rauf(const std::filesystem::path& path,
                                                 const tovel_engine::RaufHeaderReader& reader,
                                                 std::optional<PeakAccumulator>& acc) {
  auto header = reader.read_rauf_header(path);
  if (!header) return native("RAUF open failed: " + header.error());
  if (!header->interleaved) return native("RAUF peak scan requires interleaved PCM");
  std::error_code size_error;
  const std::uintmax_t raw_size = std::filesystem::file_size(path, size_error);
  const std::optional<std::uint64_t> size =
      size_error ? std::nullopt : std::optional<std::uint64_t>(static_cast<std::uint64_t>(raw_size));
  std::uint64_t frames = header->frame_count;
  if (!header->frame_count_known) {
    if (header->channels == 0) return native("RAUF recovery failed: bytes per frame is zero");
    if (!size) return native("RAUF recovery failed: " + size_error.message());
    frames = *size < header->data_offset ? 0 : (*size - header->data_offset) / (header->channels * 4u);
  }
  const std::size_t frame_bytes = std::max<std::size_t>(header->channels, 1) * 4u;
  const std::uint64_t fit = (!size || *size < header->data_offset) ? 0 : (*size - header->data_offset) / frame_bytes;
  frames = std::min(frames, fit);

  const Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return native("RAUF open failed: " + errno_text(errno));
  acc.emplace(frames);
  const FramePusher pusher =
      header->sample_format == tovel_engine::kRaufSampleFormatI32 ? push_rauf_i32 : push_rauf_f32;
  auto streamed = stream_frames(fd.get(), header->data_offset, frames, frame_bytes, header->channels, pusher, *acc,
                                {"RAUF seek failed: ", "RAUF read failed: "});
  if (!streamed) return std::unexpected(streamed.error());
  return frames;
}

hb::Result<std::uint64_t, EngineError> scan_decoded(const std::filesystem::path& path,
                                                    std::optional<PeakAccumulator>& acc) {
  std::error_code size_error;
  const std::uintmax_t size = std::filesystem::file_size(path, size_error);
  if (!size_error && size > kDecodeLimitBytes) {
    return native(fmt::format("file too large ({} bytes) for in-memory peak generation \xE2\x80\x94 convert to WAV",
                              size));
  }
  auto decoded = tovel_engine::decode_audio_file(path);
  if (!decoded) return native("decode failed: " + decoded.error());
  const std::uint64_t frames = decoded->frames();
  if (frames == 0 || decoded->channels == 0) {
    return native("peak generation: empty buffer for '" + hb::path_to_text(path) + "'");
  }
  acc.emplace(frames);
  const unsigned channels = decoded->channels;
  const float* s = decoded->samples.data();
  const float divisor = static_cast<float>(channels);
  for (std::uint64_t f = 0; f < frames; ++f) {
    float sum = 0.0f;
    for (unsigned c = 0; c < channels; ++c) sum += *s++;
    acc->push(tovel_engine::pcm::limit_unit(channels == 1 ? sum : sum / divisor));
  }
  return frames;
}

}  // namespace

hb::Result<AudioPeaks, EngineError> generate_audio_peaks(const std::filesystem::path& path,
                                                         const tovel_engine::RaufHeaderReader& rauf) {
  auto info = tovel_engine::probe_audio_file(path, rauf);
  if (!info) return native(info.error());
  auto run = hb::catch_exceptions([&]() -> hb::Result<AudioPeaks, EngineError> {
    std::optional<PeakAccumulator> acc;
    hb::Result<std::uint64_t, EngineError> frames = 0;
    if (info->source_kind == tovel_engine::kAudioSourceWav) {
      frames = scan_wav(path, acc);
    } else if (info->source_kind == tovel_engine::kAudioSourceRauf) {
      frames = scan_rauf(path, rauf, acc);
    } else {
      frames = scan_decoded(path, acc);
    }
    if (!frames) return std::unexpected(frames.error());
    AudioPeaks peaks;
    peaks.info = std::move(*info);
    peaks.info.frames = std::max(peaks.info.frames, *frames);
    peaks.levels = std::move(*acc).finish();
    return peaks;
  });
  if (!run) return native(run.error());
  return std::move(*run);
}

}  // namespace tovel_ui
