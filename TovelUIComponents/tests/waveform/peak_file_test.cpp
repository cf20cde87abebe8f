#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common_testing/subprocess.h"
#include "common_testing/temp_dir.h"
#include "components/timeline/waveform_cache/peak_file.h"

namespace tovel_ui {
namespace {

using hb::testing::TempDir;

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
std::string f64(double v) {
  std::uint64_t u;
  std::memcpy(&u, &v, 8);
  return le(u, 8);
}
std::span<const std::uint8_t> span_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

PeakData sample_peaks() {
  PeakData data;
  data.sample_rate = 44100;
  data.channels = 2;
  data.total_frames = 1200;
  data.duration_seconds = 1200.0 / 44100.0;
  data.levels.push_back({256, {{-0.5f, 0.25f}, {0.0f, 1.0f}}});
  data.levels.push_back({512, {{-1.0f, 0.0f}, {-0.125f, 0.5f}, {0.0f, 0.0f}, {-0.75f, 0.75f}, {-0.0625f, 0.0625f}}});
  return data;
}

// The file written by hand from the layout table, so the writer is checked against it.
std::string sample_file(const std::string& id, std::uint64_t size, std::uint64_t nanos) {
  const PeakData data = sample_peaks();
  std::string out = "HBPEAKS1" + le(2, 4) + le(2, 4) + le(id.size(), 4) + id;
  out += le(44100, 4) + le(2, 2) + le(0, 2) + le(1200, 8) + f64(data.duration_seconds) + le(size, 8) + le(nanos, 8);
  out += le(data.levels.size(), 4);
  for (const auto& level : data.levels) {
    out += le(level.samples_per_peak, 4) + le(level.peaks.size(), 4);
    for (const auto& p : level.peaks) out += f32(p.min) + f32(p.max);
  }
  return out;
}

void expect_equal(const PeakData& a, const PeakData& b) {
  EXPECT_EQ(a.sample_rate, b.sample_rate);
  EXPECT_EQ(a.channels, b.channels);
  EXPECT_EQ(a.total_frames, b.total_frames);
  EXPECT_EQ(a.duration_seconds, b.duration_seconds);
  ASSERT_EQ(a.levels.size(), b.levels.size());
  for (std::size_t i = 0; i < a.levels.size(); ++i) {
    EXPECT_EQ(a.levels[i].samples_per_peak, b.levels[i].samples_per_peak);
    ASSERT_EQ(a.levels[i].peaks.size(), b.levels[i].peaks.size());
    for (std::size_t k = 0; k < a.levels[i].peaks.size(); ++k) {
      EXPECT_EQ(a.levels[i].peaks[k].min, b.levels[i].peaks[k].min);
      EXPECT_EQ(a.levels[i].peaks[k].max, b.levels[i].peaks[k].max);
    }
  }
}

std::string error_text(const hb::Result<PeakData, PeakFileError>& r) {
  return r ? std::string("(read succeeded)") : r.error().message();
}

TEST(PeakFile, WriterProducesTheLayoutAndTheReaderReturnsIt) {
  TempDir dir;
  const auto path = peak_cache_path(dir.path(), "asset-1");
  ASSERT_TRUE(write_peak_file(path, "asset-1", sample_peaks(), {1000, 77}));
  EXPECT_EQ(hb::testing::read_file(path), sample_file("asset-1", 1000, 77));
  EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));
  auto back = read_peak_file(path, "asset-1", SourceStamp{1000, 77});
  ASSERT_TRUE(back) << back.error().message();
  expect_equal(*back, sample_peaks());
}

