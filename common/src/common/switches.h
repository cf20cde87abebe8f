#pragma once
// Environment switches. Name each variable in full at the call site so it can be grepped.
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace hb {

// True when the variable is present (any value, empty included). Read once per name per process.
bool env_flag_once(const char* name);

// True when the variable is present, looked up anew on each call.
bool env_flag_each_use(const char* name);

// The variable's text, looked up anew on each call; nullopt when absent.
std::optional<std::string> env_text(const char* name);

// On unless the variable's value is exactly one of `off_values` (absent means on). Read once per name.
bool env_off_only_for(const char* name, std::initializer_list<std::string_view> off_values);

}  // namespace hb
