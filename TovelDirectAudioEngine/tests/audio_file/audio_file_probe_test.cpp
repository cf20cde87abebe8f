#include <gtest/gtest.h>

#include <string>

#include "audio_file/audio_file.h"
#include "common_testing/temp_dir.h"
#include "rauf_fake_header_reader.h"

namespace tovel_engine {
namespace {

std::string le(std::uint64_t v, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
  return out;
}

// A 16-bit PCM WAV with `frames` frames of silence.
std::string wav16(std::uint16_t channels, std::uint32_t rate, std::uint32_t frames) {
  const std::uint32_t data = frames * channels * 2u;
  return "RIFF" + le(36 + data, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(channels, 2) + le(rate, 4) +
         le(rate * channels * 2u, 4) + le(channels * 2u, 2) + le(16, 2) + "data" + le(data, 4) +
         std::string(data, '\0');
}

TEST(ProbeAudioFile, ChoosesTheSourceKindByExtension) {
  hb::testing::TempDir dir;
  hb::testing::write_file(dir / "a.WAV", wav16(2, 48000, 24000));
  auto wav = probe_audio_file(dir / "a.WAV");
  ASSERT_TRUE(wav) << wav.error();
  EXPECT_EQ(wav->format, "wav");
  EXPECT_EQ(wav->source_kind, kAudioSourceWav);
  EXPECT_EQ(wav->channels, 2);
  EXPECT_EQ(wav->sample_rate, 48000u);
  EXPECT_EQ(wav->frames, 24000u);
  EXPECT_DOUBLE_EQ(wav->duration_seconds, 0.5);

  // A missing or unreadable file of a known kind still probes: reading it reports the fault.
  auto flac = probe_audio_file(dir / "missing.flac");
  ASSERT_TRUE(flac);
  EXPECT_EQ(flac->source_kind, kAudioSourceDecoded);
  EXPECT_EQ(flac->frames, 0u);

  testing::FakeRaufHeaderReader rauf(RaufHeader{.data_offset = 64, .frame_count = 96000, .frame_count_known = true,
                                                .interleaved = true, .channels = 2, .sample_format = 3,
                                                .sample_rate = 48000});
  auto rec = probe_audio_file(dir / "take.rauf", rauf);
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->source_kind, kAudioSourceRauf);
  EXPECT_EQ(rec->frames, 96000u);
  EXPECT_DOUBLE_EQ(rec->duration_seconds, 2.0);
  ASSERT_EQ(rauf.calls().size(), 1u);

  for (const char* name : {"notes.txt", "noextension", "clip.wav.bak"}) {
    auto bad = probe_audio_file(dir / name);
    ASSERT_FALSE(bad) << name;
  }
  EXPECT_EQ(probe_audio_file(dir / "notes.txt").error(), "unknown audio file extension 'txt'");
}

TEST(DecodeAudioFile, DecodesWholeFilesAndReportsFailures) {
  hb::testing::TempDir dir;
  std::string file = wav16(3, 8000, 70000);
  // Frame 1: samples 0x4000, -0x8000, 1 -> 0.5, -1, 1/32768.
  const std::size_t data = file.size() - 70000u * 6u;
  file.replace(data + 6, 6, le(0x4000, 2) + le(0x8000, 2) + le(1, 2));
  hb::testing::write_file(dir / "three.wav", file);
  auto decoded = decode_audio_file(dir / "three.wav");
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(decoded->channels, 3);
  EXPECT_EQ(decoded->sample_rate, 8000u);
  EXPECT_EQ(decoded->frames(), 70000u);
  EXPECT_EQ(decoded->samples[3], 0.5f);
  EXPECT_EQ(decoded->samples[4], -1.0f);
  EXPECT_EQ(decoded->samples[5], 1.0f / 32768.0f);

  hb::testing::write_file(dir / "junk.flac", "not audio at all");
  EXPECT_FALSE(decode_audio_file(dir / "junk.flac"));
  EXPECT_FALSE(decode_audio_file(dir / "missing.flac"));
}

TEST(DefaultRaufReader, RefusesUntilARealReaderExists) {
  auto header = default_rauf_header_reader().read_rauf_header("x.rauf");
  ASSERT_FALSE(header);
  EXPECT_EQ(header.error(), "RAUF reader not available");
}

}  // namespace
}  // namespace tovel_engine
