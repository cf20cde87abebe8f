#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace hb::testing {

struct ProcessResult {
  int exit_code = -1;    // valid when signal == 0
  int signal = 0;        // the signal that ended the process, or 0
  std::string out;
  std::string err;
  bool ok() const noexcept { return signal == 0 && exit_code == 0; }
};

struct ProcessOptions {
  std::map<std::string, std::optional<std::string>> env;  // set (value) or unset (nullopt)
  std::string stdin_data;
  bool close_stdin_pipe_early = false;
};

// Runs argv[0] (looked up on PATH when it has no '/') and captures both outputs.
ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// The running test program.
std::string self_exe();

// Runs one test of this program in a child: the child sees HARBEL_TEST_CHILD=1 and runs only
// `test_name` ("Suite.Name"). Child-side code checks is_test_child().
ProcessResult run_child_test(const std::string& test_name, const ProcessOptions& options = {});
bool is_test_child();

}  // namespace hb::testing
