#include "layout/engine_snapshot/engine_snapshot.h"

namespace tovel_ui {

void InsertDescriptor::set(std::string_view key, DescriptorValue value) {
  for (auto& entry : entries_) {
    if (entry.key == key) {
      entry.value = std::move(value);
      return;
    }
  }
  entries_.push_back({std::string(key), std::move(value)});
}

const DescriptorValue* InsertDescriptor::find(std::string_view key) const noexcept {
  for (const auto& entry : entries_) {
    if (entry.key == key) return &entry.value;
  }
  return nullptr;
}

const std::string* InsertDescriptor::text(std::string_view key) const noexcept {
  const DescriptorValue* value = find(key);
  return value ? std::get_if<std::string>(value) : nullptr;
}

std::string_view engine_insert_type_text(EngineInsertType type) noexcept {
  return type == EngineInsertType::NativePlugin ? "native-plugin" : "external-bridge-plugin";
}

std::string_view soundfont_quality_text(std::uint8_t quality) noexcept {
  switch (quality) {
    case 1: return "High";
    case 2: return "Ultra";
    default: return "Standard";
  }
}

std::string_view stretch_mode_name_text(StretchModeName mode) noexcept {
  switch (mode) {
    case StretchModeName::Off: return "Off";
    case StretchModeName::Manual: return "Manual";
    case StretchModeName::TempoSync: return "TempoSync";
    case StretchModeName::Warp: return "Warp";
  }
  return "Off";
}

std::string_view stretch_algorithm_text(StretchAlgorithm algorithm) noexcept {
  switch (algorithm) {
    case StretchAlgorithm::Off: return "Off";
    case StretchAlgorithm::RePitch: return "RePitch";
    case StretchAlgorithm::PreservePitch: return "PreservePitch";
  }
  return "Off";
}

std::string_view stretch_mode_text(std::uint8_t mode) noexcept {
  switch (mode) {
    case 1: return "resample";
    case 2: return "temposync";
    case 3: return "manual";
    case 4: return "warp";
    default: return "off";
  }
}

std::string_view stretch_variant_text(std::uint8_t variant) noexcept {
  switch (variant) {
    case 1: return "\xC3\x89lastique";
    case 2: return "Phase Vocoder";
    case 3: return "Transient";
    case 4: return "Solo";
    case 5: return "Texture";
    case 6: return "Resample Only";
    default: return "Auto";
  }
}

std::string_view expression_interpolation_text(std::uint8_t interpolation) noexcept {
  switch (interpolation) {
    case 1: return "step";
    case 2: return "smooth";
    case 3: return "bezier";
    default: return "linear";
  }
}

}  // namespace tovel_ui
