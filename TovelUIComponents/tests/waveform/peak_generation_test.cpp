#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common_testing/temp_dir.h"
#include "components/timeline/waveform_cache/peak_generation.h"
#include "rauf_fake_header_reader.h"

namespace tovel_ui {
namespace {

using hb::testing::TempDir;
using tovel_engine::RaufHeader;
using tovel_engine::testing::FakeRaufHeaderReader;

std::string le(std::uint64_t v, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
  return out;
}
std::string f32(float v) {
  std::uint32_t u;
  std::memcpy(&u, &v, 4);
  return le(u, 4);
}

std::string wav(std::uint16_t tag, std::uint16_t channels, std::uint16_t bits, const std::string& data,
                std::uint32_t declared_size) {
  const std::uint32_t align = channels * bits / 8u;
  return "RIFF" + le(36 + data.size(), 4) + "WAVEfmt " + le(16, 4) + le(tag, 2) + le(channels, 2) + le(8000, 4) +
         le(8000 * align, 4) + le(align, 2) + le(bits, 2) + "data" + le(declared_size, 4) + data;
}
std::string wav(std::uint16_t tag, std::uint16_t channels, std::uint16_t bits, const std::string& data) {
  return wav(tag, channels, bits, data, static_cast<std::uint32_t>(data.size()));
}

// The nine accumulators run side by side over the frame values, one comparison each.
std::vector<PeakLevel> reference_levels(const std::vector<float>& values) {
  std::vector<PeakLevel> levels;
  for (std::uint32_t spp : kPeakLevelSizes) {
    PeakLevel level{spp, {}};
    float mn = 0.0f, mx = 0.0f;
    std::uint32_t count = 0;
    for (float v : values) {
      if (v < mn) mn = v;
      if (v > mx) mx = v;
      if (++count == spp) {
        level.peaks.push_back({mn, mx});
        mn = mx = 0.0f;
        count = 0;
      }
    }
    if (count != 0) level.peaks.push_back({mn, mx});
    levels.push_back(std::move(level));
  }
  return levels;
}

void expect_levels(const std::vector<PeakLevel>& got, const std::vector<PeakLevel>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].samples_per_peak, want[i].samples_per_peak);
    ASSERT_EQ(got[i].peaks.size(), want[i].peaks.size()) << "level " << i;
    for (std::size_t k = 0; k < got[i].peaks.size(); ++k) {
      ASSERT_EQ(std::bit_cast<std::uint32_t>(got[i].peaks[k].min), std::bit_cast<std::uint32_t>(want[i].peaks[k].min))
          << "level " << i << " pair " << k;
      ASSERT_EQ(std::bit_cast<std::uint32_t>(got[i].peaks[k].max), std::bit_cast<std::uint32_t>(want[i].peaks[k].max))
          << "level " << i << " pair " << k;
    }
  }
}

TEST(PeakAccumulator, MatchesNineSeparateAccumulators) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  for (std::size_t frames : {0u, 1u, 255u, 256u, 257u, 300u, 65536u, 3u * 65536u + 1000u}) {
    std::vector<float> values(frames);
    for (std::size_t i = 0; i < frames; ++i) {
      // Runs of one sign, NaN and signed zeros now and then.
      const float v = dist(rng);
      values[i] = (i % 1000 == 3)   ? std::numeric_limits<float>::quiet_NaN()
                  : (i % 997 == 5)  ? -0.0f
                  : (i / 5000) % 3 == 0 ? std::abs(v)
                                    : v;
    }
    SCOPED_TRACE(frames);
    const auto want = reference_levels(values);
    PeakAccumulator one_by_one(frames);
    for (float v : values) one_by_one.push(v);
    expect_levels(std::move(one_by_one).finish(), want);
    // Batches of any length, mixed with single values.
    PeakAccumulator batched(frames);
    std::size_t at = 0;
    while (at < frames) {
      const std::size_t n = std::min<std::size_t>(frames - at, rng() % 700);
      if (n == 0) {
        batched.push(values[at++]);
        continue;
      }
      batched.push_values(values.data() + at, n);
      at += n;
    }
    expect_levels(std::move(batched).finish(), want);
  }
}

