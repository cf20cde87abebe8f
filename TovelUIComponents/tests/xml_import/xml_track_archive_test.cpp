#include "project/import/xml_track_archive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <variant>

#include <fmt/format.h>

#include "common_testing/subprocess.h"
#include "common_testing/temp_dir.h"
#include "theme/theme_colors.h"
#include "xml_archive_fixture.h"

namespace tovel_ui {
namespace {

namespace fs = std::filesystem;
using xml_testing::ArchiveFolder;
using xml_testing::MemoryMediaFiles;

std::string fixture_text() { return hb::testing::read_file(xml_testing::fixture_path()); }

std::string error_text(const ProjectResult<ProjectDocument>& result) {
  return result ? std::string("(imported)") : format_project_file_error(result.error());
}

const project_clip_content::Audio& audio_of(const ProjectClip& clip) {
  return std::get<project_clip_content::Audio>(clip.content);
}

std::string expected_color(std::size_t index) {
  const auto palette = theme_track_palette();
  const Rgba& c = palette[index % palette.size()];
  auto b = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return fmt::format("#{:02X}{:02X}{:02X}", b(c.r), b(c.g), b(c.b));
}

bool is_id(const std::string& id) {
  return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// What an import means, without the ids and time stamps it makes.
std::string describe(const ProjectDocument& d) {
  std::string out = fmt::format("{} bpm={} sig={}/{} sr={} sigpoints={}\n", d.project_name, d.bpm,
                                d.time_signature_numerator, d.time_signature_denominator, d.sample_rate,
                                d.time_signature_points.size());
  for (const auto& t : d.tempo_points) out += fmt::format("tempo {} {} {}\n", t.beat, t.bpm, t.curve);
  auto asset_index = [&](const std::string& id) {
    for (std::size_t i = 0; i < d.audio_assets.size(); ++i)
      if (d.audio_assets[i].id == id) return static_cast<int>(i);
    return -1;
  };
  for (const auto& t : d.tracks) {
    out += fmt::format("track {} {} tb={}\n", t.name, t.color, t.timebase);
    for (const auto& c : t.clips) {
      out += fmt::format("  clip {} {} {} {} {} asset={} {}\n", c.name, c.start_beat, c.length_beats, c.offset_beats,
                         c.gain, asset_index(audio_of(c).asset_id), audio_of(c).media_path->generic_string());
    }
  }
  for (const auto& a : d.audio_assets) {
    out += fmt::format("asset {} {} {} {} {} {}\n", a.name, a.source_path->generic_string(),
                       a.duration_seconds.value_or(-1), a.sample_rate.value_or(0), a.channels.value_or(0),
                       a.frame_total.value_or(0));
  }
  return out;
}

TEST(XmlTrackArchiveImport, FixtureBecomesTracksClipsAndAssets) {
  ArchiveFolder folder(fixture_text());
  const auto result = import_xml_session(folder.archive);
  ASSERT_TRUE(result) << error_text(result);
  const ProjectDocument& d = *result;
  const fs::path b = folder.archive.parent_path();

  EXPECT_EQ(d.project_name, "Live Take");
  EXPECT_EQ(d.sample_rate, 44100u);
  EXPECT_EQ(d.bpm, 120.0);
  EXPECT_EQ(d.time_signature_numerator, 3u);
  EXPECT_EQ(d.time_signature_denominator, 4u);
  EXPECT_TRUE(d.time_signature_points.empty());
  ASSERT_EQ(d.tempo_points.size(), 2u);
  EXPECT_EQ(d.tempo_points[1].beat, 8.0);
  EXPECT_EQ(d.tempo_points[1].bpm, 90.0);
  EXPECT_EQ(d.bit_depth, 24u);
  EXPECT_EQ(d.master_volume, kUnityFaderPosition);
  EXPECT_EQ(d.timecode_rate, 4);
  EXPECT_NE(d.created_at, 0u);
  EXPECT_EQ(d.created_at, d.modified_at);

  ASSERT_EQ(d.tracks.size(), 2u);
  const ProjectTrack& drums = d.tracks[0];
  const ProjectTrack& bass = d.tracks[1];
  EXPECT_EQ(drums.name, "Drums");
  EXPECT_EQ(bass.name, "Bass");  // from the track device's attributes
  EXPECT_EQ(drums.timebase, 1);
  EXPECT_EQ(bass.timebase, 0);
  EXPECT_EQ(drums.color, expected_color(0));
  EXPECT_EQ(bass.color, expected_color(1));
  EXPECT_EQ(drums.kind, TrackKind::Audio);
  EXPECT_EQ(drums.volume, kUnityFaderPosition);
  EXPECT_TRUE(drums.automation_read);
  EXPECT_EQ(drums.mpe, MpeTrackConfiguration{});
  EXPECT_TRUE(std::holds_alternative<track_output::Master>(drums.output));

  ASSERT_EQ(drums.clips.size(), 2u);
  ASSERT_EQ(bass.clips.size(), 2u);  // the event of length 0 gives none
  const ProjectClip& kick = drums.clips[0];
  EXPECT_EQ(kick.name, "Kick");
  EXPECT_EQ(kick.start_beat, 2.0) << "Start = SR at 120 bpm on a linear track";
  EXPECT_EQ(kick.length_beats, 2.0);
  EXPECT_EQ(kick.offset_beats, 1.0f) << "segment offset at the file's own rate";
  EXPECT_EQ(kick.gain, 4.0f) << "Volume 2.0";
  EXPECT_EQ(kick.settings, ClipSettings{});
  EXPECT_EQ(audio_of(kick).media_path, b / "Audio Files" / "kick.wav");

  const ProjectClip& again = drums.clips[1];
  EXPECT_EQ(again.name, "Kick again");
  EXPECT_EQ(again.start_beat, 9.5) << "one second past the change to 90 bpm";
  EXPECT_EQ(again.length_beats, 1.5);
  EXPECT_EQ(again.gain, 1.0f);
  EXPECT_EQ(audio_of(again).asset_id, audio_of(kick).asset_id) << "the ID reference leads to the same clip";

  const ProjectClip& take = bass.clips[0];
  EXPECT_EQ(take.name, "Bass take");
  EXPECT_EQ(take.start_beat, 8.0);
  EXPECT_EQ(take.length_beats, 3.0);
  EXPECT_EQ(take.gain, 1.0f);
  EXPECT_EQ(audio_of(take).media_path, b / "Samples" / "Takes" / "BASS di.WAV");

  const ProjectClip& lost = bass.clips[1];
  EXPECT_EQ(lost.name, "Audio");
  EXPECT_EQ(lost.start_beat, 2.0);
  EXPECT_EQ(lost.length_beats, 1.0);
  EXPECT_EQ(audio_of(lost).media_path, fs::path("C:/Audio/Lost/gone.wav"));

  ASSERT_EQ(d.audio_assets.size(), 3u);
  const ProjectAudioAsset& kick_asset = d.audio_assets[0];
  EXPECT_EQ(kick_asset.id, audio_of(kick).asset_id);
  EXPECT_EQ(kick_asset.name, "kick.wav");
  EXPECT_EQ(kick_asset.path, std::nullopt);
  EXPECT_EQ(kick_asset.source_path, b / "Audio Files" / "kick.wav");
  EXPECT_EQ(kick_asset.sample_rate, 48000u);
  EXPECT_EQ(kick_asset.frame_total, 96000u);
  EXPECT_EQ(kick_asset.channels, 2);
  EXPECT_EQ(kick_asset.duration_seconds, 2.0);
  EXPECT_EQ(d.audio_assets[1].name, "Bass DI.wav");
  EXPECT_EQ(d.audio_assets[1].duration_seconds, std::nullopt);
  EXPECT_EQ(d.audio_assets[2].source_path, fs::path("C:/Audio/Lost/gone.wav"));

  std::set<std::string> ids{d.project_id};
  for (const auto& t : d.tempo_points) ids.insert(t.id);
  for (const auto& t : d.tracks) {
    ids.insert(t.id);
    for (const auto& c : t.clips) ids.insert(c.id);
  }
  for (const auto& a : d.audio_assets) ids.insert(a.id);
  EXPECT_EQ(ids.size(), 1u + 2u + 2u + 4u + 3u) << "identifiers are unique";
  for (const auto& id : ids) EXPECT_TRUE(is_id(id)) << id;
}

TEST(XmlTrackArchiveImport, AttributeOnlyVariantImportsTheSame) {
  const std::string text = fixture_text();
  const std::string variant = xml_testing::attribute_only_variant(text);
  ASSERT_EQ(variant.find("<float name="), std::string::npos);
  ArchiveFolder with_children(text);
  ArchiveFolder with_attributes(variant);
  const auto a = import_xml_session(with_children.archive);
  const auto b = import_xml_session(with_attributes.archive);
  ASSERT_TRUE(a && b);
  std::string da = describe(*a);
  std::string db = describe(*b);
  // The two folders differ; compare the paths below them.
  auto strip_folder = [](std::string& described, const ArchiveFolder& folder) {
    const std::string prefix = folder.dir.path().generic_string();
    for (std::size_t p; (p = described.find(prefix)) != std::string::npos;) described.replace(p, prefix.size(), "B");
  };
  strip_folder(da, with_children);
  strip_folder(db, with_attributes);
  EXPECT_EQ(da, db);
}

TEST(XmlTrackArchiveImport, LogsTheCounts) {
  if (hb::testing::is_test_child()) {
    ArchiveFolder folder(fixture_text());
    std::exit(import_xml_session(folder.archive) ? 0 : 1);
  }
  const auto child = hb::testing::run_child_test("XmlTrackArchiveImport.LogsTheCounts");
  ASSERT_TRUE(child.ok()) << child.err;
  EXPECT_NE(child.err.find("[ProjectImport] cubase-xml: 2 tracks, 4 clips, 3 assets, 1 clips without media\n"),
            std::string::npos)
      << child.err;
}

// ---- Small archives in memory ----

std::string archive(const std::string& body) { return "<tracklist>" + body + "</tracklist>"; }

std::string tempo(double bpm, double ppq) {
  return fmt::format(R"(<obj class="MTempoEvent"><float name="BPM" value="{}"/><float name="PPQ" value="{}"/></obj>)",
                     bpm, ppq);
}

std::string signature(int n, int d, double position) {
  return fmt::format(R"(<obj class="MTimeSignatureEvent" Numerator="{}" Denominator="{}" Position="{}"/>)", n, d,
                     position);
}

std::string event(const std::string& file, double start, double length, const std::string& extra = "") {
  return fmt::format(R"(<obj class="MAudioEvent" Start="{}" Length="{}">{}<obj class="PAudioClip">)"
                     R"(<obj class="FNPath" Name="{}" Path="/rec"/></obj></obj>)",
                     start, length, extra, file);
}

std::string track(const std::string& events, int domain_type = 1) {
  return fmt::format(R"(<obj class="MAudioTrackEvent"><obj class="MListNode"><member name="Domain" Type="{}"/>)"
                     R"(<list name="Events">{}</list></obj></obj>)",
                     domain_type, events);
}

ProjectResult<ProjectDocument> import_text(const std::string& text, MemoryMediaFiles* files = nullptr) {
  MemoryMediaFiles none;
  return import_xml_session_bytes(text, "/session/Song.xml", files ? *files : none);
}

TEST(XmlTrackArchiveImport, SessionValuesFromTheArchive) {
  const std::string one_track = track(event("a.wav", 0, 100));
  struct Case {
    const char* what;
    std::string body;
    double bpm;
    std::vector<std::pair<double, double>> tempo;  // beat, bpm
    std::uint32_t sample_rate;
    std::uint32_t numerator, denominator;
    std::size_t signature_points;
  };
  const Case cases[] = {
      {"no tempo event", one_track, 120, {{0, 120}}, 48000, 4, 4, 0},
      {"first tempo at beat 8", one_track + tempo(100, 3840), 100, {{0, 100}, {8, 100}}, 48000, 4, 4, 0},
      {"equal beats keep the first", one_track + tempo(80, 960) + tempo(70, 960) + tempo(60, 0), 60,
       {{0, 60}, {2, 80}}, 48000, 4, 4, 0},
      {"sample rate kept", one_track + R"(<obj class="PArrangeSetup" SampleRate="96000.9"/>)", 120, {{0, 120}}, 96000,
       4, 4, 0},
      {"sample rate too high", one_track + R"(<obj class="PArrangeSetup" SampleRate="1000000"/>)", 120, {{0, 120}},
       48000, 4, 4, 0},
      {"sample rate too low", one_track + R"(<obj class="PArrangeSetup" SampleRate="4000"/>)", 120, {{0, 120}}, 48000,
       4, 4, 0},
      {"one signature", one_track + signature(3, 4, 960), 120, {{0, 120}}, 48000, 3, 4, 0},
      {"two signatures sorted", one_track + signature(7, 8, 1920) + signature(5, 4, 0), 120, {{0, 120}}, 48000, 5, 4,
       2},
  };
  for (const auto& c : cases) {
    const auto result = import_text(archive(c.body));
    ASSERT_TRUE(result) << c.what << ": " << error_text(result);
    EXPECT_EQ(result->bpm, c.bpm) << c.what;
    std::vector<std::pair<double, double>> got;
    for (const auto& t : result->tempo_points) got.emplace_back(t.beat, t.bpm);
    EXPECT_EQ(got, c.tempo) << c.what;
    EXPECT_EQ(result->sample_rate, c.sample_rate) << c.what;
    EXPECT_EQ(result->time_signature_numerator, c.numerator) << c.what;
    EXPECT_EQ(result->time_signature_denominator, c.denominator) << c.what;
    ASSERT_EQ(result->time_signature_points.size(), c.signature_points) << c.what;
    if (c.signature_points == 2) {
      EXPECT_EQ(result->time_signature_points[1].beat, 4.0);
    }
    EXPECT_EQ(result->project_name, "Song");
  }
}

TEST(XmlTrackArchiveImport, ClipRules) {
  struct Case {
    const char* what;
    std::string events;
    int domain_type;
    std::size_t clips;
    double start = 0, length = 0;
    float offset = 0, gain = 1;
  };
  const Case cases[] = {
      {"length 0", event("a.wav", 0, 0), 1, 0},
      {"negative length", event("a.wav", 0, -5), 1, 0},
      {"linear start of one second", event("a.wav", 48000, 24000), 1, 1, 2.0, 1.0},
      {"musical start in ticks", event("a.wav", 960, 24000), 0, 1, 2.0, 1.0},
      {"negative start", event("a.wav", -100, 24000), 1, 1, 0.0, 1.0},
      {"no file name", event("", 0, 24000), 1, 0},
      {"volume 0", event("a.wav", 0, 24000, R"(<float name="Volume" value="0"/>)"), 1, 1, 0, 1, 0, 1.0f},
      {"volume 2", event("a.wav", 0, 24000, R"(<float name="Volume" value="2.0"/>)"), 1, 1, 0, 1, 0, 4.0f},
      {"volume half", event("a.wav", 0, 24000, R"(<float name="Volume" value="0.1463414430618286"/>)"), 1, 1, 0, 1, 0,
       0.5f},
      {"volume inf", event("a.wav", 0, 24000, R"(<float name="Volume" value="inf"/>)"), 1, 1, 0, 1, 0, 1.0f},
      {"event offset", event("a.wav", 0, 24000, R"(<float name="Offset" value="12000"/>)"), 1, 1, 0, 1, 0.5f, 1.0f},
      {"event without audio clip", R"(<obj class="MAudioEvent" Start="0" Length="100"/>)", 1, 0},
  };
  for (const auto& c : cases) {
    const auto result = import_text(archive(track(c.events, c.domain_type)));
    ASSERT_TRUE(result) << c.what << ": " << error_text(result);
    ASSERT_EQ(result->tracks.at(0).clips.size(), c.clips) << c.what;
    if (c.clips == 0) continue;
    const ProjectClip& clip = result->tracks[0].clips[0];
    EXPECT_EQ(clip.start_beat, c.start) << c.what;
    EXPECT_EQ(clip.length_beats, c.length) << c.what;
    EXPECT_EQ(clip.offset_beats, c.offset) << c.what;
    EXPECT_EQ(clip.gain, c.gain) << c.what;
  }
}

TEST(XmlTrackArchiveImport, TimebaseAndNames) {
  struct Case {
    const char* what;
    std::string track;
    std::uint8_t timebase;
    const char* name;
  };
  const Case cases[] = {
      {"no list node", R"(<obj class="MAudioTrackEvent"/>)", 0, "Audio 1"},
      {"no domain", R"(<obj class="MAudioTrackEvent"><obj class="MListNode" Name="Gtr"/></obj>)", 1, "Gtr"},
      {"domain type 0", R"(<obj class="MAudioTrackEvent"><obj class="MListNode"><member name="Domain" Type="0"/></obj></obj>)",
       0, "Audio 1"},
      {"domain type huge", R"(<obj class="MAudioTrackEvent"><obj class="MListNode"><member name="Domain" Type="1e30"/></obj></obj>)",
       1, "Audio 1"},
      {"tempo track class",
       R"(<obj class="MAudioTrackEvent"><obj class="MListNode"><member name="Domain"><obj class="MTempoTrackEvent"/></member></obj></obj>)",
       0, "Audio 1"},
      {"other domain object",
       R"(<obj class="MAudioTrackEvent"><obj class="MListNode"><member name="Domain"><obj name="Other"/></member></obj></obj>)",
       1, "Audio 1"},
      {"list node by reference",
       R"(<obj class="MAudioTrackEvent"><obj ID="7"/></obj><obj class="MListNode" ID="7" Name="Shared"/>)", 1,
       "Shared"},
  };
  for (const auto& c : cases) {
    const auto result = import_text(archive(c.track));
    ASSERT_TRUE(result) << c.what << ": " << error_text(result);
    EXPECT_EQ(result->tracks.at(0).timebase, c.timebase) << c.what;
    EXPECT_EQ(result->tracks.at(0).name, c.name) << c.what;
  }
}

TEST(XmlTrackArchiveImport, OneAssetPerFileAndMediaSearch) {
  MemoryMediaFiles files;
  files.files = {"/session/Audio/a.wav", "/session/deep/x/y/Lower.WAV", "/session/a/b/c/d/TooDeep.wav",
                 "/session/rec/r.wav", "/session/Takes/ÉBAUCHE Ω.wav"};
  const std::string events = event("a.wav", 0, 100) + event("a.wav", 200, 100) + event("a.wav", 400, 100) +
                             event("lower.wav", 0, 100) + event("toodeep.wav", 0, 100) + event("r.wav", 0, 100) +
                             event("ébauche ω.WAV", 0, 100);
  const auto result = import_text(archive(track(events)), &files);
  ASSERT_TRUE(result) << error_text(result);
  const auto& clips = result->tracks.at(0).clips;
  ASSERT_EQ(clips.size(), 7u);
  EXPECT_EQ(result->audio_assets.size(), 5u);
  EXPECT_EQ(audio_of(clips[0]).asset_id, audio_of(clips[2]).asset_id);
  EXPECT_EQ(audio_of(clips[0]).media_path, fs::path("/session/Audio/a.wav"));
  EXPECT_EQ(audio_of(clips[3]).media_path, fs::path("/session/deep/x/y/Lower.WAV"));
  EXPECT_EQ(audio_of(clips[4]).media_path, fs::path("/rec/toodeep.wav")) << "below the index depth";
  EXPECT_EQ(audio_of(clips[5]).media_path, fs::path("/session/rec/r.wav")) << "B/last recorded folder/N";
  EXPECT_EQ(audio_of(clips[6]).media_path, fs::path("/session/Takes/ÉBAUCHE Ω.wav")) << "letters beyond ASCII";
  EXPECT_EQ(files.listings, 1) << "the media index is built once";
}

TEST(XmlTrackArchiveImport, BadInputGivesExactErrorsOrImports) {
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<obj>";
  for (int i = 0; i < 100000; ++i) deep += "</obj>";
  struct Case {
    const char* what;
    std::string text;
    std::string error;  // empty: imports
  };
  const Case cases[] = {
      {"empty", "", "Échec de l'analyse XML : No document element found at offset 0"},
      {"plain text", "hello", "Échec de l'analyse XML : No document element found at offset 5"},
      {"mismatched tags", "<tracklist><a></tracklist>", "Échec de l'analyse XML : Start-end tags mismatch at offset 16"},
      {"no audio track", archive(tempo(120, 0)), "no audio tracks found in the XML track archive"},
      {"invalid UTF-8 in a name", archive(std::string(R"(<obj class="MAudioTrackEvent"><obj class="MListNode" Name="G)") + "\xff\"/></obj>"),
       ""},
      {"deep nesting", archive(R"(<obj class="MAudioTrackEvent">)" + deep + "</obj>"), ""},
      {"reference loop",
       archive(R"(<obj class="MAudioTrackEvent" ID="1"><obj class="X" ID="2"><obj ID="1"/></obj></obj>)"), ""},
      {"clip reference loop",
       archive(track(R"(<obj class="MAudioEvent" Start="0" Length="100"><obj class="PAudioClip" ID="5"><obj ID="6"/></obj></obj>)"
                     R"(<obj class="Y" ID="6"><obj ID="5"/></obj>)")),
       ""},
  };
  for (const auto& c : cases) {
    const auto result = import_text(c.text);
    if (c.error.empty()) {
      EXPECT_TRUE(result) << c.what << ": " << error_text(result);
    } else {
      ASSERT_FALSE(result) << c.what;
      EXPECT_EQ(result.error().kind, ProjectFileErrorKind::InvalidData) << c.what;
      EXPECT_EQ(format_project_file_error(result.error()), c.error) << c.what;
    }
  }
  const auto repaired = import_text(archive(std::string(R"(<obj class="MAudioTrackEvent"><obj class="MListNode" Name="G)") + "\xff\"/></obj>"));
  ASSERT_TRUE(repaired);
  EXPECT_EQ(repaired->tracks[0].name, "G\xEF\xBF\xBD");
  const auto looped = import_text(archive(R"(<obj class="MAudioTrackEvent" ID="1"><obj class="X" ID="2"><obj ID="1"/></obj></obj>)"));
  ASSERT_TRUE(looped);
  EXPECT_EQ(looped->tracks[0].name, "Audio 1");
}

TEST(XmlTrackArchiveImport, FilesOnDisk) {
  hb::testing::TempDir dir;
  hb::testing::write_file(dir / "head.xml", "<?xml version=\"1.0\"?>\n<tracklist>");
  hb::testing::write_file(dir / "late.xml", std::string(4096, ' ') + "<tracklist>");
  hb::testing::write_file(dir / "cut.xml", std::string(4090, ' ') + "<tracklist>");
  hb::testing::write_file(dir / std::string("bad\xff name.xml"), archive(track(event("a.wav", 0, 100))));
  EXPECT_TRUE(is_xml_track_archive(dir / "head.xml"));
  for (const char* name : {"late.xml", "cut.xml"}) {
    const auto r = is_xml_track_archive(dir / name);
    ASSERT_FALSE(r) << name;
    EXPECT_EQ(format_project_file_error(r.error()), "unrecognised XML: not a Cubase/Nuendo track archive");
  }
  const auto missing = is_xml_track_archive(dir / "none.xml");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, ProjectFileErrorKind::Io);
  const auto missing_import = import_xml_session(dir / "none.xml");
  ASSERT_FALSE(missing_import);
  EXPECT_EQ(missing_import.error().kind, ProjectFileErrorKind::Io);
  const auto a_folder = import_xml_session(dir.path());
  ASSERT_FALSE(a_folder);
  EXPECT_EQ(a_folder.error().kind, ProjectFileErrorKind::Io);
  const auto bad_name = import_xml_session(dir / std::string("bad\xff name.xml"));
  ASSERT_TRUE(bad_name) << error_text(bad_name);
  EXPECT_EQ(bad_name->project_name, "Session importée");
}

}  // namespace
}  // namespace tovel_ui
