#include "project/format/connection_records.h"

#include <unordered_set>
#include <utility>

namespace tovel_ui {

namespace {

ProjectResult<ProjectConnectionPortMap> read_port_map(PayloadReader& r) {
  ProjectConnectionPortMap m;
  TOVEL_TRY_READ(m.slot, r.take_u32());
  TOVEL_TRY_READ(m.device_id, r.take_string());
  TOVEL_TRY_READ(m.label, r.take_string());
  TOVEL_TRY_READ(m.channel, r.take_u32());
  return m;
}

}  // namespace

ProjectResult<ProjectAudioConnection> read_audio_connection(PayloadReader& reader) {
  ProjectAudioConnection c;
  TOVEL_TRY_READ(c.id, reader.take_string());
  if (c.id.empty()) return std::unexpected(ProjectFileError::invalid_data("audio connection with empty id"));
  TOVEL_TRY_READ(c.name, reader.take_string());
  TOVEL_TRY_READ(c.direction, reader.take_string());
  if (c.direction != "input" && c.direction != "output") {
    return std::unexpected(ProjectFileError::invalid_data("unknown audio connection direction " + c.direction));
  }
  TOVEL_TRY_READ(c.channel_layout, reader.take_string());
  if (c.channel_layout != "mono" && c.channel_layout != "stereo" && c.channel_layout != "custom") {
    return std::unexpected(ProjectFileError::invalid_data("unknown audio channel layout " + c.channel_layout));
  }
  TOVEL_TRY_READ(c.channel_count, reader.take_u32());
  if (c.channel_count > kMaxAudioConnectionChannels) {
    return std::unexpected(ProjectFileError::invalid_data("invalid audio connection channel count"));
  }
  TOVEL_TRY_READ(c.device, reader.take_option_string());
  TOVEL_TRY_READ(c.enabled, reader.take_bool());
  std::uint32_t count = 0;
  TOVEL_TRY_READ(count, reader.take_count({1024, 12, "invalid audio connection binding count"}));
  TOVEL_TRY_READ(c.port_map, reader.take_items(count, 12, read_port_map));
  return c;
}

ProjectResult<std::vector<ProjectAudioConnection>> read_audio_connections(PayloadReader& reader,
                                                                          std::uint32_t version) {
  std::vector<ProjectAudioConnection> connections;
  if (version < kAudioConnectionsSince) return connections;
  std::uint32_t count = 0;
  TOVEL_TRY_READ(count, reader.take_count({100000, 26, "invalid audio connection count"}));
  connections.reserve(reader.reservable(count, 26));
  std::unordered_set<std::string> seen;
  for (std::uint32_t i = 0; i < count; ++i) {
    ProjectAudioConnection c;
    TOVEL_TRY_READ(c, read_audio_connection(reader));
    if (!seen.insert(c.id).second) {
      return std::unexpected(ProjectFileError::invalid_data("duplicate audio connection id " + c.id));
    }
    connections.push_back(std::move(c));
  }
  return connections;
}

}  // namespace tovel_ui
