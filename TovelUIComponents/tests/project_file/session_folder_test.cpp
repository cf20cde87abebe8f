// Session folder helpers: names, content key texts, relative paths and the free-name sequence.
#include <gtest/gtest.h>

#include "common_testing/temp_dir.h"
#include "project/io/session_folder.h"

namespace tovel_ui {
namespace {

namespace fs = std::filesystem;

TEST(SessionFolder, SanitizedNames) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a:b*c", "a_b_c"},
      {"...", "Session sans titre"},
      {"  . My song . ", "My song"},
      {"Chanson d'été", "Chanson d'été"},
      {"x\x01y\x7Fz\xC2\x85w", "x_y_z_w"},
      {"<>\"|?\\/", "_______"},
      {"\xC2\xA0nbsp\xC2\xA0", "\xC2\xA0nbsp\xC2\xA0"}, {"\ttab", "_tab"},
      {"", "Session sans titre"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(sanitize_session_file_name(in), out) << in;
}

TEST(SessionFolder, ContentKeyTexts) {
  EXPECT_EQ(content_key_text({1234567, 0xABCDEF}), "12d687-00abcdef");
  EXPECT_EQ(content_key_text({0, 0}), "0-00000000");
  EXPECT_EQ(parse_content_key_text("12D687-00ABCDEF"), (ContentKey{1234567, 0xABCDEF}));
  EXPECT_EQ(parse_content_key_text("+1-+2"), (ContentKey{1, 2}));
  for (const char* bad : {"", "12", "-1", "1-", "1-100000000", "x-1", "1-2-3", "1 -2", "ffffffffffffffff0-1"}) {
    EXPECT_FALSE(parse_content_key_text(bad)) << bad;
  }
}

TEST(SessionFolder, LayoutAndRelativePaths) {
  hb::testing::TempDir dir;
  const auto layout = project_folder_layout(dir / "s");
  EXPECT_EQ(layout.cache_waveform, dir / "s/Cache/Waveform");
  ASSERT_FALSE(create_project_folders(layout));
  for (const char* f : {"Assets/Audio", "Assets/MIDI", "Assets/Samples", "Cache/Waveforms", "Cache/Waveform",
                        "Cache/Peaks", "Cache/Processed", "Cache/Analysis", "Rendered/Mixdowns", "Rendered/Stems",
                        "Rendered/Bounces"}) {
    EXPECT_TRUE(fs::is_directory(dir / "s" / f)) << f;
  }
  hb::testing::write_file(dir / "s/Assets/Audio/k.wav", "x");
  fs::create_directory_symlink(dir / "s", dir / "link");
  EXPECT_EQ(relative_to_project(dir / "s/Assets/Audio/k.wav", dir / "link"), fs::path("Assets/Audio/k.wav"));
  EXPECT_EQ(portable_path_text(fs::path("Assets/Audio/k.wav")), "Assets/Audio/k.wav");
  EXPECT_FALSE(relative_to_project(dir / "s/none.wav", dir / "s"));
  hb::testing::write_file(dir / "s2/k.wav", "x");
  EXPECT_FALSE(relative_to_project(dir / "s2/k.wav", dir / "s"));
}

TEST(SessionFolder, FreeNamesAndExclusiveCopies) {
  hb::testing::TempDir dir;
  const fs::path f = dir / "Assets/Audio";
  hb::testing::write_file(f / "kick.wav", "1");
  hb::testing::write_file(f / "kick-1.wav", "2");
  hb::testing::write_file(f / "noext", "3");
  hb::testing::write_file(dir / "out/kick.wav", "new");
  hb::testing::write_file(dir / "out/noext", "new");
  EXPECT_EQ(unique_asset_file_name(f, dir / "out/kick.wav"), f / "kick-2.wav");
  EXPECT_EQ(unique_asset_file_name(f, dir / "out/noext"), f / "noext-1");
  EXPECT_EQ(unique_asset_file_name(f, dir / "out/new.wav"), f / "new.wav");
  auto copy = copy_into_asset_folder(f, dir / "out/kick.wav");
  ASSERT_TRUE(copy);
  EXPECT_EQ(*copy, f / "kick-2.wav");
  EXPECT_EQ(hb::testing::read_file(*copy), "new");
  EXPECT_EQ(hb::testing::read_file(f / "kick.wav"), "1");  // never replaced
  auto missing = copy_into_asset_folder(f, dir / "out/none.wav");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, ProjectFileErrorKind::Io);
}

TEST(SessionFolder, IndexKeepsTheFirstFileOfAContent) {
  hb::testing::TempDir dir;
  hb::testing::write_file(dir / "Assets/Audio/a.wav", "same");
  hb::testing::write_file(dir / "Assets/Audio/sub/x.wav", "other");
  const auto index = index_asset_folder(dir / "Assets/Audio", dir.path());
  ASSERT_EQ(index.size(), 1u);
  EXPECT_EQ(index.begin()->second, "Assets/Audio/a.wav");
  EXPECT_TRUE(index_asset_folder(dir / "nothing", dir.path()).empty());
}

}  // namespace
}  // namespace tovel_ui
