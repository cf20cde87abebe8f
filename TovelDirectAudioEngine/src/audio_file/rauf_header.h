#pragma once
// Header of a RAUF recording file. The reader is an interface: the recording subsystem supplies
// the real one; until then the default reader refuses every file.
#include <cstdint>
#include <filesystem>
#include <string>

#include "common/result.h"

namespace tovel_engine {

inline constexpr std::uint32_t kRaufSampleFormatI32 = 3;  // any other code: 32-bit float

struct RaufHeader {
  std::uint64_t data_offset = 0;
  std::uint64_t frame_count = 0;
  bool frame_count_known = false;
  bool interleaved = true;
  std::uint16_t channels = 0;
  std::uint32_t sample_format = 0;
  std::uint32_t sample_rate = 0;
};

class RaufHeaderReader {
 public:
  virtual ~RaufHeaderReader() = default;
  virtual hb::Result<RaufHeader, std::string> read_rauf_header(const std::filesystem::path& path) const = 0;
};

// The process's reader until the recording subsystem provides one: fails with
// "RAUF reader not available".
const RaufHeaderReader& default_rauf_header_reader() noexcept;

}  // namespace tovel_engine