TEST(GenerateAudioPeaks, MonoOfThreeHundredFrames) {
  TempDir dir;
  std::string data;
  std::vector<float> values;
  for (int i = 0; i < 300; ++i) {
    const int x = (i * 211) % 65536 - 32768;
    data += le(static_cast<std::uint16_t>(x), 2);
    values.push_back(static_cast<float>(x) / 32768.0f);
  }
  hb::testing::write_file(dir / "m.wav", wav(1, 1, 16, data));
  auto peaks = generate_audio_peaks(dir / "m.wav");
  ASSERT_TRUE(peaks) << peaks.error().message();
  EXPECT_EQ(peaks->info.frames, 300u);
  EXPECT_EQ(peaks->info.channels, 1);
  ASSERT_EQ(peaks->levels.size(), 9u);
  EXPECT_EQ(peaks->levels[0].peaks.size(), 2u);
  for (std::size_t i = 1; i < 9; ++i) EXPECT_EQ(peaks->levels[i].peaks.size(), 1u);
  expect_levels(peaks->levels, reference_levels(values));

  const PeakData data_out = peaks->to_peak_data();
  EXPECT_EQ(data_out.total_frames, 300u);
  EXPECT_EQ(data_out.sample_rate, 8000u);
  EXPECT_DOUBLE_EQ(data_out.duration_seconds, 300.0 / 8000.0);
}

TEST(GenerateAudioPeaks, BlocksStartAtZeroAndChannelsAverage) {
  TempDir dir;
  // Stereo floats: (1, -1) averages to 0; (0.5, 0.25) to 0.375; (3, 3) is limited per sample to 1.
  const std::string data = f32(1.0f) + f32(-1.0f) + f32(0.5f) + f32(0.25f) + f32(3.0f) + f32(3.0f);
  hb::testing::write_file(dir / "s.wav", wav(3, 2, 32, data));
  auto peaks = generate_audio_peaks(dir / "s.wav");
  ASSERT_TRUE(peaks) << peaks.error().message();
  for (const auto& level : peaks->levels) {
    ASSERT_EQ(level.peaks.size(), 1u);
    EXPECT_EQ(level.peaks[0].min, 0.0f);  // all values positive: the min stays 0
    EXPECT_EQ(level.peaks[0].max, 1.0f);
  }
  hb::testing::write_file(dir / "z.wav", wav(3, 2, 32, f32(1.0f) + f32(-1.0f)));
  auto zero = generate_audio_peaks(dir / "z.wav");
  ASSERT_TRUE(zero);
  EXPECT_EQ(zero->levels[0].peaks[0].min, 0.0f);
  EXPECT_EQ(zero->levels[0].peaks[0].max, 0.0f);
}

TEST(GenerateAudioPeaks, ShortDataChunkIsScannedToTheEndOfTheFile) {
  TempDir dir;
  std::string data;
  for (int i = 0; i < 1000; ++i) data += le(static_cast<std::uint32_t>(i * 1000) & 0xFFFFFF, 3);
  // Declares 10,000 frames of 24-bit mono; the last frame is cut in the middle.
  hb::testing::write_file(dir / "cut.wav", wav(1, 1, 24, data + "\x01", 30000));
  auto peaks = generate_audio_peaks(dir / "cut.wav");
  ASSERT_TRUE(peaks) << peaks.error().message();
  EXPECT_EQ(peaks->info.frames, 10000u);  // the probed count is the larger
  EXPECT_EQ(peaks->levels[0].peaks.size(), 4u);
  EXPECT_EQ(peaks->levels[0].peaks[3].max, static_cast<float>(999 * 1000) / 8388608.0f);
}

TEST(GenerateAudioPeaks, UnreadableAudioGivesItsMessage) {
  TempDir dir;
  hb::testing::write_file(dir / "b12.wav", wav(1, 1, 12, std::string(40, '\0')));
  hb::testing::write_file(dir / "nochan.wav", wav(1, 0, 16, std::string(40, '\0')));
  hb::testing::write_file(dir / "short.wav", wav(1, 2, 16, std::string(3, '\0')));
  hb::testing::write_file(dir / "adpcm.wav", wav(2, 1, 16, std::string(40, '\0')));
  hb::testing::write_file(dir / "text.wav", "hello");
  hb::testing::write_file(dir / "junk.flac", "not audio");
  hb::testing::write_file(dir / "empty.flac", wav(1, 1, 16, ""));
  struct Case {
    const char* name;
    std::string message;
  } cases[] = {
      {"b12.wav", "Native error: unsupported WAV bit depth for peak scan: 12"},
      {"nochan.wav", "Native error: empty WAV data"},
      {"short.wav", "Native error: empty WAV data"},
      {"adpcm.wav", "Native error: unsupported PCM sample format: tag 2 with 16 bits"},
      {"text.wav", "Native error: WAV header read failed: not a RIFF file"},
      {"missing.wav", "Native error: Cannot open '" + (dir / "missing.wav").string() + "': No such file or directory"},
      {"notes.txt", "Native error: unknown audio file extension 'txt'"},
      {"empty.flac", "Native error: peak generation: empty buffer for '" + (dir / "empty.flac").string() + "'"},
  };
  for (const auto& c : cases) {
    auto r = generate_audio_peaks(dir / c.name);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().message(), c.message);
  }
  auto junk = generate_audio_peaks(dir / "junk.flac");
  ASSERT_FALSE(junk);
  EXPECT_EQ(junk.error().message().rfind("Native error: decode failed: ", 0), 0u) << junk.error().message();
}