TEST(PeakFile, EveryCutEndsWithTheTruncationOfTheFieldThatRunsOut) {
  const std::string id = "ab";
  const std::string file = sample_file(id, 5, 6);
  // Field ends in file order, from the layout table.
  std::vector<std::pair<std::size_t, std::string>> ends = {{8, "magic"}, {12, "version"}, {16, "algorithm"},
                                                           {20, "asset_id_len"}, {22, "asset_id"}};
  const std::size_t a = 22;
  for (auto [end, name] : std::initializer_list<std::pair<std::size_t, const char*>>{
           {4, "sample_rate"}, {6, "channels"}, {8, "pad"}, {16, "total_frames"}, {24, "duration_seconds"},
           {32, "source_size"}, {40, "source_modified_nanos"}, {44, "lod_count"}}) {
    ends.emplace_back(a + end, name);
  }
  std::size_t at = a + 44;
  for (std::size_t pairs : {2u, 5u}) {
    ends.emplace_back(at + 4, "samples_per_peak");
    ends.emplace_back(at + 8, "peak_count");
    at += 8;
    for (std::size_t k = 0; k < pairs; ++k) {
      ends.emplace_back(at + 4, "peak_min");
      ends.emplace_back(at + 8, "peak_max");
      at += 8;
    }
  }
  ASSERT_EQ(at, file.size());
  std::size_t field = 0;
  for (std::size_t cut = 0; cut < file.size(); ++cut) {
    while (ends[field].first <= cut) ++field;
    auto r = decode_peak_file(span_of(file.substr(0, cut)), id, SourceStamp{5, 6});
    ASSERT_FALSE(r) << "cut " << cut;
    ASSERT_EQ(error_text(r), "truncated peak file at " + ends[field].second) << "cut " << cut;
  }
  // Whole, and with bytes after the last level.
  EXPECT_TRUE(decode_peak_file(span_of(file), id, SourceStamp{5, 6}));
  auto extra = decode_peak_file(span_of(file + "trailing bytes"), id, std::nullopt);
  ASSERT_TRUE(extra);
  expect_equal(*extra, sample_peaks());
}

TEST(PeakFile, ChecksRunInOrderWithTheirTexts) {
  const std::string good = sample_file("ab", 0, 0);
  auto with = [&](std::size_t offset, const std::string& bytes) {
    std::string f = good;
    f.replace(offset, bytes.size(), bytes);
    return f;
  };
  struct Case {
    std::string file;
    std::string expected_id;
    const char* message;
  } cases[] = {
      {"HBPEAKS2", "ab", "invalid peak file magic"},
      {"HBPEAKS", "ab", "truncated peak file at magic"},
      // Version before algorithm before asset id.
      {with(8, le(3, 4) + le(1, 4)), "ab", "unsupported peak file version 3"},
      {with(12, le(1, 4)), "xy", "peak algorithm mismatch expected=2 found=1"},
      {with(20, "a\xFF"), "ab", "truncated peak file at asset_id_utf8"},
      {good, "ab/c", "peak asset mismatch expected=ab/c found=ab"},
      {good, "", "peak asset mismatch expected= found=ab"},
      {with(16, le(0xFFFFFFFF, 4)), "ab", "truncated peak file at asset_id"},
      // Declared counts far beyond the bytes left end at the field that runs out.
      {with(22 + 40, le(0xFFFFFFFF, 4)), "ab", "truncated peak file at samples_per_peak"},
      {with(22 + 48, le(0xFFFFFFFF, 4)), "ab", "truncated peak file at peak_min"},
      {with(22 + 48, le(0xFFFFFFFE, 4)).substr(0, 22 + 52 + 4), "ab", "truncated peak file at peak_max"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_text(decode_peak_file(span_of(c.file), c.expected_id, SourceStamp{1, 2})), c.message);
  }
}

TEST(PeakFile, EmptyLevelListIsSixtyFourBytesPlusTheId) {
  TempDir dir;
  PeakData data = sample_peaks();
  data.levels.clear();
  const auto path = dir / "empty.peaks";
  ASSERT_TRUE(write_peak_file(path, "abc", data, {}));
  EXPECT_EQ(std::filesystem::file_size(path), 64u + 3u);
  auto back = read_peak_file(path, "abc", std::nullopt);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->levels.empty());
  EXPECT_EQ(back->total_frames, 1200u);
}

