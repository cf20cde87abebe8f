#include "audio_file/rauf_header.h"

namespace tovel_engine {
namespace {

class UnavailableRaufReader final : public RaufHeaderReader {
 public:
  hb::Result<RaufHeader, std::string> read_rauf_header(const std::filesystem::path&) const override {
    return std::unexpected(std::string("RAUF reader not available"));
  }
};

}  // namespace

const RaufHeaderReader& default_rauf_header_reader() noexcept {
  static const UnavailableRaufReader reader;
  return reader;
}

}  // namespace tovel_engine
