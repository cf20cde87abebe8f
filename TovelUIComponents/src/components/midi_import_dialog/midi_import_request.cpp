#include "components/midi_import_dialog/midi_import_request.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "common/logger.h"

namespace tovel_ui {

bool midi_import_needs_dialog(const MidiImportSummary& summary) noexcept {
  return summary.marker_count > 0 || summary.controller_lane_count > 0 || summary.sysex_count > 0;
}

MidiImportRequest make_midi_import_request(const std::string& path, const std::vector<MidiImportClip>& clips, float x,
                                           float y) {
  return MidiImportRequest{path, default_import_name(path), summarize_midi_import(clips), x, y};
}

bool handle_midi_file_drop(Timeline& timeline, const std::string& path, std::optional<std::pair<float, float>> drop_point,
                           const MidiImportRequestHandler* on_request, trevak::WindowHandle window,
                           trevak::Context<Timeline>& cx) {
  auto clips = parse_midi_file(path);
  if (!clips) return false;
  const float x = drop_point ? drop_point->first : 0.0f;
  const float y = drop_point ? drop_point->second : 1e9f;
  MidiImportRequest request = make_midi_import_request(path, *clips, x, y);
  if (!midi_import_needs_dialog(request.summary) || on_request == nullptr || !*on_request) {
    import_midi_into_timeline(timeline, path, std::move(*clips), MidiImportOptions{}, x, y, cx);
    return true;
  }
  (*on_request)(request, window, cx.app());
  return true;
}

WindowBounds window_bounds_for_owner(std::optional<WindowBounds> owner, const WindowBounds& work_area, float width,
                                     float height) {
  const WindowBounds& centre_on = owner ? *owner : work_area;
  WindowBounds b{centre_on.x + (centre_on.width - width) / 2.0f, centre_on.y + (centre_on.height - height) / 2.0f, width,
                 height};
  constexpr float kMargin = 8.0f;
  auto keep_inside = [&](float pos, float start, float extent, float size) {
    const float low = start + kMargin;
    const float high = start + extent - kMargin - size;
    return std::max(low, std::min(pos, high));
  };
  b.x = keep_inside(b.x, work_area.x, work_area.width, width);
  b.y = keep_inside(b.y, work_area.y, work_area.height, height);
  return b;
}

void handle_midi_import_request(const trevak::Entity<MidiImportHost>& host, const MidiImportRequest& request,
                                trevak::WindowHandle window, trevak::App& app) {
  app.push_effect([host, request, window](trevak::App& a) {
    (void)window.update(a, [&](trevak::Window&) {
      host.update(a, [&](MidiImportHost& h, trevak::Context<MidiImportHost>& cx) {
        open_midi_import_dialog(host, h, request, cx);
      });
    });
  });
}

void open_midi_import_dialog(const trevak::Entity<MidiImportHost>& self, MidiImportHost& host, MidiImportRequest request,
                             trevak::Context<MidiImportHost>& cx) {
  if (host.midi_import_window) {
    import_midi_file_command(host, request, MidiImportOptions{}, cx);
    return;
  }
  trevak::App& app = cx.app();
  // Weak: the host owns the dialog, which owns these callbacks.
  const trevak::WeakEntity<MidiImportHost> weak(self);
  auto confirm = std::make_shared<MidiImportConfirm>(
      [weak, request](MidiImportOptions options, trevak::Window&, trevak::App& a) {
        (void)weak.update(a, [&](MidiImportHost& h, trevak::Context<MidiImportHost>& hcx) {
          h.midi_import_window.reset();
          h.midi_import_dialog.reset();
          import_midi_file_command(h, request, options, hcx);
        });
      });
  auto cancel = std::make_shared<MidiImportCancel>([weak](trevak::Window&, trevak::App& a) {
    (void)weak.update(a, [&](MidiImportHost& h, trevak::Context<MidiImportHost>&) {
      h.midi_import_window.reset();
      h.midi_import_dialog.reset();
    });
  });

  std::optional<WindowBounds> studio;
  if (const auto& b = host.studio_window_bounds; b && std::isfinite(b->x) && std::isfinite(b->y) &&
                                                 std::isfinite(b->width) && std::isfinite(b->height) && b->width > 1.0f &&
                                                 b->height > 1.0f) {
    studio = b;
  }
  std::expected<trevak::WindowHandle, std::string> opened = std::unexpected(std::string("no window system"));
  if (host.windows) {
    const std::optional<WindowBounds> owner = host.windows->resolve_owner(studio);
    WindowOpenOptions options;
    options.bounds = window_bounds_for_owner(owner, host.windows->monitor_work_area(owner), kMidiImportDialogWidth,
                                             kMidiImportDialogHeight);
    options.display = host.windows->display_id_for_owner_bounds(owner);
    options.title = "Corvina";
    opened = host.windows->open_window(app, options);
  }
  if (!opened) {
    hb::write_stderr(fmt::format("[MidiImport] failed to open import dialog: {}\n", opened.error()));
    import_midi_file_command(host, request, MidiImportOptions{}, cx);
    return;
  }
  host.midi_import_dialog = app.new_entity<MidiImportDialog>(
      kMidiImportDialogTypeName,
      MidiImportDialog{request.file_name, std::move(confirm), std::move(cancel), request.summary, MidiImportOptions{}});
  host.midi_import_window = *opened;
}

void import_midi_file_command(MidiImportHost& host, const MidiImportRequest& request, MidiImportOptions options,
                              trevak::Context<MidiImportHost>& cx) {
  const std::string path = request.path;
  const bool imported = host.timeline.update(cx.app(), [&](Timeline& timeline, trevak::Context<Timeline>& tcx) {
    auto parsed = parse_midi_file(path);
    if (!parsed) return false;
    return import_midi_into_timeline(timeline, path, std::move(*parsed), options, request.position_x,
                                     request.position_y, tcx);
  });
  if (imported) {
    cx.notify();
  } else {
    hb::write_stderr(fmt::format("[MidiImport] nothing imported from {}\n", path));
  }
}

}  // namespace tovel_ui
