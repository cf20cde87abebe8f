#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "project/format/track_records.h"
#include "project/io/track_records.h"
#include "record_test_support.h"

namespace tovel_ui {
namespace {

using namespace record_test;

// The fuzz seeds are whole track records (first byte: version - 1): each reads, and what it
// reads writes bytes that read back to the same bytes.
TEST(ProjectTrackCorpus, SeedsReadAndRewriteStably) {
  const std::filesystem::path folder = "fuzz/corpus/fuzz_project_track";
  ASSERT_TRUE(std::filesystem::is_directory(folder)) << std::filesystem::absolute(folder);
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(file.empty());
    const std::uint32_t version = 1 + file[0] % kProjectFormatVersion;
    const Bytes record(file.begin() + 1, file.end());
    auto track = decode_all(record, version, [](PayloadReader& r, std::uint32_t v) { return read_project_track(r, v); });
    ASSERT_TRUE(track.has_value()) << entry.path() << ": " << error_of(track);
    PayloadWriter first;
    write_project_track(first, *track);
    auto back = decode_all(first.bytes(), kProjectFormatVersion,
                           [](PayloadReader& r, std::uint32_t v) { return read_project_track(r, v); });
    ASSERT_TRUE(back.has_value()) << entry.path() << ": " << error_of(back);
    ProjectTrack written = *track;
    written.legacy_input.reset();  // read from old files, never written
    EXPECT_EQ(*back, written) << entry.path();
    PayloadWriter second;
    write_project_track(second, *back);
    EXPECT_EQ(second.bytes(), first.bytes()) << entry.path();
    ++seeds;
  }
  EXPECT_GE(seeds, 20);
}

}  // namespace
}  // namespace tovel_ui