TEST(GenerateAudioPeaks, DecodedFormatsAboveTheLimitAreRefused) {
  TempDir dir;
  const auto path = dir / "big.mp3";
  hb::testing::write_file(path, "");
  std::filesystem::resize_file(path, 300u << 20);  // sparse: takes no disk space
  auto r = generate_audio_peaks(path);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(),
            "Native error: file too large (314572800 bytes) for in-memory peak generation \xE2\x80\x94 convert to WAV");
}

TEST(GenerateAudioPeaks, DecodedPathMatchesTheDirectScan) {
  TempDir dir;
  std::string data;
  std::mt19937 rng(3);
  for (int i = 0; i < 3 * 5000; ++i) data += le(rng() & 0xFFFF, 2);
  const std::string file = wav(1, 3, 16, data);
  hb::testing::write_file(dir / "direct.wav", file);
  hb::testing::write_file(dir / "decoded.aiff", file);  // the decoder reads it by its content
  auto direct = generate_audio_peaks(dir / "direct.wav");
  auto decoded = generate_audio_peaks(dir / "decoded.aiff");
  ASSERT_TRUE(direct && decoded);
  EXPECT_EQ(decoded->info.source_kind, tovel_engine::kAudioSourceDecoded);
  EXPECT_EQ(decoded->info.frames, 5000u);
  expect_levels(decoded->levels, direct->levels);
}

TEST(GenerateAudioPeaks, RaufRecordings) {
  TempDir dir;
  const auto path = dir / "take.rauf";
  // 16 header bytes, then stereo frames; the last frame is cut.
  std::string bytes(16, 'h');
  bytes += f32(2.0f) + f32(-1.0f);      // averages to 0.5: samples are not limited first
  bytes += f32(-0.25f) + f32(-0.25f);
  bytes += f32(0.75f);
  hb::testing::write_file(path, bytes);
  RaufHeader header{.data_offset = 16, .frame_count = 0, .frame_count_known = false, .interleaved = true,
                    .channels = 2, .sample_format = 0, .sample_rate = 48000};

  FakeRaufHeaderReader unknown_count(header);
  auto peaks = generate_audio_peaks(path, unknown_count);
  ASSERT_TRUE(peaks) << peaks.error().message();
  EXPECT_EQ(peaks->info.frames, 2u);
  EXPECT_EQ(peaks->levels[0].peaks[0].min, -0.25f);
  EXPECT_EQ(peaks->levels[0].peaks[0].max, 0.5f);

  // A known count beyond the file is limited to the whole frames present.
  header.frame_count_known = true;
  header.frame_count = 1000;
  FakeRaufHeaderReader too_many(header);
  auto limited = generate_audio_peaks(path, too_many);
  ASSERT_TRUE(limited);
  EXPECT_EQ(limited->info.frames, 1000u);  // the probed count is the larger
  EXPECT_EQ(limited->levels[0].peaks[0].max, 0.5f);

  // Signed 32-bit integers scaled by 2^-31.
  hb::testing::write_file(dir / "int.rauf", std::string(16, 'h') + le(0x40000000, 4) + le(0x40000000, 4));
  header.sample_format = tovel_engine::kRaufSampleFormatI32;
  header.frame_count = 1;
  FakeRaufHeaderReader ints(header);
  auto scaled = generate_audio_peaks(dir / "int.rauf", ints);
  ASSERT_TRUE(scaled);
  EXPECT_EQ(scaled->levels[0].peaks[0].max, 0.5f);

  struct Case {
    hb::Result<RaufHeader, std::string> header;
    const char* message;
  } cases[] = {
      {std::unexpected(std::string("bad magic")), "Native error: RAUF open failed: bad magic"},
      {RaufHeader{.data_offset = 16, .interleaved = false, .channels = 2}, "Native error: RAUF peak scan requires interleaved PCM"},
      {RaufHeader{.data_offset = 16, .frame_count_known = false, .interleaved = true, .channels = 0},
       "Native error: RAUF recovery failed: bytes per frame is zero"},
  };
  for (const auto& c : cases) {
    FakeRaufHeaderReader reader(c.header);
    auto r = generate_audio_peaks(path, reader);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), c.message);
  }
}

}  // namespace
}  // namespace tovel_ui
