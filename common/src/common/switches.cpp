#include "common/switches.h"

#include <cstdlib>
#include <map>
#include <mutex>

namespace hb {
namespace {

std::mutex g_mutex;
std::map<std::string, bool, std::less<>>& once_cache() {
  static std::map<std::string, bool, std::less<>> cache;
  return cache;
}
std::map<std::string, bool, std::less<>>& off_cache() {
  static std::map<std::string, bool, std::less<>> cache;
  return cache;
}

}  // namespace

bool env_flag_each_use(const char* name) { return std::getenv(name) != nullptr; }

std::optional<std::string> env_text(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

bool env_flag_once(const char* name) {
  std::lock_guard lock(g_mutex);
  auto& cache = once_cache();
  if (auto it = cache.find(std::string_view(name)); it != cache.end()) return it->second;
  const bool on = std::getenv(name) != nullptr;
  cache.emplace(name, on);
  return on;
}

bool env_off_only_for(const char* name, std::initializer_list<std::string_view> off_values) {
  std::lock_guard lock(g_mutex);
  auto& cache = off_cache();
  if (auto it = cache.find(std::string_view(name)); it != cache.end()) return it->second;
  bool on = true;
  if (const char* v = std::getenv(name)) {
    for (std::string_view off : off_values) {
      if (off == v) on = false;
    }
  }
  cache.emplace(name, on);
  return on;
}

}  // namespace hb
