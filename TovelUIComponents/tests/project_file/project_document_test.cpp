// Document payload: version gates of the top-level fields, the ARA count bound, and the services
// that build a document from the model and probe a file's header.
#include <gtest/gtest.h>

#include <cstring>

#include "common_testing/temp_dir.h"
#include "project/format/project_container.h"
#include "project/format/project_document.h"
#include "project/io/payload_writer.h"
#include "project/io/project_file.h"
#include "project/project_services.h"

namespace tovel_ui {
namespace {

namespace fs = std::filesystem;

// Fields 1 to 10 with empty texts and the given counts of tracks and assets (both 0).
PayloadWriter version_1_fields() {
  PayloadWriter w;
  w.write_string("id");
  w.write_string("name");
  w.write_u64(1);
  w.write_u64(2);
  w.write_f64(97.5);
  w.write_u32(3);
  w.write_u32(8);
  w.write_u32(44100);
  w.write_u32(16);
  w.write_f32(0.5f);
  return w;
}

TEST(ProjectDocumentPayload, OldVersionsStopEarlyAndTakeDefaults) {
  PayloadWriter w = version_1_fields();
  w.write_u32(0);  // tracks
  w.write_u32(0);  // assets
  auto d = decode_project_payload(w.bytes(), 1);
  ASSERT_TRUE(d) << format_project_file_error(d.error());
  EXPECT_EQ(d->project_name, "name");
  EXPECT_EQ(d->bpm, 97.5);
  EXPECT_EQ(d->time_signature_denominator, 8u);
  EXPECT_FALSE(d->master_output_settled);
  EXPECT_EQ(d->display_timebase, 0);
  EXPECT_EQ(d->timecode_rate, 4);

  // Version 7: tempo points of 17 bytes, without ids.
  PayloadWriter v7 = version_1_fields();
  v7.write_u32(0);
  v7.write_u32(0);
  v7.write_u32(1);
  v7.write_f64(4.0);
  v7.write_f64(140.0);
  v7.write_u8(2);
  auto d7 = decode_project_payload(v7.bytes(), 7);
  ASSERT_TRUE(d7) << format_project_file_error(d7.error());
  EXPECT_EQ(d7->tempo_points, (std::vector<TempoPoint>{{"", 4.0, 140.0, 2}}));

  // Version 9: signature points without grouping; a numerator keeps its low 16 bits.
  PayloadWriter v9 = version_1_fields();
  v9.write_u32(0);
  v9.write_u32(0);
  v9.write_u32(1);
  v9.write_string("tp");
  v9.write_f64(4.0);
  v9.write_f64(140.0);
  v9.write_u8(2);
  v9.write_u32(1);
  v9.write_string("ts");
  v9.write_f64(0.0);
  v9.write_u32(65540);
  v9.write_u32(4);
  v9.write_u8(0xEE);  // bytes after the last field are ignored
  auto d9 = decode_project_payload(v9.bytes(), 9);
  ASSERT_TRUE(d9) << format_project_file_error(d9.error());
  ASSERT_EQ(d9->tempo_points.size(), 1u);
  EXPECT_EQ(d9->tempo_points[0], (TempoPoint{"tp", 4.0, 140.0, 2}));
  ASSERT_EQ(d9->time_signature_points.size(), 1u);
  EXPECT_EQ(d9->time_signature_points[0].numerator, 4);
  EXPECT_TRUE(d9->time_signature_points[0].beat_grouping.empty());
}

TEST(ProjectDocumentPayload, AraDocumentCountIsBoundedBeforeReading) {
  ProjectDocument base;
  const auto bytes = encode_project_payload(base);
  // The ARA count sits before the two version-43 bytes at the end.
  const std::size_t at = bytes.size() - 2 - 4;
  struct Case {
    std::uint32_t count;
    std::size_t bytes_after;
    bool ok;
  };
  for (const Case& c : {Case{1025, 20000, false}, Case{2, 31, false}, Case{2, 34, true}, Case{0, 2, true}}) {
    std::vector<std::uint8_t> p(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    for (int i = 0; i < 4; ++i) p.push_back(static_cast<std::uint8_t>(c.count >> (8 * i)));
    p.resize(p.size() + c.bytes_after, 0);
    auto d = decode_project_payload(p, 48);
    if (c.ok) {
      EXPECT_TRUE(d) << c.count << " with " << c.bytes_after << ": " << format_project_file_error(d.error());
    } else {
      ASSERT_FALSE(d) << c.count;
      EXPECT_EQ(format_project_file_error(d.error()), "invalid ARA document count");
    }
  }
}

TEST(ProjectDocumentPayload, EveryPrefixFailsCleanly) {
  ProjectDocument d;
  d.project_name = "prefix";
  d.tempo_points.push_back({"t", 0.0, 120.0, 0});
  d.markers.push_back({"m", "M", "#ffffff", 1.0});
  d.ara_documents.push_back({"k", "a", "b", {1, 2, 3}});
  d.text_ruler_height = 40.0f;
  const auto bytes = encode_project_payload(d);
  auto whole = decode_project_payload(bytes, 48);
  ASSERT_TRUE(whole);
  EXPECT_EQ(*whole, d);
  EXPECT_EQ(encode_project_file(d), build_project_file_bytes(bytes));
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    auto cut = decode_project_payload(std::span(bytes).first(n), 48);
    ASSERT_FALSE(cut) << n;
    // A cut inside a bounded list fails its count check; anywhere else the data ends early.
    const auto kind = cut.error().kind;
    EXPECT_TRUE(kind == ProjectFileErrorKind::UnexpectedEof || kind == ProjectFileErrorKind::InvalidData) << n;
  }
}

TEST(ProjectFileOpen, ResolvesRelativeMediaPathsAgainstTheFileFolder) {
  hb::testing::TempDir dir;
  ProjectDocument d;
  ProjectTrack t;
  ProjectClip audio, rec, video;
  audio.content = project_clip_content::Audio{"a", fs::path("Assets/Audio/a.wav")};
  project_clip_content::Recording r;
  r.path = "Rec/x.rauf";
  r.second_path = fs::path("/abs/y");
  rec.content = r;
  video.content = project_clip_content::Video{"v", fs::path("Video/v.mp4")};
  t.clips = {audio, rec, video};
  d.tracks.push_back(t);
  // Encoded directly: a save would check that the media exist.
  const auto file = build_project_file_bytes(encode_project_payload(d));
  ASSERT_TRUE(file);
  hb::testing::write_file(dir / "s/song.hbs", std::string(file->begin(), file->end()));
  auto opened = read_project_file(dir / "s/song.hbs");
  ASSERT_TRUE(opened) << format_project_file_error(opened.error());
  const auto& clips = opened->tracks[0].clips;
  EXPECT_EQ(std::get<project_clip_content::Audio>(clips[0].content).media_path, dir / "s/Assets/Audio/a.wav");
  EXPECT_EQ(std::get<project_clip_content::Recording>(clips[1].content).path, dir / "s/Rec/x.rauf");
  EXPECT_EQ(std::get<project_clip_content::Recording>(clips[1].content).second_path, fs::path("/abs/y"));
  EXPECT_EQ(std::get<project_clip_content::Video>(clips[2].content).media_path, fs::path("Video/v.mp4"));
}

TEST(ProjectHeaderProbe, ChecksOnlyTheFirstTwentyBytes) {
  hb::testing::TempDir dir;
  auto header = [](std::string_view magic, std::uint64_t version, std::uint32_t length) {
    std::string h(20, '\0');
    std::memcpy(h.data(), magic.data(), std::min<std::size_t>(magic.size(), 8));
    for (int i = 0; i < 8; ++i) h[8 + i] = static_cast<char>(version >> (8 * i));
    for (int i = 0; i < 4; ++i) h[16 + i] = static_cast<char>(length >> (8 * i));
    return h;
  };
  const std::string_view magic{"HBSTUD1\0", 8};
  struct Case {
    const char* name;
    std::string bytes;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"ok.hbs", header(magic, 12, 999999), "version 12"},
      {"short.hbs", header(magic, 12, 0).substr(0, 19), "file too small for project header"},
      {"magic.hbs", header("HBSTUD0", 12, 0), "invalid magic bytes"},
      {"v49.hbs", header(magic, 49, 0), "unsupported version: 49"},
  };
  for (const auto& c : cases) {
    hb::testing::write_file(dir / c.name, c.bytes);
    auto v = probe_project_header(dir / c.name);
    const std::string got = v ? "version " + std::to_string(v->value_or(0)) : format_project_file_error(v.error());
    EXPECT_EQ(got, c.expected) << c.name;
  }
  // XML files are checked as track archives and give no version.
  hb::testing::write_file(dir / "a.XML", "<?xml version=\"1.0\"?><tracklist2></tracklist2>");
  auto archive = probe_project_header(dir / "a.XML");
  ASSERT_TRUE(archive);
  EXPECT_FALSE(archive->has_value());
  hb::testing::write_file(dir / "b.xml", "<?xml version=\"1.0\"?><other/>");
  auto other = probe_project_header(dir / "b.xml");
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().kind, ProjectFileErrorKind::InvalidData);
  auto missing = probe_project_header(dir / "none.hbs");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, ProjectFileErrorKind::Io);
}

