// Peak cache files of any bytes. The first byte chooses the mode: bit 0 gives a current source
// stamp (the next 16 bytes), bit 1 expects a fixed asset id instead of the one in the file.
// A file that reads must encode back to bytes that read the same.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "components/timeline/waveform_cache/peak_file.h"

using tovel_ui::PeakData;
using tovel_ui::SourceStamp;

namespace {

std::uint64_t le64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  ++data;
  --size;
  std::optional<SourceStamp> stamp;
  if ((mode & 1) != 0 && size >= 16) {
    stamp = SourceStamp{le64(data), le64(data + 8)};
    data += 16;
    size -= 16;
  }
  std::string id = "fuzz";
  if ((mode & 2) == 0 && size >= 20) {
    std::uint32_t n = 0;
    std::memcpy(&n, data + 16, 4);
    if (n <= size - 20) id.assign(reinterpret_cast<const char*>(data + 20), n);
  }
  auto read = tovel_ui::decode_peak_file({data, size}, id, stamp);
  if (!read) {
    if (read.error().message().empty()) std::abort();
    return 0;
  }
  auto bytes = tovel_ui::encode_peak_file(id, *read, stamp.value_or(SourceStamp{}));
  if (!bytes) std::abort();
  auto again = tovel_ui::decode_peak_file(*bytes, id, stamp);
  if (!again) std::abort();
  auto bytes_again = tovel_ui::encode_peak_file(id, *again, stamp.value_or(SourceStamp{}));
  if (!bytes_again || *bytes_again != *bytes) std::abort();
  return 0;
}
