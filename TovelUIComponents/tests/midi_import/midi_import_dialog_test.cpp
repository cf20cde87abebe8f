#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "common_testing/temp_dir.h"
#include "components/midi_import_dialog/midi_import_dialog.h"
#include "components/midi_import_dialog/midi_import_request.h"
#include "smf_builder.h"

namespace tovel_ui {
namespace {

using trevak::App;
using trevak::Entity;
using trevak::WindowHandle;

std::vector<std::string> texts(const UiNode& node) {
  std::vector<std::string> out;
  node.collect_texts(out);
  return out;
}

bool contains(const std::vector<std::string>& list, const std::string& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

TEST(MidiImportDialogView, SummaryAndOptionRows) {
  struct Case {
    MidiImportSummary summary;
    std::string line;
    std::vector<std::string> row_ids;
    std::vector<std::string> row_texts;
  } cases[] = {
      {{1, 1, 0, 0, 0, 0}, "1 note", {}, {}},
      {{3, 120, 0, 0, 0, 0}, "120 notes · 3 tracks", {}, {}},
      {{2, 0, 0, 0, 0, 0}, "0 notes · 2 tracks", {}, {}},
      {{1, 4, 5, 0, 0, 0}, "4 notes", {"midi-import-markers"}, {"Marqueurs (5)", "Ajouté à la règle de l'arrangement"}},
      {{1, 4, 0, 1, 1, 0},
       "4 notes",
       {"midi-import-controllers"},
       {"Lignes de contrôleurs (1 lane)", "CC, pitch bend, aftertouch — 1 point"}},
      {{1, 4, 0, 3, 0, 0}, "4 notes", {"midi-import-controllers"}, {"Lignes de contrôleurs (3 lanes)", "CC, pitch bend, aftertouch — 0 points"}},
      {{1, 0, 2, 2, 9, 7},
       "0 notes",
       {"midi-import-markers", "midi-import-controllers", "midi-import-sysex"},
       {"SysEx (7)", "Données propres au périphérique, conservées avec le clip"}},
  };
  for (const auto& c : cases) {
    MidiImportDialog dialog{"song", nullptr, nullptr, c.summary, {}};
    const UiNode tree = dialog.render();
    const auto all = texts(tree);
    EXPECT_TRUE(contains(all, c.line)) << c.line;
    std::vector<std::string> ids;
    for (const auto& row : midi_import_option_rows(c.summary)) ids.push_back(row.element_id);
    EXPECT_EQ(ids, c.row_ids) << c.line;
    for (const auto& id : {"midi-import-markers", "midi-import-controllers", "midi-import-sysex"}) {
      const bool listed = std::find(c.row_ids.begin(), c.row_ids.end(), id) != c.row_ids.end();
      EXPECT_EQ(tree.find(id) != nullptr, listed) << id;
    }
    for (const auto& t : c.row_texts) EXPECT_TRUE(contains(all, t)) << t;
    for (const auto& fixed : {"Importer un fichier MIDI", "Importer aussi", "All", "None", "Annuler", "Import",
                              "Les notes sont toujours importées."}) {
      EXPECT_TRUE(contains(all, fixed)) << fixed;
    }
  }
}

TEST(MidiImportDialogView, RowStyles) {
  MidiImportDialog dialog{"a very long file name", nullptr, nullptr, {1, 1, 1, 0, 0, 0}, {}};
  UiNode tree = dialog.render();
  const UiNode* row = tree.find("midi-import-markers");
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->has_style("hover-bg:#2F323A"));  // #FFFFFF0F over #22252E
  EXPECT_TRUE(row->children[0].has_style("checked"));
  ASSERT_EQ(row->children[0].children.size(), 1u);
  EXPECT_TRUE(row->children[0].children[0].has_style("icon:icons/check.svg"));
  dialog.options.markers = false;
  tree = dialog.render();
  row = tree.find("midi-import-markers");
  EXPECT_FALSE(row->children[0].has_style("checked"));
  EXPECT_TRUE(row->children[0].children.empty());
  const UiNode* body = tree.find("midi-import-body-scroll");
  ASSERT_NE(body, nullptr);
  EXPECT_TRUE(body->children[0].children[0].has_style("ellipsis"));
  EXPECT_TRUE(tree.find("midi-import-dialog-close")->has_style("accessible-name:Close window"));
  EXPECT_EQ(composite_hex_color("#00000000", "#123456"), "#123456");
  EXPECT_EQ(composite_hex_color("#FF0000", "#123456"), "#FF0000");
}

struct FakeWindows : MidiImportWindowServices {
  std::optional<std::string> fail_with;
  std::vector<WindowOpenOptions> opened;
  std::vector<std::optional<WindowBounds>> owner_candidates;
  int minimized = 0;
  int zoomed = 0;
  WindowBounds work_area{0, 0, 1920, 1080};

