#pragma once
// "[tag] message key=value ..." lines on standard error, each in one write.
// Never throws, never dies of SIGPIPE, ignores every write error. Not for the audio thread.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include <fmt/format.h>

#include "common/numbers.h"

namespace hb {

template <class T>
struct LogField {
  std::string_view key;
  const T& value;
};

// log_line("midi", "port opened", field("name", name), field("channels", 2));
template <class T>
LogField<T> field(std::string_view key, const T& value) {
  return LogField<T>{key, value};
}

namespace detail {
using LogBuffer = fmt::basic_memory_buffer<char, 1024>;
void append_log_value(LogBuffer& buf, double v) noexcept;
void append_log_value(LogBuffer& buf, float v) noexcept;
void append_log_value(LogBuffer& buf, std::string_view v) noexcept;
void append_log_value(LogBuffer& buf, bool v) noexcept;
template <class T>
void append_log_value(LogBuffer& buf, const T& v) noexcept {
  if constexpr (std::is_integral_v<T>) {
    fmt::format_to(std::back_inserter(buf), "{}", v);
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    append_log_value(buf, std::string_view(v));
  } else {
    fmt::format_to(std::back_inserter(buf), "{}", v);
  }
}
void begin_log_line(LogBuffer& buf, std::string_view tag, std::string_view message) noexcept;
void finish_log_line(LogBuffer& buf) noexcept;
}  // namespace detail

// Writes one line; the whole line goes to fd 2 in a single write (retried on EINTR/partial).
template <class... T>
void log_line(std::string_view tag, std::string_view message, const LogField<T>&... fields) noexcept {
  try {
    detail::LogBuffer buf;
    detail::begin_log_line(buf, tag, message);
    ((buf.push_back(' '), buf.append(fields.key), buf.push_back('='), detail::append_log_value(buf, fields.value)), ...);
    detail::finish_log_line(buf);
  } catch (...) {
    // A line that cannot be formatted is dropped.
  }
}

// Writes raw bytes to fd 2 in one write, with the same guarantees as log_line.
void write_stderr(std::string_view bytes) noexcept;

}  // namespace hb
