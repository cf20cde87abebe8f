#pragma once
// Audio connection records of the project payload (named input and output buses bound to
// device channels), checked while they are read.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "project/format/payload_reader.h"

namespace tovel_ui {

struct ProjectConnectionPortMap {
  std::uint32_t slot = 0;
  std::string device_id;
  std::string label;
  std::uint32_t channel = 0;
  bool operator==(const ProjectConnectionPortMap&) const = default;
};

struct ProjectAudioConnection {
  std::string id;                // not empty, unique within the document
  std::string name;
  std::string direction;         // "input" or "output"
  std::string channel_layout;    // "mono", "stereo" or "custom"
  std::uint32_t channel_count = 0;  // at most 1,024
  std::optional<std::string> device;
  bool enabled = true;
  std::vector<ProjectConnectionPortMap> port_map;  // at most 1,024
  bool operator==(const ProjectAudioConnection&) const = default;
};

inline constexpr std::uint32_t kAudioConnectionsSince = 34;
inline constexpr std::uint32_t kMaxAudioConnectionChannels = 1024;

ProjectResult<ProjectAudioConnection> read_audio_connection(PayloadReader& reader);
// The document's connection list (nothing before version 34); refuses repeated ids.
ProjectResult<std::vector<ProjectAudioConnection>> read_audio_connections(PayloadReader& reader, std::uint32_t version);

}  // namespace tovel_ui
