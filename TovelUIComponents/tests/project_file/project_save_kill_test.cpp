// A save killed at any moment leaves a project file (or, before the first rename, its backup)
// that opens and holds one complete earlier save.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "common_testing/temp_dir.h"
#include "project/io/crash_safe_save.h"
#include "project/io/project_file.h"

namespace tovel_ui {
namespace {

// Save number n: n tracks, each with n % 8 notes, named after n, so a file tells which save it is
// and whether it is whole.
ProjectDocument save_number(std::uint32_t n) {
  ProjectDocument d;
  d.project_id = "kill-test";
  d.project_name = "save " + std::to_string(n);
  for (std::uint32_t t = 0; t < n; ++t) {
    ProjectTrack track;
    track.id = "track-" + std::to_string(t);
    track.name = d.project_name;
    ProjectClip clip;
    clip.id = "clip-" + std::to_string(t);
    project_clip_content::Midi midi;
    for (std::uint32_t i = 0; i < n % 8; ++i) {
      ProjectNote note;
      note.pitch = static_cast<std::uint8_t>(i % 128);
      note.start_beat = static_cast<float>(i);
      midi.notes.push_back(note);
    }
    clip.content = std::move(midi);
    track.clips.push_back(std::move(clip));
    d.tracks.push_back(std::move(track));
  }
  return d;
}

// The save number a file holds, after checking that it is that save whole; 0 when absent.
std::uint32_t check_whole_save(const ProjectDocument& d) {
  const std::string prefix = "save ";
  EXPECT_EQ(d.project_name.rfind(prefix, 0), 0u);
  const auto n = static_cast<std::uint32_t>(std::stoul(d.project_name.substr(prefix.size())));
  ProjectDocument expected = save_number(n);
  expected.modified_at = d.modified_at;
  EXPECT_EQ(d, expected) << "save " << n << " is not whole";
  return n;
}

// Saves n, n+1, ... to the target, writing one byte to `done_fd` after each completed save.
[[noreturn]] void child_saves_forever(const std::filesystem::path& target, std::uint32_t first, int done_fd) {
  const int devnull = ::open("/dev/null", O_WRONLY);
  if (devnull >= 0) ::dup2(devnull, 2);
  for (std::uint32_t n = first;; ++n) {
    ProjectDocument d = save_number(n);
    if (!write_project_file(d, target)) ::_exit(3);
    const char done = 1;
    if (::write(done_fd, &done, 1) != 1) ::_exit(4);
  }
}

// Waits, with a generous deadline, until the child reports a completed save.
bool wait_for_a_save(int done_fd) {
  pollfd p{done_fd, POLLIN, 0};
  if (::poll(&p, 1, 30000) != 1) return false;
  char done = 0;
  return ::read(done_fd, &done, 1) == 1;
}

TEST(ProjectSaveKill, EveryKillLeavesAWholeEarlierSave) {
  hb::testing::TempDir dir;
  const auto target = dir / "session" / "song.hbs";
  std::mt19937 rng(20261217);
  std::uniform_int_distribution<int> kill_after_us(0, 4000);
  std::uint32_t last_seen = 0;
  int kills_with_file = 0;
  for (int round = 0; round < 200; ++round) {
    int done[2];
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(done[0]);
      child_saves_forever(target, last_seen + 1, done[1]);
    }
    ::close(done[1]);
    // Every other round lets one save finish first, so the session keeps growing however slow
    // the machine is; the kill moment after that is random.
    if (round % 2 == 0) {
      EXPECT_TRUE(wait_for_a_save(done[0])) << "round " << round;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(kill_after_us(rng)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(done[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped on its own, status " << status;

    // Once a save has completed the file never goes missing: a backup standing in for a deleted
    // file would be a crash window of its own.
    std::filesystem::path opened = target;
    if (!std::filesystem::exists(target)) {
      ASSERT_EQ(last_seen, 0u) << "round " << round << ": the project file went missing";
      opened = project_backup_path(target);
      if (!std::filesystem::exists(opened)) continue;
    }
    auto d = read_project_file(opened);
    ASSERT_TRUE(d) << "round " << round << ": " << format_project_file_error(d.error());
    const std::uint32_t n = check_whole_save(*d);
    ASSERT_GE(n, last_seen) << "round " << round << ": an older save came back";
    last_seen = n;
    ++kills_with_file;
  }
  EXPECT_GE(kills_with_file, 199);
  EXPECT_GE(last_seen, 100u);
}

}  // namespace
}  // namespace tovel_ui