  std::expected<WindowHandle, std::string> open_window(App& app, const WindowOpenOptions& options) override {
    if (fail_with) return std::unexpected(*fail_with);
    opened.push_back(options);
    return app.open_window(options.title);
  }
  std::optional<WindowBounds> resolve_owner(std::optional<WindowBounds> studio) override {
    owner_candidates.push_back(studio);
    return studio;
  }
  WindowBounds monitor_work_area(std::optional<WindowBounds>) override { return work_area; }
  std::optional<std::uint32_t> display_id_for_owner_bounds(std::optional<WindowBounds> owner) override {
    return owner ? std::optional<std::uint32_t>(1) : std::nullopt;
  }
  void minimize_window(trevak::Window&) override { ++minimized; }
  void zoom_window(trevak::Window&) override { ++zoomed; }
};

TEST(MidiImportDialogView, ClicksChangeOptionsAndCallBack) {
  struct Case {
    std::vector<const char*> clicks;
    MidiImportOptions confirmed;
  } cases[] = {
      {{}, {true, true, true}},
      {{"midi-import-none"}, {false, false, false}},
      {{"midi-import-none", "midi-import-markers"}, {true, false, false}},
      {{"midi-import-markers", "midi-import-markers", "midi-import-sysex"}, {true, true, false}},
      {{"midi-import-none", "midi-import-all"}, {true, true, true}},
      {{"midi-import-controllers"}, {true, true, true}},  // no controllers row: no click target
  };
  for (const auto& c : cases) {
    App app;
    FakeWindows chrome;
    std::vector<MidiImportOptions> confirmed;
    int cancelled = 0;
    auto confirm = std::make_shared<MidiImportConfirm>(
        [&](MidiImportOptions o, trevak::Window& w, App&) {
          EXPECT_TRUE(w.removed());
          confirmed.push_back(o);
        });
    auto cancel = std::make_shared<MidiImportCancel>([&](trevak::Window&, App&) { ++cancelled; });
    WindowHandle window = app.open_window("Corvina");
    auto dialog = app.new_entity<MidiImportDialog>(kMidiImportDialogTypeName,
                                                   MidiImportDialog{"f", confirm, cancel, {1, 1, 2, 0, 0, 3}, {}});
    for (const char* id : c.clicks) midi_import_dialog_click(app, window, dialog, chrome, id);
    EXPECT_TRUE(midi_import_dialog_click(app, window, dialog, chrome, "external-window-minimize"));
    EXPECT_TRUE(midi_import_dialog_click(app, window, dialog, chrome, "external-window-maximize"));
    EXPECT_TRUE(app.window_open(window));
    EXPECT_TRUE(midi_import_dialog_click(app, window, dialog, chrome, "midi-import-confirm"));
    EXPECT_FALSE(app.window_open(window));
    ASSERT_EQ(confirmed.size(), 1u);
    EXPECT_EQ(confirmed[0], c.confirmed) << c.clicks.size();
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(chrome.minimized, 1);
    EXPECT_EQ(chrome.zoomed, 1);
  }
  for (const char* closer : {"midi-import-cancel", "midi-import-dialog-close"}) {
    App app;
    FakeWindows chrome;
    int confirmed = 0;
    bool open_during_cancel = false;
    WindowHandle window = app.open_window("Corvina");
    auto confirm = std::make_shared<MidiImportConfirm>([&](MidiImportOptions, trevak::Window&, App&) { ++confirmed; });
    auto cancel = std::make_shared<MidiImportCancel>(
        [&](trevak::Window& w, App& a) { open_during_cancel = a.window_open(window) && !w.removed(); });
    auto dialog = app.new_entity<MidiImportDialog>(kMidiImportDialogTypeName,
                                                   MidiImportDialog{"f", confirm, cancel, {1, 1, 1, 0, 0, 0}, {}});
    EXPECT_TRUE(midi_import_dialog_click(app, window, dialog, chrome, closer));
    EXPECT_TRUE(open_during_cancel) << closer;
    EXPECT_FALSE(app.window_open(window)) << closer;
    EXPECT_EQ(confirmed, 0);
    EXPECT_FALSE(midi_import_dialog_click(app, window, dialog, chrome, "midi-import-confirm"));
  }
}

TEST(MidiImportDialogView, BoundsKeepAwayFromWorkAreaEdges) {
  const WindowBounds area{0, 0, 1920, 1080};
  struct Case {
    std::optional<WindowBounds> owner;
    WindowBounds want;
  } cases[] = {
      {std::nullopt, {750, 350, 420, 380}},
      {WindowBounds{100, 100, 800, 600}, {290, 210, 420, 380}},
      {WindowBounds{-300, -200, 400, 300}, {8, 8, 420, 380}},
      {WindowBounds{1800, 900, 400, 300}, {1492, 692, 420, 380}},
  };
  for (const auto& c : cases) EXPECT_EQ(window_bounds_for_owner(c.owner, area, 420, 380), c.want);
}

// The studio side: a host entity, its timeline and a studio window where drops happen.
struct Studio {
  App app;
  std::shared_ptr<FakeWindows> windows = std::make_shared<FakeWindows>();
  Entity<Timeline> timeline = app.new_entity<Timeline>("Timeline");
  Entity<MidiImportHost> host;
  WindowHandle studio_window = app.open_window("Studio");
  hb::testing::TempDir dir;

