#include "components/midi_import_dialog/midi_import_dialog.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "common/numbers.h"

namespace tovel_ui {

namespace {

struct Rgba {
  double r = 0, g = 0, b = 0, a = 1;
};

Rgba parse_hex(std::string_view text) {
  Rgba c;
  if (text.starts_with('#')) text.remove_prefix(1);
  auto channel = [&](std::size_t at) -> double {
    if (text.size() < at + 2) return 1.0;
    auto v = hb::parse_hex_u64(text.substr(at, 2));
    return v ? static_cast<double>(*v) / 255.0 : 0.0;
  };
  c.r = channel(0);
  c.g = channel(2);
  c.b = channel(4);
  c.a = text.size() >= 8 ? channel(6) : 1.0;
  return c;
}

std::string color_token(std::string_view property, std::string_view token, std::string_view fallback) {
  return fmt::format("{}:{}={}", property, token, theme_token_color(token, fallback));
}

UiNode text_node(std::string text, std::vector<std::string> style) {
  return UiNode{{}, std::move(text), std::move(style), {}};
}

UiNode neutral_button(std::string id, std::string label) {
  UiNode b{std::move(id), {}, {"button", "h:32", "min-w:72", "px:12", "radius:6", "cursor:pointer",
                               color_token("bg", "button.bg", "#22252E"), color_token("hover-bg", "state.hover", "#FFFFFF0F"),
                               color_token("pressed-bg", "state.recessed", "#0000001F"),
                               color_token("border", "button.border", "#FFFFFF12"),
                               color_token("focus-ring", "state.focusRing", "#A4DE02E0")},
           {}};
  b.children.push_back(text_node(std::move(label), {"text:12", "weight:500", color_token("color", "button.text", "#EBEDF2")}));
  return b;
}

UiNode window_button(std::string id, std::string glyph_kind, std::string icon, std::string hover_token,
                     std::string hover_fallback, std::string accessible_name) {
  UiNode b{std::move(id), {}, {"w:40", "h:32", "center", "cursor:pointer", color_token("hover-bg", hover_token, hover_fallback),
                               color_token("pressed-bg", "button.bgPressed", "#1A1D24"),
                               "accessible-name:" + accessible_name},
           {}};
  b.children.push_back(UiNode{{}, {}, {"glyph:" + glyph_kind, "icon:" + icon, "size:10", color_token("color", "text.faint", "#6F7480")}, {}});
  return b;
}

UiNode option_row(const MidiImportOptionRow& row, bool ticked) {
  UiNode column{{}, {}, {"flex-col", "gap:1"}, {}};
  UiNode clickable{row.element_id, {}, {"flex-row", "items-center", "gap:8", "min-h:24", "px:4", "radius:6", "cursor:pointer",
                                        color_token("focus-ring", "state.focusRing", "#A4DE02E0"),
                                        "hover-bg:" + composite_hex_color(theme_token_color("state.hover", "#FFFFFF0F"),
                                                                          theme_token_color("surface.panel", "#22252E"))},
                   {}};
  UiNode box{{}, {}, {"checkbox", "w:14", "h:14", "shrink:0", "center", "radius:4", "border:1"}, {}};
  if (ticked) {
    box.style.push_back("checked");
    box.style.push_back(color_token("border-color", "accent.primary", "#A4DE02"));
    box.style.push_back(color_token("bg", "accent.primary", "#A4DE02"));
    box.children.push_back(UiNode{{}, {}, {"icon:icons/check.svg", "w:10", "h:10", color_token("color", "accent.onAccent", "#0A0A0A")}, {}});
  } else {
    box.style.push_back(color_token("border-color", "border.strong", "#FFFFFF33"));
    box.style.push_back(color_token("bg", "surface.input", "#0E1015"));
  }
  clickable.children.push_back(std::move(box));
  clickable.children.push_back(text_node(row.title, {"text:12", color_token("color", "text.secondary", "#B9BDC6")}));
  column.children.push_back(std::move(clickable));
  column.children.push_back(text_node(row.description, {"pl:22", "text:10", color_token("color", "text.muted", "#8F949F")}));
  return column;
}

}  // namespace

bool UiNode::has_style(std::string_view token) const {
  return std::find(style.begin(), style.end(), token) != style.end();
}

const UiNode* UiNode::find(std::string_view element_id) const {
  if (id == element_id) return this;
  for (const auto& c : children) {
    if (const UiNode* f = c.find(element_id)) return f;
  }
  return nullptr;
}

void UiNode::collect_texts(std::vector<std::string>& out) const {
  if (!text.empty()) out.push_back(text);
  for (const auto& c : children) c.collect_texts(out);
}

std::string midi_import_count_text(std::uint64_t count, std::string_view word) {
  return fmt::format("{} {}{}", count, word, count == 1 ? "" : "s");
}

std::string midi_import_summary_line(const MidiImportSummary& summary) {
  std::string notes = midi_import_count_text(summary.note_count, "note");
  if (summary.track_count > 1) return fmt::format("{} · {} tracks", notes, summary.track_count);
  return notes;
}

std::vector<MidiImportOptionRow> midi_import_option_rows(const MidiImportSummary& summary) {
  std::vector<MidiImportOptionRow> rows;
  if (summary.marker_count > 0) {
    rows.push_back({"midi-import-markers", fmt::format("Marqueurs ({})", summary.marker_count),
                    "Ajouté à la règle de l'arrangement", &MidiImportOptions::markers});
  }
  if (summary.controller_lane_count > 0) {
    rows.push_back({"midi-import-controllers",
                    fmt::format("Lignes de contrôleurs ({})", midi_import_count_text(summary.controller_lane_count, "lane")),
                    "CC, pitch bend, aftertouch — " + midi_import_count_text(summary.controller_point_count, "point"),
                    &MidiImportOptions::controllers});
  }
  if (summary.sysex_count > 0) {
    rows.push_back({"midi-import-sysex", fmt::format("SysEx ({})", summary.sysex_count),
                    "Données propres au périphérique, conservées avec le clip", &MidiImportOptions::sysex});
  }
  return rows;
}

std::string theme_token_color(std::string_view /*token*/, std::string_view fallback) { return std::string(fallback); }

std::string composite_hex_color(std::string_view over, std::string_view under) {
  const Rgba o = parse_hex(over);
  const Rgba u = parse_hex(under);
  const double a = std::clamp(o.a, 0.0, 1.0);
  auto mix = [&](double top, double bottom) {
    const double v = std::clamp(top * a + bottom * (1.0 - a), 0.0, 1.0);
    return static_cast<unsigned>(std::lround(v * 255.0));
  };
  return fmt::format("#{:02X}{:02X}{:02X}", mix(o.r, u.r), mix(o.g, u.g), mix(o.b, u.b));
}

UiNode MidiImportDialog::render() const {
  UiNode root{{}, {}, {"flex-col", "w:100%", "h:100%", "overflow:hidden", "font:ui", color_token("bg", "surface.window", "#16181F")}, {}};

  UiNode title_row{{}, {}, {"flex-row", "items-center", "h:32", "pl:12", "pr:0", color_token("border-b", "border.subtle", "#FFFFFF14"),
                            color_token("bg", "surface.titlebar", "#14161C")},
                   {}};
  title_row.children.push_back(UiNode{{}, "Importer un fichier MIDI", {"title-bar", "grow:1", "width-arg:600"}, {}});
  title_row.children.push_back(window_button("external-window-minimize", "minimize", "icons/generic_minimize.svg",
                                             "surface.controlHover", "#31353F", "Minimize"));
  title_row.children.push_back(window_button("external-window-maximize", "maximize", "icons/generic_maximize.svg",
                                             "surface.controlHover", "#31353F", "Maximize or restore window"));
  title_row.children.push_back(window_button("midi-import-dialog-close", "close", "icons/generic_close.svg", "accent.danger",
                                             "#F2645F", "Close window"));
  root.children.push_back(std::move(title_row));

  UiNode body{"midi-import-body-scroll", {}, {"flex-col", "grow:1", "shrink:1", "basis:0", "min-h:0", "gap:14", "p:16",
                                              "scroll-y", color_token("bg", "surface.base", "#1A1D24")},
              {}};
  UiNode header{{}, {}, {"flex-col", "gap:2"}, {}};
  header.children.push_back(text_node(file_name, {"text:12", "weight:600", color_token("color", "text.primary", "#EBEDF2"),
                                                  "nowrap", "overflow:hidden", "ellipsis"}));
  header.children.push_back(text_node(midi_import_summary_line(summary), {"text:10", color_token("color", "text.muted", "#8F949F")}));
  body.children.push_back(std::move(header));

  UiNode section{{}, {}, {"flex-col", "gap:6"}, {}};
  UiNode section_head{{}, {}, {"flex-row", "items-center", "gap:8"}, {}};
  section_head.children.push_back(text_node("Importer aussi", {"section-label", "h:14", "text:10.5", "weight:600",
                                                               color_token("color", "text.faint", "#6F7480")}));
  section_head.children.push_back(UiNode{{}, {}, {"spacer", "grow:1"}, {}});
  section_head.children.push_back(neutral_button("midi-import-all", "All"));
  section_head.children.push_back(neutral_button("midi-import-none", "None"));
  section.children.push_back(std::move(section_head));
  for (const auto& row : midi_import_option_rows(summary)) section.children.push_back(option_row(row, options.*row.flag));
  body.children.push_back(std::move(section));
  body.children.push_back(text_node("Les notes sont toujours importées.",
                                    {"text:10", "line-h:15", color_token("color", "text.faint", "#6F7480")}));
  root.children.push_back(std::move(body));

  UiNode footer{{}, {}, {"flex-row", "items-center", "gap:8", "px:16", "py:10", color_token("border-t", "border.panel", "#FFFFFF0D"),
                         color_token("bg", "surface.panel", "#22252E")},
                {}};
  footer.children.push_back(UiNode{{}, {}, {"spacer", "grow:1"}, {}});
  footer.children.push_back(neutral_button("midi-import-cancel", "Annuler"));
  UiNode confirm{"midi-import-confirm", {}, {"button", "h:32", "min-w:96", "px:12", "radius:6", "cursor:pointer",
                                             color_token("bg", "accent.primary", "#A4DE02"),
                                             color_token("hover-bg", "accent.primaryHover", "#C6F04A"),
                                             color_token("pressed-bg", "accent.pressed", "#7FAE00"),
                                             color_token("focus-ring", "state.focusRing", "#A4DE02E0")},
                 {}};
  confirm.children.push_back(text_node("Import", {"text:12", "weight:500", color_token("color", "text.inverse", "#0E1015")}));
  footer.children.push_back(std::move(confirm));
  root.children.push_back(std::move(footer));
  return root;
}

bool midi_import_dialog_click(trevak::App& app, trevak::WindowHandle window, const trevak::Entity<MidiImportDialog>& dialog,
                              DialogWindowChrome& chrome, std::string_view element_id) {
  bool handled = false;
  auto result = window.update(app, [&](trevak::Window& w) {
    auto set_all = [&](bool on) {
      dialog.update(app, [&](MidiImportDialog& d, trevak::Context<MidiImportDialog>& cx) {
        d.options = MidiImportOptions{on, on, on};
        cx.notify();
      });
      handled = true;
    };
    if (element_id == "midi-import-all") return set_all(true);
    if (element_id == "midi-import-none") return set_all(false);
    if (element_id == "midi-import-markers" || element_id == "midi-import-controllers" || element_id == "midi-import-sysex") {
      dialog.update(app, [&](MidiImportDialog& d, trevak::Context<MidiImportDialog>& cx) {
        for (const auto& row : midi_import_option_rows(d.summary)) {
          if (row.element_id != element_id) continue;
          d.options.*row.flag = !(d.options.*row.flag);
          cx.notify();
          handled = true;
        }
      });
      return;
    }
    if (element_id == "midi-import-confirm") {
      auto [options, confirm] = dialog.read([](const MidiImportDialog& d) { return std::pair(d.options, d.on_confirm); });
      w.mark_removed();
      if (confirm && *confirm) (*confirm)(options, w, app);
      handled = true;
      return;
    }
    if (element_id == "midi-import-cancel" || element_id == "midi-import-dialog-close") {
      auto cancel = dialog.read([](const MidiImportDialog& d) { return d.on_cancel; });
      if (cancel && *cancel) (*cancel)(w, app);
      w.mark_removed();
      handled = true;
      return;
    }
    if (element_id == "external-window-minimize") {
      chrome.minimize_window(w);
      handled = true;
    } else if (element_id == "external-window-maximize") {
      chrome.zoom_window(w);
      handled = true;
    }
  });
  return result.has_value() && handled;
}

}  // namespace tovel_ui
