#pragma once
// A RAUF header reader that returns a scripted header or error and records the paths it was given.
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "audio_file/rauf_header.h"

namespace tovel_engine::testing {

class FakeRaufHeaderReader final : public RaufHeaderReader {
 public:
  explicit FakeRaufHeaderReader(hb::Result<RaufHeader, std::string> result) : result_(std::move(result)) {}

  hb::Result<RaufHeader, std::string> read_rauf_header(const std::filesystem::path& path) const override;

  std::vector<std::filesystem::path> calls() const;

 private:
  hb::Result<RaufHeader, std::string> result_;
  mutable std::mutex mutex_;
  mutable std::vector<std::filesystem::path> calls_;
};

}  // namespace tovel_engine::testing
