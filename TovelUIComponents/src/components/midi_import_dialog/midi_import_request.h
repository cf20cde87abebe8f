#pragma once
// From a dropped MIDI file to its import: the request handler postpones the decision until the
// current update has ended, then imports at once (a dialog is already open, or the dialog
// window cannot be opened) or opens the import dialog, whose confirm callback runs the import.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/app.h"
#include "components/midi_import_dialog/midi_import_dialog.h"
#include "components/timeline/midi_import/midi_timeline_import.h"
#include "components/timeline/state/timeline.h"

namespace tovel_ui {

struct MidiImportRequest {
  std::string path;
  std::string file_name;
  MidiImportSummary summary;
  float position_x = 0.0f;
  float position_y = 0.0f;
  bool operator==(const MidiImportRequest&) const = default;
};

// Whether a parsed file goes through the dialog: it holds markers, controller lanes or SysEx.
bool midi_import_needs_dialog(const MidiImportSummary& summary) noexcept;
MidiImportRequest make_midi_import_request(const std::string& path, const std::vector<MidiImportClip>& clips, float x,
                                           float y);

using MidiImportRequestHandler =
    std::function<void(const MidiImportRequest&, trevak::WindowHandle, trevak::App&)>;

// A MIDI file dropped on the timeline: parses and counts it (stopping when the reader refuses
// it), places it at the drop point (x 0 and y 1e9 without one), then imports at once with all
// options on when it holds no markers, controller lanes or SysEx or when there is no handler,
// and otherwise hands a request to the handler. True when the file was read.
bool handle_midi_file_drop(Timeline& timeline, const std::string& path, std::optional<std::pair<float, float>> drop_point,
                           const MidiImportRequestHandler* on_request, trevak::WindowHandle window,
                           trevak::Context<Timeline>& cx);

struct WindowBounds {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  bool operator==(const WindowBounds&) const = default;
};

struct WindowOpenOptions {
  WindowBounds bounds;
  std::optional<std::uint32_t> display;
  std::string title;
};

// Bounds of the size centred on the owner (on the work area without one), moved to keep at least
// 8 px from every edge of the work area.
WindowBounds window_bounds_for_owner(std::optional<WindowBounds> owner, const WindowBounds& work_area, float width,
                                     float height);

// What the opener needs of the window system.
class MidiImportWindowServices : public DialogWindowChrome {
 public:
  // Opens a window (drawing its first frame); the error's text when it cannot.
  virtual std::expected<trevak::WindowHandle, std::string> open_window(trevak::App& app,
                                                                       const WindowOpenOptions& options) = 0;
  // The owner window's bounds from the candidates (no explicit owner, the studio bounds).
  virtual std::optional<WindowBounds> resolve_owner(std::optional<WindowBounds> studio_bounds) = 0;
  // Work area of the monitor holding the owner's centre, else of the primary monitor.
  virtual WindowBounds monitor_work_area(std::optional<WindowBounds> owner) = 0;
  // Display holding the centre of the owner bounds.
  virtual std::optional<std::uint32_t> display_id_for_owner_bounds(std::optional<WindowBounds> owner) = 0;
};

// The studio layout's part in MIDI import.
struct MidiImportHost {
  trevak::Entity<Timeline> timeline;
  // Set while a dialog opened here is open.
  std::optional<trevak::WindowHandle> midi_import_window;
  std::optional<trevak::Entity<MidiImportDialog>> midi_import_dialog;
  std::optional<WindowBounds> studio_window_bounds;
  std::shared_ptr<MidiImportWindowServices> windows;
};

inline constexpr float kMidiImportDialogWidth = 420.0f;
inline constexpr float kMidiImportDialogHeight = 380.0f;

// Queues the decision as an effect on the app; a request whose window is gone by then is dropped.
void handle_midi_import_request(const trevak::Entity<MidiImportHost>& host, const MidiImportRequest& request,
                                trevak::WindowHandle window, trevak::App& app);

// The postponed step, inside an update of the drop's window and of the host.
void open_midi_import_dialog(const trevak::Entity<MidiImportHost>& self, MidiImportHost& host, MidiImportRequest request,
                             trevak::Context<MidiImportHost>& cx);

// Reads the file again and imports it; notifies the host, or logs "nothing imported from".
void import_midi_file_command(MidiImportHost& host, const MidiImportRequest& request, MidiImportOptions options,
                              trevak::Context<MidiImportHost>& cx);

}  // namespace tovel_ui
