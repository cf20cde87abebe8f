// Random models saved as a document, encoded, decoded and installed again give the same document
// and the same engine snapshot, apart from the normalisations the install applies.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "audio_connections/audio_connection_states.h"
#include "layout/engine_snapshot/engine_snapshot_json.h"
#include "layout/engine_snapshot/snapshot_builder.h"
#include "model_random.h"
#include "project/format/project_document.h"
#include "project/format/project_document_json.h"
#include "project/model_install.h"
#include "project/io/project_file.h"
#include "common_testing/temp_dir.h"
#include "tempo_map/tempo_map.h"
#include "project/project_services.h"
#include "components/timeline/state/time_signature.h"

namespace tovel_ui {
namespace {

const std::vector<AudioPort>& test_ports() {
  static const std::vector<AudioPort> ports{{"card", "Card", "In 1", 0, PortDirection::Input},
                                            {"card", "Card", "In 2", 1, PortDirection::Input},
                                            {"card", "Card", "Out 1", 0, PortDirection::Output},
                                            {"card", "Card", "Out 2", 1, PortDirection::Output}};
  return ports;
}

ProjectDocument document_of(const TimelineState& state) {
  ProjectSessionInfo session;
  session.project_id = "p";
  return build_project_document(state.clone(), session);
}

ProjectDocument through_payload(const ProjectDocument& d) {
  const auto bytes = encode_project_payload(d);
  auto decoded = decode_project_payload(bytes, kProjectFormatVersion);
  EXPECT_TRUE(decoded) << (decoded ? "" : decoded.error().text);
  return decoded ? *decoded : ProjectDocument{};
}

// The neighbourhood of the first differing character of two texts.
std::string first_difference(const std::string& a, const std::string& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  const std::size_t from = i > 200 ? i - 200 : 0;
  return "expected: ..." + a.substr(from, 320) + "\n     got: ..." + b.substr(from, 320);
}

std::string snapshot_text(const TimelineState& state) {
  return engine_snapshot_json(build_engine_project_snapshot(state, SnapshotOptions{}, test_ports()));
}

// The install's normalisations, applied to a document as saved from a model.
void apply_install_normalisations(ProjectDocument& d) {
  // The master output is settled on install; the stand-in choice picks nothing here.
  d.master_output_settled = true;
  auto names_connection = [&](const std::optional<std::string>& id) {
    return id && std::any_of(d.audio_connections.begin(), d.audio_connections.end(),
                             [&](const ProjectAudioConnection& c) { return c.id == *id; });
  };
  if (!names_connection(d.master_output_connection)) d.master_output_connection.reset();
  if (!names_connection(d.monitor_output_connection)) d.monitor_output_connection.reset();
  std::vector<std::string> folders;
  for (const auto& t : d.tracks) {
    if (t.kind == TrackKind::Group) folders.push_back(t.id);
  }
  for (auto& t : d.tracks) {
    if (t.parent_id && std::find(folders.begin(), folders.end(), *t.parent_id) == folders.end()) t.parent_id.reset();
    if (t.input_source && !names_connection(t.input_source)) t.input_source.reset();
    if (t.height) t.height = std::clamp(*t.height, 44.0f, 320.0f);
    if (t.instrument) {
      for (auto& p : t.instrument->params) p.value = std::clamp(p.value, 40.0f, 220.0f);
    }
  }
  for (auto& t : d.tracks) {
    for (auto& lane : t.automation_lanes) {
      for (auto& p : lane.points) p.curve = p.curve == 1 || p.curve == 2 ? p.curve : 0;
    }
  }
  for (auto& t : d.tracks) {
    for (auto& c : t.clips) {
      if (auto* midi = std::get_if<project_clip_content::Midi>(&c.content)) {
        for (auto& n : midi->notes) {
          n.start_beat = std::max(n.start_beat, 0.0f);
          n.length_beats = std::max(n.length_beats, 1.0f / 32.0f);
        }
      }
    }
  }
  for (auto& p : d.time_signature_points) {
    if (p.beat_grouping.empty()) p.beat_grouping = tovel_engine::default_beat_grouping(p.numerator, p.denominator);
  }
  TimelineState scratch;
  install_song_text_events(scratch, song_text_events_from_project(d.song_text));
  d.song_text = scratch.song_text;
}

// The same normalisations on the model, with the fields that are not saved at their load values.
void apply_install_normalisations(TimelineState& s) {
  for (auto& t : s.tracks) {
    t.automated_volume = t.volume;
    for (auto& c : t.clips) {
      if (auto* midi = midi_content(c)) {
        for (auto& n : midi->notes) {
          n.start_beat = std::max(n.start_beat, 0.0f);
          n.length_beats = std::max(n.length_beats, 1.0f / 32.0f);
        }
      }
    }
    for (auto& lane : t.automation_lanes) {
      for (auto& p : lane.points) p.curve = p.curve == 1 || p.curve == 2 ? p.curve : 0;
    }
  }
}

TEST(InstallRoundTrip, RandomModelsComeBackAsTheSameDocumentAndSnapshot) {
  set_audio_connection_script({});
  model_testing::Rng rng(20261217);
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE(round);
    const TimelineState original = model_testing::make_random_state(rng, false);
    ProjectDocument expected = document_of(original);
    const ProjectDocument stored = through_payload(expected);

    TimelineState installed;
    timeline_state_from_project(stored, installed, test_ports());
    EXPECT_FALSE(check_invariants(installed)) << *check_invariants(installed);
    const ProjectDocument again = document_of(installed);

    apply_install_normalisations(expected);
    // The writers' own clamps (channels, MPE, envelopes) are the encoder's, so compare both
    // sides after one pass through the payload.
    const ProjectDocument expected_stored = through_payload(expected);
    const ProjectDocument again_stored = through_payload(again);
    if (!(expected_stored == again_stored)) {
      ADD_FAILURE() << first_difference(project_document_json(expected_stored, kProjectFormatVersion),
                                        project_document_json(again_stored, kProjectFormatVersion));
    }
    TimelineState expected_model = original.clone();
    apply_install_normalisations(expected_model);
    const std::string before = snapshot_text(expected_model);
    const std::string after = snapshot_text(installed);
    if (before != after) ADD_FAILURE() << "snapshot: " << first_difference(before, after);
  }
}

// The same through a saved and reopened file.
TEST(InstallRoundTrip, SavedAndReopenedSessionsInstallAsTheirModel) {
  set_audio_connection_script({});
  hb::testing::TempDir dir;
  // The outside audio file the random audio clips name: a 16-bit mono WAV of four samples.
  std::string wav("RIFF\x2c\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x80\xbb\0\0\0\x77\x01\0\x02\0\x10\0data\x08\0\0\0",
                  44);
  wav.append(8, '\0');
  hb::testing::write_file(dir / "a.wav", wav);
  model_testing::Rng rng(41);
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    const TimelineState original = model_testing::make_random_state(rng, false);
    ProjectDocument saved = document_of(original);
    const auto target = dir / ("session-" + std::to_string(round) + ".hbstud");
    auto written = write_project_file(saved, target);
    ASSERT_TRUE(written) << written.error().text;
    auto opened = read_project_file(target);
    ASSERT_TRUE(opened) << opened.error().text;
    TimelineState installed;
    timeline_state_from_project(*opened, installed, test_ports());
    EXPECT_FALSE(check_invariants(installed));
    ProjectDocument expected = saved;
    resolve_relative_media_paths(expected, target.parent_path());  // what the open does
    apply_install_normalisations(expected);
    ProjectDocument again = document_of(installed);
    again.modified_at = expected.modified_at;
    again.audio_assets = expected.audio_assets;
    const ProjectDocument expected_stored = through_payload(expected);
    const ProjectDocument again_stored = through_payload(again);
    if (!(expected_stored == again_stored)) {
      ADD_FAILURE() << first_difference(project_document_json(expected_stored, kProjectFormatVersion),
                                        project_document_json(again_stored, kProjectFormatVersion));
    }
  }
}

