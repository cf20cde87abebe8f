// Project files of every version written by an independent Python writer: the reader's document
// equals the writer's model, version 48 re-encodes to the same bytes, and any flipped byte of
// the container is caught.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/crc32.h"
#include "common_testing/oracle.h"
#include "common_testing/subprocess.h"
#include "common_testing/temp_dir.h"
#include "project/format/project_container.h"
#include "project/format/project_document.h"
#include "project/format/project_document_json.h"

namespace tovel_ui {
namespace {

namespace fs = std::filesystem;

const fs::path kWriter = fs::path(__FILE__).parent_path() / "hbstud_write.py";

struct Written {
  std::vector<std::uint8_t> file;
  std::string model;
};

Written python_file(const fs::path& dir, int seed, int version) {
  const fs::path out = dir / ("v" + std::to_string(version) + "-" + std::to_string(seed) + ".hbs");
  auto r = hb::testing::run_process(
      {hb::testing::kPython, kWriter.string(), std::to_string(seed), std::to_string(version), out.string()});
  EXPECT_TRUE(r.ok()) << r.err;
  std::string bytes = hb::testing::read_file(out);
  if (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
  return {std::vector<std::uint8_t>(bytes.begin(), bytes.end()), r.out};
}

TEST(HbstudPythonOracle, EveryVersionReadsAsThePythonModel) {
  hb::testing::TempDir dir;
  for (int version = 1; version <= 48; ++version) {
    for (int seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE("version " + std::to_string(version) + " seed " + std::to_string(seed));
      const Written w = python_file(dir.path(), seed * 100 + version, version);
      auto container = check_project_container(w.file);
      ASSERT_TRUE(container) << format_project_file_error(container.error());
      EXPECT_EQ(container->version, static_cast<std::uint32_t>(version));
      const std::size_t n = container->payload.size();
      std::uint32_t trailer = 0;
      for (int i = 3; i >= 0; --i) trailer = (trailer << 8) | w.file[20 + n + static_cast<std::size_t>(i)];
      EXPECT_EQ(trailer, hb::crc32(container->payload));
      auto document = decode_project_payload(container->payload, container->version);
      ASSERT_TRUE(document) << format_project_file_error(document.error());
      EXPECT_EQ(project_document_json(*document, container->version), w.model);
      if (version == 48) {
        const auto again = encode_project_payload(*document);
        EXPECT_TRUE(std::equal(again.begin(), again.end(), container->payload.begin(), container->payload.end()))
            << "re-encoded payload differs from the Python writer's";
      }
    }
  }
}

TEST(HbstudPythonOracle, DumpToolPrintsThePythonModel) {
  const fs::path tool = fs::path(hb::testing::self_exe()).parent_path().parent_path() / "bin" / "hbstud_dump";
  ASSERT_TRUE(hb::testing::require_tool(tool.string()));
  hb::testing::TempDir dir;
  for (int version : {1, 9, 26, 33, 41, 48}) {
    const Written w = python_file(dir.path(), 7 + version, version);
    const fs::path file = dir / "dump.hbs";
    hb::testing::write_file(file, std::string(w.file.begin(), w.file.end()));
    auto r = hb::testing::run_process({tool.string(), file.string()});
    ASSERT_TRUE(r.ok()) << r.err;
    EXPECT_EQ(r.out, w.model + "\n") << "version " << version;
  }
}

TEST(HbstudPythonOracle, EveryFlippedByteIsAHeaderLengthOrChecksumError) {
  hb::testing::TempDir dir;
  // A version-48 file of about 2 KB.
  Written w;
  for (int seed = 1; seed < 500; ++seed) {
    w = python_file(dir.path(), seed, 48);
    if (w.file.size() >= 1800 && w.file.size() <= 2600) break;
  }
  ASSERT_GE(w.file.size(), 1800u);
  for (std::size_t i = 0; i < w.file.size(); ++i) {
    auto damaged = w.file;
    damaged[i] ^= 0xFF;
    auto c = check_project_container(damaged);
    if (i >= 12 && i < 16) {
      EXPECT_TRUE(c) << "byte " << i << " lies in the version's ignored upper half";
      continue;
    }
    ASSERT_FALSE(c) << "byte " << i;
    const auto kind = c.error().kind;
    EXPECT_TRUE(kind == ProjectFileErrorKind::Truncated || kind == ProjectFileErrorKind::InvalidMagic ||
                kind == ProjectFileErrorKind::UnsupportedVersion || kind == ProjectFileErrorKind::ChecksumMismatch)
        << "byte " << i << ": " << format_project_file_error(c.error());
  }
}

}  // namespace
}  // namespace tovel_ui
