#include "rauf_fake_header_reader.h"

namespace tovel_engine::testing {

hb::Result<RaufHeader, std::string> FakeRaufHeaderReader::read_rauf_header(const std::filesystem::path& path) const {
  const std::lock_guard lock(mutex_);
  calls_.push_back(path);
  return result_;
}

std::vector<std::filesystem::path> FakeRaufHeaderReader::calls() const {
  const std::lock_guard lock(mutex_);
  return calls_;
}

}  // namespace tovel_engine::testing