  Studio() {
    MidiImportHost h;
    h.timeline = timeline;
    h.windows = windows;
    h.studio_window_bounds = WindowBounds{100, 100, 800, 600};
    host = app.new_entity<MidiImportHost>("MidiImportHost", std::move(h));
  }

  // A file with one marker, one note and one controller lane.
  std::string write_file(const std::string& name) {
    smf_test::Track t;
    t.meta(0, 0x06, "Go").ev(0, {0x90, 60, 100}).ev(0, {0xB0, 7, 9}).ev(96, {0x80, 60, 0}).end();
    const auto bytes = smf_test::file(0, 96, {t});
    const auto path = dir / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path.string();
  }

  // Notes only: imported at once, no request.
  std::string write_notes_only(const std::string& name) {
    smf_test::Track t;
    t.ev(0, {0x90, 60, 100}).ev(96, {0x80, 60, 0}).end();
    const auto bytes = smf_test::file(0, 96, {t});
    const auto path = dir / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path.string();
  }

  // The timeline's drop handling with the host's request handler installed (or none).
  bool drop(const std::string& path, bool with_handler = true, std::size_t deferred = 1) {
    MidiImportRequestHandler handler = [this](const MidiImportRequest& r, WindowHandle w, App& a) {
      handle_midi_import_request(host, r, w, a);
    };
    bool read = false;
    (void)studio_window.update(app, [&](trevak::Window&) {
      read = timeline.update(app, [&](Timeline& t, trevak::Context<Timeline>& cx) {
        return handle_midi_file_drop(t, path, std::nullopt, with_handler ? &handler : nullptr, studio_window, cx);
      });
      EXPECT_EQ(app.pending_effects(), deferred);  // the decision waits until the update ends
    });
    return read;
  }

