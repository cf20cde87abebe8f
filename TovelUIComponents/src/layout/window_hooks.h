#pragma once
// Window services the timeline code calls: the context-menu state, the owner of a new dialog and
// the modal progress dialog. Calls are recorded; the dialog's result is scripted.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace tovel_ui {

inline constexpr std::uint8_t kNoHighlightedEntry = 255;

struct ContextMenuState {
  bool open = false;
  std::optional<std::string> open_submenu_id;
  std::vector<std::string> menu_path;
  std::uint8_t highlighted_entry = kNoHighlightedEntry;
  bool operator==(const ContextMenuState&) const = default;

  // Sets the state to closed.
  void clear() { *this = ContextMenuState{}; }
};

// Bounds: x, y, width, height.
using WindowBounds = std::array<float, 4>;

struct DialogOwner {
  std::uint64_t window_id = 0;
  std::optional<WindowBounds> bounds;
  bool operator==(const DialogOwner&) const = default;
};

struct ProgressDialogRequest {
  DialogOwner owner;
  std::string title;
  std::string subtitle;
  std::string detail;
  bool operator==(const ProgressDialogRequest&) const = default;
};

struct WindowHooks {
  // Recorded calls.
  std::vector<std::optional<WindowBounds>> resolve_owner_calls;
  std::vector<ProgressDialogRequest> progress_dialogs;
  // Scripted: the owner window id, and the next dialog's failure text (none opens it).
  std::uint64_t owner_window_id = 1;
  std::optional<std::string> progress_dialog_failure;
  std::uint64_t next_window_id = 100;

  DialogOwner resolve_owner(std::optional<WindowBounds> preferred_bounds) {
    resolve_owner_calls.push_back(preferred_bounds);
    return {owner_window_id, preferred_bounds};
  }

  // The new dialog's window id, or the scripted failure.
  hb::Result<std::uint64_t, std::string> open_progress_dialog(const DialogOwner& owner, std::string_view title,
                                                              std::string_view subtitle, std::string_view detail) {
    progress_dialogs.push_back({owner, std::string(title), std::string(subtitle), std::string(detail)});
    if (progress_dialog_failure) return std::unexpected(*progress_dialog_failure);
    return next_window_id++;
  }
};

}  // namespace tovel_ui
