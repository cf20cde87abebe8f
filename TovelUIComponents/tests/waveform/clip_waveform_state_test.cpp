#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/timeline/waveform_cache/clip_waveform_state.h"

namespace tovel_ui {
namespace {

ClipState audio_clip(std::string id, std::string asset, std::optional<std::string> media) {
  ClipState clip;
  clip.id = std::move(id);
  clip.content = clip_content::Audio{std::move(asset), std::move(media)};
  return clip;
}

TEST(SetClipsWaveformState, OnlyAudioClipsWithAPathAndTheSameAsset) {
  std::vector<TrackState> tracks(2);
  tracks[0].clips.push_back(audio_clip("a", "asset-1", "Assets/Audio/a.wav"));
  tracks[0].clips.push_back(audio_clip("no-path", "asset-1", std::nullopt));
  tracks[0].clips.push_back(audio_clip("other", "asset-2", "Assets/Audio/b.wav"));
  ClipState video;
  video.id = "video";
  video.content = clip_content::Video{"asset-1", "v.mp4"};
  tracks[1].clips.push_back(video);
  tracks[1].clips.push_back(audio_clip("b", "asset-1", ""));
  tracks[1].clips.push_back(audio_clip("empty-id", "", "x.wav"));

  set_clips_waveform_state(tracks, "asset-1", waveform_state::Failed{"decode failed: x"});
  set_clips_waveform_state(tracks, "", waveform_state::Ready{});  // matches nothing
  const WaveformState failed = waveform_state::Failed{"decode failed: x"};
  EXPECT_EQ(clip_waveform_state(tracks[0].clips[0]), failed);
  EXPECT_EQ(clip_waveform_state(tracks[0].clips[1]), WaveformState(waveform_state::Idle{}));
  EXPECT_EQ(clip_waveform_state(tracks[0].clips[2]), WaveformState(waveform_state::Idle{}));
  EXPECT_EQ(clip_waveform_state(tracks[1].clips[0]), WaveformState(waveform_state::Idle{}));
  EXPECT_EQ(clip_waveform_state(tracks[1].clips[1]), failed);
  EXPECT_EQ(clip_waveform_state(tracks[1].clips[2]), WaveformState(waveform_state::Idle{}));
}

TEST(SetClipsWaveformState, EveryStateSurvivesTheClipRecord) {
  const WaveformState states[] = {waveform_state::Idle{},         waveform_state::Pending{},
                                  waveform_state::Started{0},     waveform_state::Started{7},
                                  waveform_state::Loading{0.375f}, waveform_state::Ready{},
                                  waveform_state::Failed{"no"},   waveform_state::Idle{}};
  std::vector<TrackState> tracks(1);
  tracks[0].clips.push_back(audio_clip("a", "x", "x.wav"));
  for (const auto& state : states) {
    set_clips_waveform_state(tracks, "x", state);
    EXPECT_EQ(clip_waveform_state(tracks[0].clips[0]), state);
  }
  EXPECT_TRUE(tracks[0].clips[0].run_status_text.empty());
}

}  // namespace
}  // namespace tovel_ui