TEST(PeakFile, StaleSourceIsRefusedOnlyWhenBothStampsAreKnown) {
  constexpr std::uint64_t t = 1'700'000'000'123'456'789ull;
  struct Case {
    SourceStamp recorded;
    std::optional<SourceStamp> current;
    const char* message;  // nullptr: accepted
  } cases[] = {
      {{1000, t}, SourceStamp{1000, t}, nullptr},
      {{1000, t}, std::nullopt, nullptr},
      {{0, 0}, SourceStamp{5, 9}, nullptr},
      {{1000, t}, SourceStamp{0, 0}, nullptr},
      {{1000, t}, SourceStamp{1000, t + 1},
       "source changed: peaks built for size=1000 mtime=1700000000123456789 but file is size=1000 "
       "mtime=1700000000123456790"},
      {{1000, t}, SourceStamp{999, t}, "source changed: peaks built for size=1000 mtime=1700000000123456789 but "
                                       "file is size=999 mtime=1700000000123456789"},
      {{0, t}, SourceStamp{0, 1}, "source changed: peaks built for size=0 mtime=1700000000123456789 but file is "
                                  "size=0 mtime=1"},
  };
  for (const auto& c : cases) {
    const std::string file = sample_file("x", c.recorded.size, c.recorded.modified_nanos);
    auto r = decode_peak_file(span_of(file), "x", c.current);
    if (c.message == nullptr) {
      EXPECT_TRUE(r) << error_text(r);
    } else {
      EXPECT_EQ(error_text(r), c.message);
    }
  }
  // Staleness is decided before the level count is needed.
  const std::string cut = sample_file("x", 1000, t).substr(0, 21 + 40);
  EXPECT_TRUE(decode_peak_file(span_of(cut), "x", SourceStamp{1000, t + 1}).error().is<PeakFileError::SourceChanged>());
}

TEST(PeakFile, PathEscapesSlashesAndTheFileKeepsTheId) {
  TempDir dir;
  const std::string id = "Assets/Audio\\take 1.wav";
  const auto path = peak_cache_path(dir.path(), id);
  EXPECT_EQ(path, dir.path() / "Cache" / "Waveforms" / "Assets__Audio__take 1.wav.peaks");
  ASSERT_TRUE(write_peak_file(path, id, sample_peaks(), {}));
  EXPECT_NE(hb::testing::read_file(path).find(id), std::string::npos);
  EXPECT_TRUE(read_peak_file(path, id, std::nullopt));
}

TEST(PeakFile, IoFailures) {
  TempDir dir;
  auto missing = read_peak_file(dir / "none.peaks", "a", std::nullopt);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().is_not_found());
  EXPECT_EQ(missing.error().message(), "io error: No such file or directory");

  // The rename fails onto a folder that is not empty: no temporary file is left behind.
  const auto target = dir / "busy.peaks";
  std::filesystem::create_directories(target / "inside");
  auto renamed = write_peak_file(target, "a", sample_peaks(), {});
  ASSERT_FALSE(renamed);
  EXPECT_TRUE(renamed.error().is<PeakFileError::Io>());
  EXPECT_FALSE(renamed.error().is_not_found());
  EXPECT_FALSE(std::filesystem::exists(dir / "busy.peaks.tmp"));

  // The parent folder cannot be created under a plain file.
  hb::testing::write_file(dir / "plain", "x");
  auto no_dir = write_peak_file(dir / "plain" / "Cache" / "a.peaks", "a", sample_peaks(), {});
  ASSERT_FALSE(no_dir);
  EXPECT_EQ(no_dir.error().message().rfind("io error: ", 0), 0u);
}

TEST(PeakFile, FailedWriteLeavesTheTemporaryFile) {
  if (hb::testing::is_test_child()) {
    // A file size limit makes the write fail with EFBIG instead of a signal.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100, 100};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    auto r = write_peak_file(std::getenv("PEAK_TARGET"), "a", sample_peaks(), {});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "io error: File too large");
    return;
  }
  TempDir dir;
  const auto target = dir / "big.peaks";
  hb::testing::ProcessOptions options;
  options.env["PEAK_TARGET"] = target.string();
  auto child = hb::testing::run_child_test("PeakFile.FailedWriteLeavesTheTemporaryFile", options);
  ASSERT_TRUE(child.ok()) << child.out << child.err;
  EXPECT_TRUE(std::filesystem::exists(dir / "big.peaks.tmp"));
  EXPECT_FALSE(std::filesystem::exists(target));
}

TEST(SourceStamp, ReadsSizeAndNanosecondTime) {
  TempDir dir;
  const auto path = dir / "a.wav";
  hb::testing::write_file(path, std::string(1234, 'x'));
  const timespec times[2] = {{0, UTIME_OMIT}, {1'700'000'000, 123'456'789}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  EXPECT_EQ(source_stamp_of(path), (SourceStamp{1234, 1'700'000'000'123'456'789ull}));
  const timespec before_1970[2] = {{0, UTIME_OMIT}, {-5, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), before_1970, 0), 0);
  EXPECT_EQ(source_stamp_of(path), (SourceStamp{1234, 0}));
  EXPECT_EQ(source_stamp_of(dir / "missing.wav"), std::nullopt);
}

}  // namespace
}  // namespace tovel_ui
