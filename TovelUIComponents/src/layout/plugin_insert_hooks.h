#pragma once
// Plug-in insert services the timeline code calls (project install, freeze, unfreeze); each call
// is recorded.
#include <string>
#include <string_view>
#include <vector>

namespace tovel_ui {

struct PluginInsertHooks {
  std::vector<std::string> install_on_load_calls;  // session folders, one per install
  std::vector<std::string> freeze_calls;           // track ids
  std::vector<std::string> unfreeze_calls;         // track ids

  void install_project_on_load(std::string_view session_folder) { install_on_load_calls.emplace_back(session_folder); }
  void freeze_track(std::string_view track_id) { freeze_calls.emplace_back(track_id); }
  void unfreeze_track(std::string_view track_id) { unfreeze_calls.emplace_back(track_id); }
};

}  // namespace tovel_ui
