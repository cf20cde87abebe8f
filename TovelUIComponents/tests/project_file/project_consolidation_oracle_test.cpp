// Outside audio made by sox is copied into the session folder once per content, and an
// unchanged session is saved again without reading its audio.
#include <gtest/gtest.h>

#include <random>

#include "common_testing/oracle.h"
#include "common_testing/subprocess.h"
#include "common_testing/temp_dir.h"
#include "project/io/asset_consolidation.h"
#include "project/io/crash_safe_save.h"
#include "project/io/project_file.h"
#include "project/io/session_folder.h"

namespace tovel_ui {
namespace {

namespace fs = std::filesystem;

void sox_tone(const fs::path& path, const char* frequency, const char* seconds) {
  fs::create_directories(path.parent_path());
  auto r = hb::testing::run_process({"sox", "-n", "-r", "48000", "-c", "1", "-b", "16", path.string(), "synth",
                                     seconds, "sine", frequency});
  ASSERT_TRUE(r.ok()) << r.err;
}

ProjectAudioAsset imported(const std::string& id, const fs::path& file, double seconds) {
  ProjectAudioAsset a;
  a.id = id;
  a.name = file.filename().string();
  a.path = file.string();
  a.duration_seconds = seconds;
  a.sample_rate = 48000;
  a.channels = 1;
  a.frame_total = static_cast<std::uint64_t>(seconds * 48000);
  return a;
}

ProjectClip audio_clip(const std::string& id, const std::string& asset, const fs::path& file) {
  ProjectClip c;
  c.id = id;
  c.content = project_clip_content::Audio{asset, file};
  return c;
}

const project_clip_content::Audio& audio_of(const ProjectClip& c) {
  return std::get<project_clip_content::Audio>(c.content);
}

struct AssetFacts {
  std::string id, name;
  std::optional<std::string> content_key;
  std::optional<double> duration;
  bool operator==(const AssetFacts&) const = default;
};

std::vector<AssetFacts> facts(const std::vector<ProjectAudioAsset>& assets) {
  std::vector<AssetFacts> out;
  for (const auto& a : assets) out.push_back({a.id, a.name, a.content_key, a.duration_seconds});
  return out;
}

TEST(ProjectConsolidation, CopiesEachContentOnceAndResavesWithoutReadingAudio) {
  ASSERT_TRUE(hb::testing::require_tool("sox"));
  hb::testing::TempDir dir;
  const fs::path a1 = dir / "outside/one/kick.wav";
  const fs::path a2 = dir / "outside/two/snare.wav";  // same content as a1
  const fs::path b = dir / "outside/three/kick.wav";  // other content, same name
  sox_tone(a1, "440", "0.25");
  sox_tone(b, "220", "0.5");
  fs::create_directories(a2.parent_path());
  fs::copy_file(a1, a2);

  ProjectDocument d;
  d.project_name = "consolidation";
  d.audio_assets = {imported("a1", a1, 0.25), imported("a2", a2, 0.25), imported("b", b, 0.5)};
  ProjectTrack track;
  track.id = "t1";
  track.clips = {audio_clip("c1", "a1", a1), audio_clip("c2", "a2", a2), audio_clip("c3", "b", b)};
  d.tracks.push_back(track);

  const fs::path target = dir / "session/song.hbs";
  ASSERT_TRUE(write_project_file(d, target));
  const fs::path audio = dir / "session/Assets/Audio";
  std::vector<std::string> copied;
  for (const auto& e : fs::directory_iterator(audio)) copied.push_back(e.path().filename().string());
  std::sort(copied.begin(), copied.end());
  EXPECT_EQ(copied, (std::vector<std::string>{"kick-1.wav", "kick.wav"}));
  EXPECT_EQ(hb::testing::read_file(audio / "kick.wav"), hb::testing::read_file(a1));
  EXPECT_EQ(hb::testing::read_file(audio / "kick-1.wav"), hb::testing::read_file(b));
  const auto& clips = d.tracks[0].clips;
  EXPECT_EQ(audio_of(clips[0]).asset_id, "Assets/Audio/kick.wav");
  EXPECT_EQ(audio_of(clips[1]).asset_id, "Assets/Audio/kick.wav");
  EXPECT_EQ(audio_of(clips[2]).asset_id, "Assets/Audio/kick-1.wav");
  EXPECT_EQ(audio_of(clips[2]).media_path, fs::path("Assets/Audio/kick-1.wav"));
  const std::vector<AssetFacts> first = facts(d.audio_assets);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].id, "Assets/Audio/kick.wav");
  EXPECT_EQ(first[1].id, "Assets/Audio/kick-1.wav");
  EXPECT_EQ(first[0].duration, 0.25);
  EXPECT_EQ(first[1].duration, 0.5);
  EXPECT_EQ(d.audio_assets[1].sample_rate, 48000u);
  EXPECT_EQ(d.audio_assets[1].peak_cache_file, "Cache/Waveforms/Assets__Audio__kick-1.wav.peaks");
  EXPECT_EQ(d.audio_assets[1].source_path, b);
  for (const auto& a : d.audio_assets) {
    ASSERT_TRUE(a.content_key);
    EXPECT_EQ(a.content_key, content_key_text(*content_fingerprint(dir / "session" / *a.path)));
  }

