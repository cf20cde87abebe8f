// Documents from JsonWriter against jq and Python's json module.
#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/json_writer.h"
#include "common_testing/oracle.h"
#include "common_testing/subprocess.h"
#include "common_testing/temp_dir.h"

namespace {

class DocGen {
 public:
  explicit DocGen(std::uint64_t seed) : rng_(seed) {}

  void document(hb::JsonWriter& w) { object(w, 0); }

 private:
  std::uint32_t pick(std::uint32_t n) { return static_cast<std::uint32_t>(rng_() % n); }

  // Short text with escapes, non-ASCII and some invalid bytes (repaired by the writer).
  std::string text() {
    static const std::vector<std::string> parts = {
        "a",  "Bass", " ", "\"", "\\", "/", "\n", "\t", std::string(1, '\0'), "\x1f", "\x7f", "\xC3\xA9",
        "\xE2\x80\xA8", "\xF0\x9F\x8E\xB5", "\xEF\xBF\xBD", "\xFF", "\xE2\x82", "\xED\xA0\x80", "\xC0\xAF"};
    std::string s;
    for (std::uint32_t i = pick(8); i > 0; --i) s += parts[pick(static_cast<std::uint32_t>(parts.size()))];
    return s;
  }

  void scalar(hb::JsonWriter& w) {
    switch (pick(9)) {
      case 0: w.value(text()); break;
      case 1: w.value(std::bit_cast<double>(rng_())); break;
      case 2: w.value(static_cast<double>(static_cast<std::int64_t>(rng_() >> pick(64))) / 1024.0); break;
      case 3: w.value(std::bit_cast<float>(static_cast<std::uint32_t>(rng_()))); break;
      case 4: w.value(static_cast<std::int64_t>(rng_())); break;
      case 5: w.value(static_cast<std::uint64_t>(rng_())); break;
      case 6: w.value(pick(2) == 0); break;
      case 7: w.null(); break;
      default: w.value(static_cast<int>(pick(1000)) - 500); break;
    }
  }

  void element(hb::JsonWriter& w, int depth) {
    const std::uint32_t kind = depth >= 5 ? 2 : pick(5);
    if (kind == 0) {
      object(w, depth + 1);
    } else if (kind == 1) {
      array(w, depth + 1);
    } else {
      scalar(w);
    }
  }

  void object(hb::JsonWriter& w, int depth) {
    w.begin_object();
    const std::uint32_t n = pick(7);
    for (std::uint32_t i = 0; i < n; ++i) {
      // Unique per object, and not in sorted order, so a sorting reader would show.
      w.key("k" + std::to_string((n - i) * 7 % 10) + std::to_string(i) + text());
      element(w, depth);
    }
    w.end_object();
  }

  void array(hb::JsonWriter& w, int depth) {
    w.begin_array();
    for (std::uint32_t i = pick(7); i > 0; --i) element(w, depth);
    w.end_array();
  }

  std::mt19937_64 rng_;
};

TEST(JsonOracle, RandomDocumentsParseWithJqAndKeepKeyOrderInPython) {
  ASSERT_TRUE(hb::testing::require_tool("jq"));
  DocGen gen(0x150D);
  std::string all;
  std::size_t count = 0;
  for (; count < 1000; ++count) {
    std::string doc;
    hb::JsonWriter w(doc);
    gen.document(w);
    ASSERT_EQ(doc.find('\n'), std::string::npos);
    all += doc + "\n";
  }
  hb::testing::TempDir dir;
  const auto file = (dir / "docs.jsonl").string();
  hb::testing::write_file(file, all);

  // Every document parses (jq -e fails on any syntax error, and on a null/false last result).
  const auto jq = hb::testing::run_process({"jq", "-e", "-c", "type", file});
  ASSERT_TRUE(jq.ok()) << "jq failed: " << jq.err;
  std::size_t objects = 0;
  for (std::size_t p = jq.out.find("\"object\""); p != std::string::npos; p = jq.out.find("\"object\"", p + 1)) {
    ++objects;
  }
  EXPECT_EQ(objects, count);

  // Python reads each document with its pairs in order and writes it back compactly: the text must
  // come back byte for byte (same key order, escaping and number text).
  const auto py = hb::testing::run_python(
      "import collections, json, sys\n"
      "bad = 0\n"
      "n = 0\n"
      "for line in open(sys.argv[1], encoding='utf-8'):\n"
      "    line = line.rstrip('\\n')\n"
      "    n += 1\n"
      "    doc = json.loads(line, object_pairs_hook=collections.OrderedDict)\n"
      "    again = json.dumps(doc, ensure_ascii=False, separators=(',', ':'), allow_nan=False)\n"
      "    if again != line and bad < 5:\n"
      "        bad += 1\n"
      "        print('ours:   ' + line)\n"
      "        print('python: ' + again)\n"
      "print('documents %d' % n)\n",
      {}, {file});
  EXPECT_EQ(py.out, "documents 1000\n");
}

}  // namespace
