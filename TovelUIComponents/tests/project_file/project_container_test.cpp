// Container of the project file: header checks with their exact texts, the size refusal and
// the crash-safe save's files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common_testing/temp_dir.h"
#include "project/format/project_container.h"
#include "project/io/crash_safe_save.h"

namespace tovel_ui {
namespace {

using Bytes = std::vector<std::uint8_t>;

void put_le(Bytes& b, std::size_t at, std::uint64_t v, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// magic, version, declared length, payload, checksum; the checksum is that of "abc" (0x352441c2).
Bytes file_of(std::string_view magic, std::uint64_t version, std::uint32_t declared, std::string_view payload,
              std::uint32_t crc) {
  Bytes b(20 + payload.size() + 4);
  std::memcpy(b.data(), magic.data(), std::min<std::size_t>(8, magic.size()));
  put_le(b, 8, version, 8);
  put_le(b, 16, declared, 4);
  std::memcpy(b.data() + 20, payload.data(), payload.size());
  put_le(b, 20 + payload.size(), crc, 4);
  return b;
}

constexpr std::string_view kMagic{"HBSTUD1\0", 8};
constexpr std::uint32_t kAbcCrc = 0x352441c2;

std::string outcome(std::span<const std::uint8_t> file) {
  auto c = check_project_container(file);
  if (!c) return format_project_file_error(c.error());
  return "ok v" + std::to_string(c->version) + " n" + std::to_string(c->payload.size());
}

TEST(ProjectContainer, HeaderChecksGiveExactTexts) {
  struct Case {
    const char* what;
    Bytes file;
    std::string expected;
  };
  Bytes nineteen = file_of(kMagic, 48, 0, "", 0);
  nineteen.resize(19);
  Bytes twenty = file_of(kMagic, 48, 0, "", 0);
  twenty.resize(20);
  Bytes trailing = file_of(kMagic, 48, 3, "abc", kAbcCrc);
  trailing.push_back(0x55);
  trailing.push_back(0xAA);
  Bytes short_payload = file_of(kMagic, 48, 3, "abc", kAbcCrc);
  short_payload.resize(25);
  const std::vector<Case> cases = {
      {"valid", file_of(kMagic, 48, 3, "abc", kAbcCrc), "ok v48 n3"},
      {"empty payload", file_of(kMagic, 1, 0, "", 0), "ok v1 n0"},
      {"upper half of version ignored", file_of(kMagic, 0xFFFF'0000'0000'0030ull, 3, "abc", kAbcCrc), "ok v48 n3"},
      {"trailing bytes ignored", trailing, "ok v48 n3"},
      {"empty file", Bytes{}, "file too small for project header (0 bytes, need 20)"},
      {"19 bytes", nineteen, "file too small for project header (19 bytes, need 20)"},
      {"20 bytes, no trailer", twenty, "file truncated: declared payload 0 bytes but only 0 bytes on disk"},
      {"payload cut", short_payload, "file truncated: declared payload 3 bytes but only 1 bytes on disk"},
      {"declared too long", file_of(kMagic, 48, 4, "abc", kAbcCrc),
       "file truncated: declared payload 4 bytes but only 3 bytes on disk"},
      {"wrong magic", file_of("HBSTUD2", 48, 3, "abc", kAbcCrc), "invalid magic bytes"},
      {"magic without zero", file_of("HBSTUD1X", 48, 3, "abc", kAbcCrc), "invalid magic bytes"},
      {"version 0", file_of(kMagic, 0, 3, "abc", kAbcCrc), "unsupported version: 0"},
      {"version 49", file_of(kMagic, 49, 3, "abc", kAbcCrc), "unsupported version: 49"},
      {"version only in upper half", file_of(kMagic, 48ull << 32, 3, "abc", kAbcCrc), "unsupported version: 0"},
      {"payload byte changed", file_of(kMagic, 48, 3, "abd", kAbcCrc),
       "checksum mismatch: expected 0x352441c2, got 0xab40d461"},
      {"checksum with leading zeros", file_of(kMagic, 48, 3, "abc", 0x0000abcd),
       "checksum mismatch: expected 0x0000abcd, got 0x352441c2"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(c.file), c.expected) << c.what;
}

TEST(ProjectContainer, BuiltFileHasHeaderPayloadAndTrailer) {
  const std::string payload = "abc";
  auto file = build_project_file_bytes(std::span(reinterpret_cast<const std::uint8_t*>(payload.data()), 3));
  ASSERT_TRUE(file);
  EXPECT_EQ(*file, file_of(kMagic, 48, 3, "abc", kAbcCrc));
}

TEST(ProjectContainer, PayloadOf4GiBIsRefused) {
  // A span that claims 4 GiB; its bytes are never touched because the size is refused first.
  static const std::uint8_t one = 0;
  const std::span<const std::uint8_t> huge(&one, std::size_t{1} << 32);
  auto file = build_project_file_bytes(huge);
  ASSERT_FALSE(file);
  EXPECT_EQ(format_project_file_error(file.error()), "project payload too large for the file format");
  EXPECT_EQ(file.error().kind, ProjectFileErrorKind::InvalidData);
}

TEST(ProjectContainer, XmlExtension) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {"song.xml", true},      {"song.XML", true},   {"dir/song.Xml", true}, {".xml", false},
      {"song.xml.cvx", false}, {"song.", false},     {"..", false},          {"dir/", false},
      {"xml", false},          {"a.b/song", false},  {"song.xm", false},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(has_xml_extension(path), expected) << path;
}

TEST(ProjectContainer, ReadingAMissingFileIsAnIoError) {
  hb::testing::TempDir dir;
  auto read = read_project_file_bytes(dir / "absent.hbs");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind, ProjectFileErrorKind::Io);
  EXPECT_EQ(format_project_file_error(read.error()).rfind("I/O error: ", 0), 0u);
}

std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(CrashSafeSave, KeepsThePreviousFileAsBackup) {
  hb::testing::TempDir dir;
  const auto target = dir / "deep/er/song.hbs";
  ASSERT_TRUE(save_project_file_bytes(bytes_of("first"), target));
  EXPECT_EQ(hb::testing::read_file(target), "first");
  EXPECT_FALSE(std::filesystem::exists(project_backup_path(target)));
  ASSERT_TRUE(save_project_file_bytes(bytes_of("second"), target));
  ASSERT_TRUE(save_project_file_bytes(bytes_of("third!"), target));
  EXPECT_EQ(hb::testing::read_file(target), "third!");
  EXPECT_EQ(hb::testing::read_file(project_backup_path(target)), "second");
  EXPECT_FALSE(std::filesystem::exists(project_temp_path(target)));
  EXPECT_FALSE(std::filesystem::exists(dir / "deep/er/song.hbs.bak.tmp"));
  EXPECT_EQ(project_temp_path("a/song.hbs"), std::filesystem::path("a/song.hbs.tmp"));
}

TEST(CrashSafeSave, FailedBackupLeavesTargetAndCompleteTemp) {
  hb::testing::TempDir dir;
  // A target that is a folder can be neither kept as a backup nor replaced by a file.
  const auto target = dir / "song.hbs";
  hb::testing::write_file(target / "inside", "keep");
  auto saved = save_project_file_bytes(bytes_of("new"), target);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().kind, ProjectFileErrorKind::Io);
  EXPECT_EQ(hb::testing::read_file(project_temp_path(target)), "new");
  EXPECT_FALSE(std::filesystem::exists(project_backup_path(target)));
  EXPECT_FALSE(std::filesystem::exists(dir / "song.hbs.bak.tmp"));
  EXPECT_EQ(hb::testing::read_file(target / "inside"), "keep");
}

}  // namespace
}  // namespace tovel_ui
