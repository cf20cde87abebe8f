// Where a clip's stretched source ends on random tempo maps, against the inverse of the integral
// of 60 / bpm(b) computed with scipy.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "common/json_writer.h"
#include "common_testing/oracle.h"
#include "components/timeline/state/stretch.h"

namespace tovel_ui {
namespace {

TEST(ClipSourceEndBeatOracle, AgreesWithScipyInverse) {
  std::mt19937_64 rng(424242);
  std::uniform_real_distribution<double> bpm(40.0, 240.0);
  std::uniform_real_distribution<double> gap(0.5, 6.0);
  std::uniform_real_distribution<double> start(0.0, 30.0);
  std::uniform_real_distribution<double> seconds(0.05, 25.0);
  std::string json;
  hb::JsonWriter w(json);
  w.begin_array();
  for (int round = 0; round < 120; ++round) {
    TimelineState t;
    t.bpm = static_cast<float>(bpm(rng));
    const int n = 1 + static_cast<int>(rng() % 12);
    double beat = (rng() % 3 == 0) ? gap(rng) : 0.0;  // now and then the default tempo comes first
    for (int i = 0; i < n; ++i) {
      t.tempo_points.push_back(TempoPoint{"tempo-" + std::to_string(i), beat, bpm(rng), static_cast<std::uint8_t>(rng() % 3)});
      beat += gap(rng);
    }
    TrackState track;
    track.id = "track-1";
    ClipState clip;
    clip.id = "clip-1";
    clip.content = clip_content::Audio{"a", std::string("/a.wav")};
    clip.start_beat = static_cast<float>(start(rng));
    clip.settings.sample_rate = 48000;
    clip.settings.source_start_frame = 1000;
    clip.settings.source_end_frame = 1000 + static_cast<std::uint64_t>(seconds(rng) * 48000.0);
    clip.settings.stretch_mode = static_cast<std::uint8_t>(rng() % 2 == 0 ? 0 : 3);
    clip.settings.time_ratio = 0.5 + static_cast<double>(rng() % 4) * 0.5;
    track.clips.push_back(clip);
    t.tracks.push_back(track);
    const auto end = clip_source_end_beat(t, t.tracks[0].clips[0]);
    ASSERT_TRUE(end.has_value());

    w.begin_object();
    w.field("bpm", static_cast<double>(t.bpm));
    w.key("points");
    w.begin_array();
    for (const TempoPoint& p : t.tempo_points) {
      w.begin_array();
      w.value(p.beat);
      w.value(p.bpm);
      w.value(static_cast<int>(p.curve));
      w.end_array();
    }
    w.end_array();
    w.field("start", static_cast<double>(clip.start_beat));
    w.field("frames", static_cast<double>(clip_stretched_frame_count(clip.settings, t.bpm)));
    w.field("end", *end);
    w.end_object();
  }
  w.end_array();

  const char* script = R"PY(
import json, sys, math
from scipy import integrate, optimize
cases = json.load(sys.stdin)
bad = []
for n, c in enumerate(cases):
    pts = [[0.0, c["bpm"], 0]] if c["points"][0][0] > 0 else []
    pts += c["points"]
    def bpm(b):
        i = max(k for k in range(len(pts)) if pts[k][0] <= b) if b >= pts[0][0] else 0
        b0, v0, curve = pts[i]
        if i + 1 == len(pts) or curve == 0:
            return v0
        b1, v1, _ = pts[i + 1]
        u = (b - b0) / (b1 - b0)
        if curve == 1:
            return v0 + u * (v1 - v0)
        # S-curve: 16 straight pieces through the smooth step.
        k = min(int(u * 16), 15)
        u0, u1 = k / 16, (k + 1) / 16
        f = lambda x: (3 - 2 * x) * x * x
        a, z = v0 + f(u0) * (v1 - v0), v0 + f(u1) * (v1 - v0)
        return a + (u * 16 - k) * (z - a)
    breaks = sorted({p[0] for p in pts} | {p[0] + (pts[i + 1][0] - p[0]) * k / 16 for i, p in enumerate(pts[:-1]) for k in range(17)})
    def seconds(b):
        edges = [0.0] + [x for x in breaks if 0 < x < b] + [b]
        return sum(integrate.quad(lambda x: 60.0 / bpm(x), lo, hi, epsabs=1e-13, epsrel=1e-13)[0] for lo, hi in zip(edges, edges[1:]))
    s = max(c["start"], 0.0)
    target = seconds(s) + c["frames"] / 48000.0
    hi = s + 1.0
    while seconds(hi) < target:
        hi = hi * 2 + 1
    b = optimize.brentq(lambda x: seconds(x) - target, s, hi, xtol=1e-12, rtol=1e-14)
    want = c["start"] + max(b - s, 0.25)
    if abs(want - c["end"]) > 1e-7 * max(1.0, abs(want)):
        bad.append((n, want, c["end"]))
print(len(bad))
for x in bad[:10]:
    print(x)
)PY";
  const auto r = hb::testing::run_python(script, json);
  ASSERT_TRUE(r.ok()) << r.err;
  EXPECT_EQ(r.out.substr(0, 2), "0\n") << r.out;
}

}  // namespace
}  // namespace tovel_ui