  // The outside files go and each copy's bytes change under an unchanged size and time: only a
  // save that reads no audio keeps the first save's keys.
  fs::remove_all(dir / "outside");
  std::mt19937 rng(7);
  for (const char* name : {"kick.wav", "kick-1.wav"}) {
    const fs::path copy = audio / name;
    const fs::path stamp = dir / "stamp";
    ASSERT_TRUE(hb::testing::run_process({"touch", "-r", copy.string(), stamp.string()}).ok());
    std::string noise(fs::file_size(copy), '\0');
    for (auto& c : noise) c = static_cast<char>(rng());
    hb::testing::write_file(copy, noise);
    ASSERT_TRUE(hb::testing::run_process({"touch", "-r", stamp.string(), copy.string()}).ok());
  }
  auto reopened = read_project_file(target);
  ASSERT_TRUE(reopened) << format_project_file_error(reopened.error());
  EXPECT_EQ(audio_of(reopened->tracks[0].clips[2]).media_path, dir / "session/Assets/Audio/kick-1.wav");
  const auto reads_before = audio_file_read_count();
  ASSERT_TRUE(write_project_file(*reopened, target));
  EXPECT_EQ(audio_file_read_count() - reads_before, 0u);
  EXPECT_EQ(facts(reopened->audio_assets), first);
  EXPECT_EQ(audio_of(reopened->tracks[0].clips[0]).media_path, fs::path("Assets/Audio/kick.wav"));
}

TEST(ProjectConsolidation, MissingFilesFailTheSaveBeforeTheTempFile) {
  hb::testing::TempDir dir;
  const fs::path target = dir / "session/song.hbs";
  struct Case {
    const char* what;
    ProjectClipContent content;
    std::string expected;
  };
  project_clip_content::Recording rec;
  rec.path = dir / "gone/take.rauf";
  const std::vector<Case> cases = {
      {"recording", rec, "missing RAUF recording: " + (dir / "gone/take.rauf").string()},
      {"audio", project_clip_content::Audio{"x", fs::path("Assets/Audio/none.wav")},
       "missing audio asset: " + (dir / "session/Assets/Audio/none.wav").string()},
  };
  for (const auto& c : cases) {
    ProjectDocument d;
    ProjectTrack t;
    ProjectClip clip;
    clip.content = c.content;
    t.clips.push_back(clip);
    d.tracks.push_back(t);
    auto saved = write_project_file(d, target);
    ASSERT_FALSE(saved) << c.what;
    EXPECT_EQ(format_project_file_error(saved.error()), c.expected);
    EXPECT_FALSE(fs::exists(project_temp_path(target))) << c.what;
    EXPECT_FALSE(fs::exists(target)) << c.what;
  }
}

TEST(ProjectConsolidation, FilesInsideTheFolderBecomeRelativeEntries) {
  hb::testing::TempDir dir;
  const fs::path root = dir / "session";
  hb::testing::write_file(root / "Assets/Audio/a.wav", "abc");
  hb::testing::write_file(root / "Rec/take.rauf", "raw");
  ProjectDocument d;
  ProjectTrack t;
  project_clip_content::Recording rec;
  rec.path = root / "Rec/take.rauf";
  rec.second_path = fs::path("Rec/take.txt");
  ProjectClip c1, c2, c3;
  c1.content = rec;
  c2.content = project_clip_content::Audio{"old", root / "Assets/Audio/a.wav"};
  c3.content = project_clip_content::Audio{"old", fs::path("Assets/Audio/a.wav")};
  t.clips = {c1, c2, c3};
  d.tracks.push_back(t);
  ASSERT_TRUE(consolidate_project_assets(d, root, project_folder_layout(root)));
  const auto& r = std::get<project_clip_content::Recording>(d.tracks[0].clips[0].content);
  EXPECT_EQ(r.path, fs::path("Rec/take.rauf"));
  EXPECT_EQ(r.asset_id, "Rec/take.rauf");
  EXPECT_EQ(r.second_path, fs::path("Rec/take.txt"));  // not there: kept as it was
  ASSERT_EQ(d.audio_assets.size(), 1u);  // one entry per id
  EXPECT_EQ(d.audio_assets[0].id, "Assets/Audio/a.wav");
  EXPECT_EQ(d.audio_assets[0].content_key, "3-352441c2");
  EXPECT_FALSE(d.audio_assets[0].source_path);
}

}  // namespace
}  // namespace tovel_ui