// Damaged numbers (NaN, infinities, values far out of range) and references to nothing come out
// of the install as a model that keeps its invariants.
TEST(InstallRoundTrip, DamagedModelsInstallIntoAValidModel) {
  set_audio_connection_script({});
  model_testing::Rng rng(7);
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE(round);
    ProjectDocument d = through_payload(document_of(model_testing::make_random_state(rng, true)));
    if (round % 3 == 0 && !d.tracks.empty()) {
      d.tracks[0].input_source = "ac-missing";
      d.tracks.back().parent_id = d.tracks[0].id;
      d.time_signature_points.clear();
      d.time_signature_numerator = 0;
      d.time_signature_denominator = 1000;
    }
    TimelineState installed;
    timeline_state_from_project(d, installed, test_ports());
    const auto broken = check_invariants(installed);
    EXPECT_FALSE(broken) << *broken;
    EXPECT_TRUE(installed.master_output_settled);
    for (const auto& p : installed.tempo_points) {
      EXPECT_TRUE(p.bpm >= 20.0 && p.bpm <= 999.0) << p.bpm;
      EXPECT_GE(p.beat, 0.0);
    }
  }
}

}  // namespace
}  // namespace tovel_ui

namespace tovel_ui {
namespace {

// A raw recording becomes an audio clip on its file; what the recording record carries beyond
// that file is kept on the clip and written back by the next save.
TEST(InstallRoundTrip, RecordingFieldsSurviveInstallAndSave) {
  project_clip_content::Recording rec;
  rec.asset_id = "asset-1";
  rec.path = "/takes/take-1.rauf";
  rec.second_path = std::filesystem::path("/takes/take-1.txt");
  rec.sample_format = "s32le";
  rec.value_1 = 7;
  rec.value_2 = 0xFFFFFFFFFFFFFFFFull;
  ProjectClip clip;
  clip.id = "clip-1";
  clip.length_beats = 4.0;
  clip.content = rec;
  ProjectTrack track;
  track.id = "track-1";
  track.name = "Rec";
  track.kind = TrackKind::Audio;
  track.clips.push_back(clip);
  ProjectDocument d;
  d.tracks.push_back(track);

  TimelineState state;
  timeline_state_from_project(d, state, test_ports());
  ASSERT_EQ(state.tracks.size(), 1u);
  ASSERT_EQ(state.tracks[0].clips.size(), 1u);
  const ClipState& installed = state.tracks[0].clips[0];
  ASSERT_TRUE(std::holds_alternative<clip_content::Audio>(installed.content));
  ASSERT_TRUE(installed.recording_extras);

  const ProjectDocument saved = through_payload(document_of(state));
  ASSERT_EQ(saved.tracks.size(), 1u);
  ASSERT_EQ(saved.tracks[0].clips.size(), 1u);
  const auto* back = std::get_if<project_clip_content::Recording>(&saved.tracks[0].clips[0].content);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->path, rec.path);
  EXPECT_EQ(back->second_path, rec.second_path);
  EXPECT_EQ(back->value_1, rec.value_1);
  EXPECT_EQ(back->value_2, rec.value_2);
}

}  // namespace
}  // namespace tovel_ui