  std::optional<WindowHandle> dialog_window() {
    return host.read([](const MidiImportHost& h) { return h.midi_import_window; });
  }
  Entity<MidiImportDialog> dialog() {
    return *host.read([](const MidiImportHost& h) { return h.midi_import_dialog; });
  }
  std::size_t clip_count() {
    return timeline.read([](const Timeline& t) {
      std::size_t n = 0;
      for (const auto& track : t.state.tracks) n += track.clips.size();
      return n;
    });
  }
  std::size_t marker_count() {
    return timeline.read([](const Timeline& t) { return t.state.markers.size(); });
  }
};

TEST(MidiImportRequestFlow, DialogThenSecondDropImportsAtOnce) {
  Studio s;
  const std::string first = s.write_file("first.mid");
  const std::string second = s.write_file("second.mid");
  s.drop(first);
  auto window = s.dialog_window();
  ASSERT_TRUE(window.has_value());
  EXPECT_EQ(s.clip_count(), 0u);
  ASSERT_EQ(s.windows->opened.size(), 1u);
  EXPECT_EQ(s.windows->opened[0].title, "Corvina");
  EXPECT_EQ(s.windows->opened[0].bounds, (WindowBounds{290, 210, 420, 380}));
  EXPECT_EQ(s.windows->opened[0].display, std::optional<std::uint32_t>(1));
  EXPECT_EQ(s.dialog().read([](const MidiImportDialog& d) { return d.file_name; }), "first");

  // A second drop while the dialog is open: imported at once with all options on.
  const auto changes_before = s.app.changes().count(s.host.id());
  s.drop(second);
  EXPECT_EQ(s.clip_count(), 1u);
  EXPECT_EQ(s.marker_count(), 1u);
  EXPECT_GT(s.app.changes().count(s.host.id()), changes_before);
  ASSERT_TRUE(s.dialog_window().has_value());
  EXPECT_EQ(s.dialog_window()->id(), window->id());
  EXPECT_EQ(s.windows->opened.size(), 1u);

  // The open dialog still imports its own file, without markers when they are unticked.
  EXPECT_TRUE(midi_import_dialog_click(s.app, *window, s.dialog(), *s.windows, "midi-import-markers"));
  EXPECT_TRUE(midi_import_dialog_click(s.app, *window, s.dialog(), *s.windows, "midi-import-confirm"));
  EXPECT_EQ(s.clip_count(), 2u);
  EXPECT_EQ(s.marker_count(), 1u);
  EXPECT_FALSE(s.dialog_window().has_value());
  EXPECT_FALSE(s.app.window_open(*window));
}

TEST(MidiImportRequestFlow, CancelImportsNothingAndNextDropOpensAnew) {
  Studio s;
  const std::string file = s.write_file("a.mid");
  s.drop(file);
  auto window = s.dialog_window();
  ASSERT_TRUE(window.has_value());
  EXPECT_TRUE(midi_import_dialog_click(s.app, *window, s.dialog(), *s.windows, "midi-import-cancel"));
  EXPECT_EQ(s.clip_count(), 0u);
  EXPECT_FALSE(s.dialog_window().has_value());
  s.drop(file);
  EXPECT_TRUE(s.dialog_window().has_value());
  EXPECT_EQ(s.windows->opened.size(), 2u);
  EXPECT_EQ(s.dialog().read([](const MidiImportDialog& d) { return d.options; }), (MidiImportOptions{true, true, true}));
}

TEST(MidiImportRequestFlow, FailedOpenImportsWithAllOptionsAndLogs) {
  Studio s;
  s.windows->fail_with = "no display";
  const std::string file = s.write_file("a.mid");
  testing::internal::CaptureStderr();
  s.drop(file);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[MidiImport] failed to open import dialog: no display\n"), std::string::npos) << err;
  EXPECT_EQ(s.clip_count(), 1u);
  EXPECT_EQ(s.marker_count(), 1u);
  EXPECT_EQ(s.timeline.read([](const Timeline& t) { return midi_content(t.state.tracks[0].clips[0])->controller_lanes.size(); }),
            1u);
  EXPECT_FALSE(s.dialog_window().has_value());
}

TEST(MidiImportRequestFlow, FileRemovedBeforeImport) {
  Studio s;
  const std::string file = s.write_file("gone.mid");
  s.drop(file);
  auto window = s.dialog_window();
  ASSERT_TRUE(window.has_value());
  std::filesystem::remove(file);
  const auto changes_before = s.app.changes().count(s.host.id());
  testing::internal::CaptureStderr();
  EXPECT_TRUE(midi_import_dialog_click(s.app, *window, s.dialog(), *s.windows, "midi-import-confirm"));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[MidiImport] nothing imported from " + file + "\n"), std::string::npos) << err;
  EXPECT_EQ(s.clip_count(), 0u);
  EXPECT_EQ(s.app.changes().count(s.host.id()), changes_before);
}

TEST(MidiImportRequestFlow, UnusableStudioBoundsAreNotOffered) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (WindowBounds bounds : {WindowBounds{nan, 0, 800, 600}, WindowBounds{0, 0, 1, 600}, WindowBounds{0, 0, 800, 0.5f}}) {
    Studio s;
    s.host.update(s.app, [&](MidiImportHost& h, auto&) { h.studio_window_bounds = bounds; });
    s.drop(s.write_file("a.mid"));
    ASSERT_EQ(s.windows->owner_candidates.size(), 1u);
    EXPECT_FALSE(s.windows->owner_candidates[0].has_value());
    EXPECT_EQ(s.windows->opened[0].bounds, (WindowBounds{750, 350, 420, 380}));
    EXPECT_FALSE(s.windows->opened[0].display.has_value());
  }
}

TEST(MidiImportRequestFlow, DropsWithoutOptionalDataOrHandlerImportAtOnce) {
  Studio s;
  EXPECT_TRUE(s.drop(s.write_notes_only("plain.mid"), true, 0));
  EXPECT_EQ(s.clip_count(), 1u);
  EXPECT_TRUE(s.windows->opened.empty());
  EXPECT_TRUE(s.drop(s.write_file("rich.mid"), false, 0));
  EXPECT_EQ(s.clip_count(), 2u);
  EXPECT_EQ(s.marker_count(), 1u);
  EXPECT_TRUE(s.windows->opened.empty());
  const std::string bad = (s.dir / "bad.mid").string();
  std::ofstream(bad) << "MThd";
  testing::internal::CaptureStderr();
  EXPECT_FALSE(s.drop(bad, true, 0));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("[MidiImport] parse failed path=" + bad + " err=truncated MIDI chunk\n"),
            std::string::npos);
  EXPECT_EQ(s.clip_count(), 2u);
}

TEST(MidiImportRequestFlow, RequestDroppedWhenItsWindowIsGone) {
  Studio s;
  auto clips = parse_midi_file(s.write_file("a.mid"));
  ASSERT_TRUE(clips);
  const auto request = make_midi_import_request(s.dir.path() / "a.mid", *clips, 0, 0);
  WindowHandle other = s.app.open_window("Other");
  (void)other.update(s.app, [&](trevak::Window& w) {
    handle_midi_import_request(s.host, request, other, s.app);
    w.mark_removed();
  });
  EXPECT_FALSE(s.dialog_window().has_value());
  EXPECT_TRUE(s.windows->opened.empty());
  EXPECT_EQ(s.clip_count(), 0u);
}

}  // namespace
}  // namespace tovel_ui
