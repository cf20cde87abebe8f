#pragma once
// Error handling shared by every module: Result, fatal, HB_CHECK and a guard for third-party throws.
#include <concepts>
#include <expected>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace hb {

template <class T, class E>
using Result = std::expected<T, E>;

// An error enum with a fixed display text: `std::string_view to_text(E)` found by ADL.
template <class E>
concept HasText = requires(E e) {
  { to_text(e) } -> std::convertible_to<std::string_view>;
};

// Logs "[fatal] text" and aborts.
[[noreturn]] void fatal(std::string_view text) noexcept;

// Runs `fn` and turns any exception it throws into an error text ("unknown exception" when not
// derived from std::exception). For calls into third-party code that may throw.
template <class F>
auto catch_exceptions(F&& fn) noexcept -> Result<std::invoke_result_t<F>, std::string> {
  using R = std::invoke_result_t<F>;
  try {
    if constexpr (std::is_void_v<R>) {
      std::forward<F>(fn)();
      return {};
    } else {
      return std::forward<F>(fn)();
    }
  } catch (const std::exception& e) {
    try {
      return std::unexpected(std::string(e.what()));
    } catch (...) {
      fatal("out of memory while reporting an exception");
    }
  } catch (...) {
    return std::unexpected(std::string("unknown exception"));
  }
}

}  // namespace hb

// Invariant check kept in every build: ends the program with the text when `cond` is false.
#define HB_CHECK(cond, text)                 \
  do {                                       \
    if (!(cond)) [[unlikely]] {              \
      ::hb::fatal(text);                     \
    }                                        \
  } while (0)
