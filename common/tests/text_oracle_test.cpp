// UTF-8 repair, validation and JSON string escaping against Python's codec and json module.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/json_writer.h"
#include "common/text.h"
#include "common_testing/oracle.h"
#include "common_testing/temp_dir.h"

namespace {

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Mostly valid text with damage mixed in: truncated sequences, overlongs, surrogates, code points
// above U+10FFFF, stray continuation and lead bytes, controls, quotes and backslashes.
std::string near_valid(std::mt19937_64& rng, std::uint32_t max_pieces = 12) {
  auto pick = [&](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };
  auto cont = [&] { return static_cast<char>(0x80 + pick(0x40)); };
  std::string s;
  const std::uint32_t pieces = pick(max_pieces);
  for (std::uint32_t i = 0; i < pieces; ++i) {
    switch (pick(14)) {
      case 0:
      case 1: s += static_cast<char>(0x20 + pick(0x5F)); break;
      case 2: s += "\"\\/"[pick(3)]; break;
      case 3: s += static_cast<char>(pick(0x20)); break;
      case 4: s += '\x7F'; break;
      case 5: append_utf8(s, 0x80 + pick(0x780)); break;
      case 6: {
        char32_t cp = 0x800 + pick(0xF800);
        if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0x2028 + pick(2);
        append_utf8(s, cp);
        break;
      }
      case 7: append_utf8(s, 0x10000 + pick(0x100000)); break;
      case 8: {  // a valid sequence cut short
        std::string full;
        append_utf8(full, pick(2) ? 0x800 + pick(0xD000) : 0x10000 + pick(0x100000));
        s += full.substr(0, 1 + pick(static_cast<std::uint32_t>(full.size()) - 1));
        break;
      }
      case 9:  // overlong forms
        switch (pick(3)) {
          case 0: s += static_cast<char>(0xC0 + pick(2)), s += cont(); break;
          case 1: s += '\xE0', s += static_cast<char>(0x80 + pick(0x20)), s += cont(); break;
          default: s += '\xF0', s += static_cast<char>(0x80 + pick(0x10)), s += cont(), s += cont();
        }
        break;
      case 10:  // surrogates
        s += '\xED', s += static_cast<char>(0xA0 + pick(0x20)), s += cont();
        break;
      case 11:  // above U+10FFFF
        if (pick(2)) {
          s += '\xF4', s += static_cast<char>(0x90 + pick(0x30)), s += cont(), s += cont();
        } else {
          s += static_cast<char>(0xF5 + pick(11));
          for (std::uint32_t k = pick(4); k > 0; --k) s += cont();
        }
        break;
      case 12: s += cont(); break;
      default: s += static_cast<char>(0xC2 + pick(0x33)); break;  // lead byte, maybe orphaned
    }
  }
  return s;
}

std::string to_hex(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
  }
  return out;
}

TEST(TextOracle, RepairValidationAndEscapingMatchPython) {
  std::mt19937_64 rng(0x7E47);
  std::vector<std::string> inputs = {"", "\xEF\xBF\xBD", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
                                     "\xF4\x8F\xBF\xBF", "\xF4\x90\x80\x80", "\xED\x9F\xBF\xED\xA0\x80",
                                     std::string("a\0b", 3)};
  // A few long ones too (several kilobytes, escaped in pieces).
  for (int i = 0; i < 40; ++i) inputs.push_back(near_valid(rng, 8000));
  while (inputs.size() < 10000) inputs.push_back(near_valid(rng));
  std::string file;
  for (const auto& s : inputs) file += to_hex(s) + "\n";
  hb::testing::TempDir dir;
  hb::testing::write_file(dir / "inputs.txt", file);
  const auto r = hb::testing::run_python(
      "import json, sys\n"
      "out = []\n"
      "for line in open(sys.argv[1]):\n"
      "    b = bytes.fromhex(line.strip())\n"
      "    try:\n"
      "        b.decode('utf-8')\n"
      "        valid = '1'\n"
      "    except UnicodeDecodeError:\n"
      "        valid = '0'\n"
      "    s = b.decode('utf-8', 'replace')\n"
      "    out.append(' '.join([valid, s.encode('utf-8').hex(),\n"
      "                         json.dumps(s, ensure_ascii=False).encode('utf-8').hex()]))\n"
      "sys.stdout.write('\\n'.join(out) + '\\n')\n",
      {}, {(dir / "inputs.txt").string()});

  std::size_t pos = 0;
  int invalid_seen = 0;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const auto nl = r.out.find('\n', pos);
    ASSERT_NE(nl, std::string::npos) << "oracle gave " << i << " lines for " << inputs.size() << " inputs";
    const std::string line = r.out.substr(pos, nl - pos);
    pos = nl + 1;
    const auto sp1 = line.find(' ');
    const auto sp2 = line.find(' ', sp1 + 1);
    const bool valid = line[0] == '1';
    const std::string repaired_hex = line.substr(sp1 + 1, sp2 - sp1 - 1);
    const std::string json_hex = line.substr(sp2 + 1);
    invalid_seen += valid ? 0 : 1;

    const auto& in = inputs[i];
    ASSERT_EQ(hb::is_valid_utf8(in), valid) << "input " << to_hex(in);
    const std::string repaired = hb::repair_utf8(in);
    ASSERT_EQ(to_hex(repaired), repaired_hex) << "input " << to_hex(in);
    std::string appended = "x";
    hb::append_repaired_utf8(appended, in);
    ASSERT_EQ(appended, "x" + repaired);
    std::string json;
    hb::append_json_string(json, in);
    ASSERT_EQ(to_hex(json), json_hex) << "input " << to_hex(in);
  }
  // The generator must actually produce both kinds.
  EXPECT_GT(invalid_seen, 3000);
  EXPECT_LT(invalid_seen, 9000);
}

}  // namespace
