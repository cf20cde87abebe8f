#pragma once
// Session lifecycle services around the project file: the document a save encodes, built from a
// copy of the model, and the quick header probe that runs before an open.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "audio_file/rauf_header.h"
#include "components/timeline/state/timeline_state.h"
#include "project/format/project_document.h"

namespace tovel_ui {

// What the document takes from the session besides the model: identity, time stamps, the asset
// table last saved or imported, and the ARA archives the open ARA sessions stored.
struct ProjectSessionInfo {
  std::string project_id;
  std::string project_name = "Session sans titre";
  std::uint64_t created_at = 0;
  std::uint64_t modified_at = 0;
  std::vector<ProjectAudioAsset> audio_assets;
  std::vector<ProjectAraDocument> ara_documents;
};

// The document of a save, built from `timeline` (a clone of the model). Raw recording files
// (".rauf") become Recording clips whose rate and channels come from the file's header.
ProjectDocument build_project_document(const TimelineState& timeline, const ProjectSessionInfo& session,
                                       const tovel_engine::RaufHeaderReader& rauf_reader =
                                           tovel_engine::default_rauf_header_reader());

// The file's format version after checking its first 20 bytes (size, magic, version). An XML
// file is checked as a track archive instead and gives no version.
ProjectResult<std::optional<std::uint32_t>> probe_project_header(const std::filesystem::path& path);

// "#RRGGBB" of a colour, components clamped to 0..1.
std::string track_color_text(const TrackColor& color);

}  // namespace tovel_ui
