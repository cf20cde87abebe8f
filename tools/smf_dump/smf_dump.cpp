// smf_dump FILE: prints the clips that the MIDI file reader makes of a Standard MIDI File, as JSON
// on standard output. A refused or unreadable file prints {"error": ...} and exits with 1.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "components/timeline/midi_import/midi_file.h"
#include "components/timeline/midi_import/midi_file_json.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: smf_dump FILE\n", stderr);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "smf_dump: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto parsed = tovel_ui::parse_midi_bytes(bytes);
  std::string out = parsed ? tovel_ui::midi_import_clips_json(*parsed) : tovel_ui::midi_file_error_json(parsed.error());
  out.push_back('\n');
  std::fwrite(out.data(), 1, out.size(), stdout);
  return parsed ? 0 : 1;
}
