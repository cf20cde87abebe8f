#pragma once
// Checks against programs we did not write. Tests using these carry the CTest label "oracle";
// a missing tool fails the test with a clear message, never skips it.
#include <string>
#include <string_view>
#include <vector>

#include "common_testing/subprocess.h"

namespace hb::testing {

// Debian's interpreter, called by path: another python3 on PATH may lack Debian's modules.
inline constexpr const char* kPython = "/usr/bin/python3";

// Runs `script` with /usr/bin/python3, feeding `input` on stdin. Fails the current test (and
// returns an empty result) when the interpreter is missing or the script fails.
ProcessResult run_python(std::string_view script, std::string_view input = {},
                         const std::vector<std::string>& args = {});

// Fails the current test when `program` (path or PATH name) cannot be found.
bool require_tool(const std::string& program);

}  // namespace hb::testing
