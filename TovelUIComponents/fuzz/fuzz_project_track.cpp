// One track record of any bytes. The first byte chooses the file version (1..48); the rest is
// the record. A record that reads must write bytes that read back to a record writing the same
// bytes (floats compared by bit pattern, so NaN values count as kept).
#include <cstdint>
#include <cstdlib>
#include <span>

#include "project/format/track_records.h"
#include "project/io/track_records.h"

using tovel_ui::PayloadReader;
using tovel_ui::PayloadWriter;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint32_t version = 1 + data[0] % tovel_ui::kProjectFormatVersion;
  PayloadReader reader(std::span<const std::uint8_t>(data + 1, size - 1), version);
  auto track = tovel_ui::read_project_track(reader, version);
  if (!track) return 0;

  PayloadWriter first;
  tovel_ui::write_project_track(first, *track);
  PayloadReader again(first.bytes(), tovel_ui::kProjectFormatVersion);
  auto back = tovel_ui::read_project_track(again, tovel_ui::kProjectFormatVersion);
  if (!back || !again.at_end()) std::abort();
  PayloadWriter second;
  tovel_ui::write_project_track(second, *back);
  if (second.bytes() != first.bytes()) std::abort();
  return 0;
}
