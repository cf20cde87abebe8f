#pragma once
// The catalogue of built-in effects and synthesizers: the one table shared by the studio and
// the plug-in host.
#include <array>
#include <optional>
#include <string_view>

namespace builtin_plugins {

struct BuiltinPluginInfo {
  std::string_view id;  // compared byte for byte
  std::string_view display_name;
  std::string_view category;
  bool is_instrument = false;
  bool host_enabled = false;
};

inline constexpr std::array<BuiltinPluginInfo, 15> kBuiltinPlugins = {{
    {"tessamp", "Tessamp", "Multi-FX", false, true},
    {"bandeq8", "BandEQ-8", "EQ", false, true},
    {"dynacomp", "DynaComp", "Dynamics", false, false},
    {"optoamp", "Opto-Amp", "Dynamics", false, true},
    {"quickcomp", "Quick-Comp", "Dynamics", false, true},
    {"stripdesk", "StripDesk", "Effect", false, true},
    {"delayroom", "DelayRoom", "Delay", false, true},
    {"hallroom", "HallRoom", "Reverb", false, true},
    {"fetpunch", "FET-Punch", "Dynamics", false, true},
    {"peakwall", "PeakWall", "Dynamics", false, true},
    {"softclip", "SoftClip", "Dynamics", false, true},
    {"attackshape", "AttackShape", "Dynamics", false, true},
    {"consolepre", "ConsolePre", "EQ", false, false},
    {"purrsynth", "PurrSynth", "Instrument", true, false},
    {"foldsynth", "FoldSynth", "Instrument", true, true},
}};

// The prefix a built-in id may carry, removed once before matching.
inline constexpr std::string_view kBuiltinIdPrefix = "builtin:";

// The row an id names, after removing one "builtin:" prefix; none when no row matches exactly.
constexpr std::optional<BuiltinPluginInfo> canonical_builtin_plugin_id(std::string_view text) noexcept {
  if (text.size() >= kBuiltinIdPrefix.size() && text.substr(0, kBuiltinIdPrefix.size()) == kBuiltinIdPrefix) {
    text.remove_prefix(kBuiltinIdPrefix.size());
  }
  for (const auto& row : kBuiltinPlugins) {
    if (row.id == text) return row;
  }
  return std::nullopt;
}

}  // namespace builtin_plugins