class FixedRauf : public tovel_engine::RaufHeaderReader {
 public:
  hb::Result<tovel_engine::RaufHeader, std::string> read_rauf_header(const fs::path&) const override {
    tovel_engine::RaufHeader h;
    h.sample_rate = 44100;
    h.channels = 2;
    return h;
  }
};

TEST(BuildProjectDocument, TakesTheModelWithTheSaveRules) {
  TimelineState timeline;
  timeline.time_signature_points = {{"a", {2, 2}, 0.0, 100, 4}, {"b", {2, 1}, 8.0, 3, 4}, {"c", {1}, 9.0, 3, 8}};
  timeline.mixer_ids_2 = {"z", "a"};
  TrackState track;
  track.id = "t1";
  track.color = {0.5f, 1.2f, -0.1f, 0.3f};
  track.inserts.resize(2);
  track.inserts[1].id = "fx";
  track.inserts[1].class_id = "cls";
  track.inserts[1].display_name = "Echo";
  track.inserts[1].format = PluginFormat::Clap;
  ClipState rec;
  rec.start_beat = 1.5f;
  rec.content = clip_content::Audio{"rec", std::string("/takes/one.RAUF")};
  ClipState wav;
  wav.content = clip_content::Audio{"w", std::string("/audio/one.wav")};
  track.clips = {rec, wav};
  TrackState other = track;
  other.id = "t2";
  other.builtin_soundfont_player = true;
  other.soundfont_preset = std::pair<std::uint32_t, std::uint32_t>{3, 5};
  timeline.tracks = {track, other};
  timeline.track_heights = {{"t1", 96.005f}, {"t2", 120.0f}};
  ProjectSessionInfo session;
  session.project_id = "p";
  session.created_at = 5;
  const ProjectDocument d = build_project_document(timeline, session, FixedRauf());

  EXPECT_EQ(d.project_name, "Session sans titre");
  EXPECT_EQ(d.bit_depth, 24u);
  EXPECT_EQ(d.master_volume, 0.90909094f);
  EXPECT_EQ(d.time_signature_points[0].numerator, 64);
  EXPECT_TRUE(d.time_signature_points[0].beat_grouping.empty());
  EXPECT_EQ(d.time_signature_points[1].beat_grouping, (std::vector<std::uint16_t>{2, 1}));
  EXPECT_TRUE(d.time_signature_points[2].beat_grouping.empty());
  EXPECT_EQ(d.id_set_2, (std::vector<std::string>{"a", "z"}));
  const ProjectTrack& t1 = d.tracks[0];
  EXPECT_EQ(t1.color, "#80FF00");
  EXPECT_FALSE(t1.height);
  EXPECT_EQ(d.tracks[1].height, 120.0f);
  EXPECT_FALSE(t1.soundfont);
  ASSERT_TRUE(d.tracks[1].soundfont);
  EXPECT_EQ(d.tracks[1].soundfont->bank, 3);
  EXPECT_EQ(d.tracks[1].soundfont->patch, 5);
  EXPECT_EQ(t1.inserts[1].position, 1u);
  EXPECT_FALSE(t1.inserts[0].plugin);
  ASSERT_TRUE(t1.inserts[1].plugin);
  EXPECT_EQ(t1.inserts[1].plugin->instance_id, "fx");
  EXPECT_EQ(t1.inserts[1].plugin->class_id_copy, "cls");
  EXPECT_EQ(t1.inserts[1].plugin->format_copy, PluginFormat::Clap);
  EXPECT_EQ(t1.inserts[1].plugin->display_name_copy, "Echo");
  const auto* recording = std::get_if<project_clip_content::Recording>(&t1.clips[0].content);
  ASSERT_NE(recording, nullptr);
  EXPECT_EQ(recording->sample_format, "s32le");
  EXPECT_EQ(recording->sample_rate, 44100u);
  EXPECT_EQ(recording->channels, 2);
  EXPECT_EQ(recording->path, fs::path("/takes/one.RAUF"));
  EXPECT_EQ(t1.clips[0].start_beat, 1.5);
  EXPECT_TRUE(std::holds_alternative<project_clip_content::Audio>(t1.clips[1].content));
}

}  // namespace
}  // namespace tovel_ui
