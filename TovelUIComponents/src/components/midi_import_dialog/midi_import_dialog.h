#pragma once
// The dialog that asks which optional kinds of a dropped MIDI file to import (markers,
// controller lanes, SysEx). A headless view: render() gives a plain node tree and clicks arrive
// by element id. It imports nothing itself; it hands the choice to its confirm callback.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "components/timeline/midi_import/midi_file.h"
#include "components/timeline/midi_import/midi_timeline_import.h"

namespace tovel_ui {

inline constexpr const char* kMidiImportDialogTypeName =
    "tovel_ui_components::components::midi_import_dialog::MidiImportDialog";

// One element of a rendered view: element id (may be empty), text, style tokens, children.
struct UiNode {
  std::string id;
  std::string text;
  std::vector<std::string> style;
  std::vector<UiNode> children;

  bool has_style(std::string_view token) const;
  // Depth-first search by element id.
  const UiNode* find(std::string_view element_id) const;
  // Every text of the subtree, depth first.
  void collect_texts(std::vector<std::string>& out) const;
};

using MidiImportConfirm = std::function<void(MidiImportOptions, trevak::Window&, trevak::App&)>;
using MidiImportCancel = std::function<void(trevak::Window&, trevak::App&)>;

// Window chrome operations the title row buttons use.
class DialogWindowChrome {
 public:
  virtual ~DialogWindowChrome() = default;
  virtual void minimize_window(trevak::Window& window) = 0;
  // Maximizes, or restores a maximized window.
  virtual void zoom_window(trevak::Window& window) = 0;
};

struct MidiImportOptionRow {
  std::string element_id;
  std::string title;
  std::string description;
  bool MidiImportOptions::*flag = nullptr;
};

// "1 note", "3 lanes", "0 points".
std::string midi_import_count_text(std::uint64_t count, std::string_view word);
// "120 notes · 3 tracks" or the note text alone.
std::string midi_import_summary_line(const MidiImportSummary& summary);
// The option rows of the kinds with a count above zero, in the order markers, controllers, SysEx.
std::vector<MidiImportOptionRow> midi_import_option_rows(const MidiImportSummary& summary);

// Theme colour with its fallback (the stand-in theme has no tokens set).
std::string theme_token_color(std::string_view token, std::string_view fallback);
// `over` (with its alpha) composited on the opaque `under`: "#RRGGBB".
std::string composite_hex_color(std::string_view over, std::string_view under);

struct MidiImportDialog {
  std::string file_name;
  std::shared_ptr<MidiImportConfirm> on_confirm;
  std::shared_ptr<MidiImportCancel> on_cancel;
  MidiImportSummary summary;
  MidiImportOptions options;

  UiNode render() const;
};

// Runs the click handler of `element_id` inside an update of the dialog's window. False when
// the window is gone or no handler has the id.
bool midi_import_dialog_click(trevak::App& app, trevak::WindowHandle window, const trevak::Entity<MidiImportDialog>& dialog,
                              DialogWindowChrome& chrome, std::string_view element_id);

}  // namespace tovel_ui
