# Checks engine snapshot texts against the key tables of the snapshot record.
# argv: directory, count. Files: snapshot_<i>.json, routing_<i>.json.
import json
import math
import sys

import numpy as np


class F(str):
    """A float token, kept as its text."""


class I(str):
    """An integer token, kept as its text."""


# Key tables: (key, kind). Kinds: s text, s? text or null, b bool, u unsigned, i? signed 32 or
# null, f64 / f32 numbers (null when not finite), f32? number or null, a list of
# kinds ('list', kind), a nested object name, or ('?', name) for an object or null.
CURVE = [("points", ("list", "curve_point"))]
TABLES = {
    "snapshot": [
        ("projectId", "s"), ("projectRoot", "s?"), ("preferredInputDevice", "s?"),
        ("tempoPoints", ("list", "tempo_point")), ("timeSignature", ("list", "u32")),
        ("sampleRate", "u32"), ("tracks", ("list", "track")), ("clips", ("list", "audio_clip")),
        ("midiClips", ("list", "midi_clip")), ("pdcEnabled", "b"), ("latencyGraphVersion", "u64"),
        ("routing", "routing"),
    ],
    "tempo_point": [("beat", "f64"), ("bpm", "f64"), ("curve", "u8")],
    "routing": [("masterOutputDevice", "s?"), ("sampleRate", "u32"), ("bufferSize", "u32")],
    "track": [
        ("id", "s"), ("type", "s"), ("volume", "f32"), ("pan", "f32"), ("muted", "b"), ("solo", "b"),
        ("armed", "b"), ("inputMonitor", "b"), ("inputSource", "input_source"), ("previewMode", "s"),
        ("outputTrackId", "s?"), ("inserts", ("list", "insert")), ("sends", ("list", "send")),
        ("automationLanes", ("list", "lane")), ("builtinSoundfontPlayer", "b"), ("soundfontPath", "s?"),
        ("soundfontPresetBank", "i32?"), ("soundfontPresetPatch", "i32?"), ("soundfontVolume", "f32"),
        ("soundfontReverbChorus", "b"), ("soundfontPolyphony", "u64"), ("soundfontEnvelope", "envelope"),
        ("soundfontQuality", "s"), ("vesprinEngine", ("?", "vesprin")),
    ],
    "input_source": [("deviceId", "s?"), ("channels", ("list", "u32"))],
    "envelope": [("attack_ms", "f32"), ("decay_ms", "f32"), ("sustain", "f32"), ("release_ms", "f32")],
    "vesprin": [
        ("modelPath", "s?"), ("instrument", "s"), ("voice", "s"), ("preset", "s"), ("bowPressure", "f32"),
        ("vibrato", "f32"), ("dynamics", "f32"), ("expression", "f32"),
    ],
    "native_params": [
        ("format", "s"), ("modulePath", "s"), ("path", "s"), ("classId", "s"), ("class_id", "s"),
        ("pluginInstanceId", "s"), ("displayName", "s"), ("enabledAudioOutputChannels", ("list", "u8")),
        ("vstiOutputChildren", ("list", "child")),
    ],
    "child": [
        ("trackId", "s"), ("pluginInstanceId", "s"), ("busIndex", "u32"), ("channelCount", "u32"),
        ("channelL", "u32"), ("channelR", "u32"), ("mixerChannelId", "s"), ("routeNodeId", "s"),
    ],
    "send": [("id", "s"), ("returnTrackId", "s"), ("level", "f32"), ("enabled", "b"), ("preFader", "b")],
    "lane": [
        ("id", "s"), ("name", "s"), ("target", "target"), ("enabled", "b"),
        ("points", ("list", "lane_point")),
    ],
    "target": [("tag", "u8"), ("insertId", "s"), ("parameterId", "s"), ("parameterName", "s"), ("sendId", "s")],
    "lane_point": [("beat", "f64"), ("value", "f32"), ("curve", "u8"), ("tension", "f32")],
    "audio_clip": [
        ("id", "s"), ("trackId", "s"), ("assetId", "s"), ("mediaPath", "s"), ("startBeat", "f64"),
        ("durationBeats", "f64"), ("offsetSeconds", "f64"), ("gain", "f32"), ("muted", "b"),
        ("araRendered", "b"), ("fades", ("?", "fades")), ("stretch", "stretch"), ("audioProcess", "process"),
    ],
    "fades": [("inDuration", "f64"), ("outDuration", "f64"), ("inCurve", "s"), ("outCurve", "s")],
    "stretch": [
        ("mode", "s"), ("algorithm", "s"), ("time_ratio", "f32"), ("pitch_ratio", "f32"),
        ("source_bpm", "f32"), ("target_bpm", "f32"), ("preserve_pitch", "b"), ("quality", "f32"),
    ],
    "process": [
        ("speedRatio", "f64"), ("effectiveTimeRatio", "f64"), ("pitchRatio", "f64"), ("pitchSemitones", "f64"),
        ("preservePitch", "b"), ("mode", "s"), ("quality", "s"), ("sourceStartSamples", "u64"),
        ("sourceEndSamples", "u64"), ("warpMarkers", ("list", "warp")), ("reverse", "b"),
    ],
    "warp": [("id", "u64"), ("sourceSample", "u64"), ("timelineBeat", "f64"), ("locked", "b")],
    "midi_clip": [
        ("id", "s"), ("trackId", "s"), ("startBeat", "f64"), ("lengthBeats", "f64"),
        ("notes", ("list", "note")), ("controllers", ("list", "controller")), ("mpe", "mpe"),
    ],
    "note": [
        ("id", "u64"), ("pitch", "u8"), ("startBeat", "f64"), ("lengthBeats", "f64"), ("velocity", "u8"),
        ("channel", "u8"), ("expression", "expression"), ("articulation", "u16?"),
        ("pitchPoints", ("list", "pitch_point")),
    ],
    "expression": [
        ("pitch", "curve"), ("pressure", "curve"), ("timbre", "curve"), ("release_velocity", "f32"),
        ("custom", ("list", "custom_lane")),
    ],
    "curve": CURVE,
    "curve_point": [("position", "f32"), ("value", "f32"), ("interpolation", "s")],
    "custom_lane": [("controller", "u16"), ("name", "s"), ("curve", "curve")],
    "pitch_point": [("beat", "f64"), ("hz", "f32")],
    "controller": [("controller", "u16"), ("channel", "u8"), ("points", ("list", "controller_point"))],
    "controller_point": [("beat", "f64"), ("value", "f32")],
    "mpe": [("mode", "s"), ("memberChannels", "u8"), ("memberPitchRange", "f32"), ("managerPitchRange", "f32")],
}
TABLES["insert"] = None  # two forms, see check_insert
BRIDGE_PARAMS = TABLES["native_params"] + [("bridge", "b"), ("role", "s")]
INSERT_HEAD = [("id", "s"), ("type", "s"), ("enabled", "b")]
UNSIGNED = {"u8": 8, "u16": 16, "u32": 32, "u64": 64}
ENUM_TEXTS = {
    ("track", "type"): {"audio", "midi", "instrument", "bus", "return", "group", "master", "video"},
    ("track", "soundfontQuality"): {"Standard", "High", "Ultra"},
    ("track", "previewMode"): {"stereo"},
    ("stretch", "mode"): {"Off", "Manual", "TempoSync", "Warp"},
    ("stretch", "algorithm"): {"Off", "RePitch", "PreservePitch"},
    ("process", "mode"): {"off", "resample", "temposync", "manual", "warp"},
    ("process", "quality"): {"Auto", "\u00c9lastique", "Phase Vocoder", "Transient", "Solo", "Texture",
                             "Resample Only"},
    ("curve_point", "interpolation"): {"linear", "step", "smooth", "bezier"},
    ("mpe", "mode"): {"off", "auto", "lower", "upper"},
    ("fades", "inCurve"): {"equal_power"},
    ("fades", "outCurve"): {"equal_power"},
}

stats = {"f64": 0, "f32": 0, "null_float": 0, "objects": 0}
# Keys whose non-empty (or non-null) values the random sessions must reach.
coverage = {k: 0 for k in ("vstiOutputChildren", "pitchPoints", "warpMarkers", "notes", "controllers", "custom",
                           "state", "fades", "vesprinEngine", "channels", "automationLanes", "sends", "params")}


class Bad(Exception):
    pass


def check_float(value, width, where):
    if value is None:
        stats["null_float"] += 1
        return
    if not isinstance(value, (F, I)):
        raise Bad(f"{where}: expected a number, got {value!r}")
    text = str(value)
    if isinstance(value, I):
        raise Bad(f"{where}: float written without a fraction: {text}")
    if width == 64:
        if repr(float(text)) != text:
            raise Bad(f"{where}: f64 text {text} is not Python's repr {repr(float(text))}")
        stats["f64"] += 1
    else:
        v = np.float32(text)
        if not np.isfinite(v):
            raise Bad(f"{where}: f32 text {text} does not read back as a finite float32")
        shortest = repr(float(np.format_float_scientific(v, unique=True)))
        if shortest != text:
            raise Bad(f"{where}: f32 text {text}, shortest form of its float32 is {shortest}")
        if np.float32(shortest) != v:
            raise Bad(f"{where}: f32 {text} does not read back to the same float32")
        stats["f32"] += 1


def check_value(kind, value, where, table, key):
    if isinstance(kind, tuple):
        if kind[0] == "list":
            if not isinstance(value, list) or (value and isinstance(value[0], tuple)):
                raise Bad(f"{where}: expected an array")
            for i, item in enumerate(value):
                check_value(kind[1], item, f"{where}[{i}]", table, key)
            return
        if kind[0] == "?":
            if value is None:
                return
            check_object(kind[1], value, where)
            return
    if kind in TABLES:
        check_object(kind, value, where)
        return
    optional = kind.endswith("?")
    base = kind.rstrip("?")
    if value is None:
        if optional or base in ("f32", "f64"):
            if base in ("f32", "f64"):
                stats["null_float"] += 1
            return
        raise Bad(f"{where}: null where {kind} is required")
    if base == "s":
        if not isinstance(value, str) or isinstance(value, (F, I)):
            raise Bad(f"{where}: expected a string, got {value!r}")
        allowed = ENUM_TEXTS.get((table, key))
        if allowed is not None and value not in allowed:
            raise Bad(f"{where}: unexpected text {value!r}")
    elif base == "b":
        if not isinstance(value, bool):
            raise Bad(f"{where}: expected true or false")
    elif base in UNSIGNED:
        if not isinstance(value, I) or not (0 <= int(value) < 2 ** UNSIGNED[base]) or str(int(value)) != value:
            raise Bad(f"{where}: expected a u{UNSIGNED[base]} integer, got {value!r}")
    elif base == "i32":
        if not isinstance(value, I) or not (-(2 ** 31) <= int(value) < 2 ** 31):
            raise Bad(f"{where}: expected an i32 integer, got {value!r}")
    elif base in ("f32", "f64"):
        check_float(value, 32 if base == "f32" else 64, where)
    else:
        raise Bad(f"{where}: unknown kind {kind}")


def count_coverage(pairs):
    for k, v in pairs:
        if k in coverage and v not in (None, []):
            coverage[k] += 1


def check_pairs(pairs, table_name, keys, where):
    count_coverage(pairs)
    got = [k for k, _ in pairs]
    want = [k for k, _ in keys]
    if got != want:
        raise Bad(f"{where}: keys {got} != {want}")
    for (k, v), (_, kind) in zip(pairs, keys):
        check_value(kind, v, f"{where}.{k}", table_name, k)


def check_object(table_name, pairs, where):
    if not isinstance(pairs, list) or (pairs and not isinstance(pairs[0], tuple)):
        raise Bad(f"{where}: expected an object")
    stats["objects"] += 1
    if table_name == "insert":
        check_insert(pairs, where)
        return
    check_pairs(pairs, table_name, TABLES[table_name], where)


def check_insert(pairs, where):
    d = dict(pairs)
    native = d.get("type") == "native-plugin"
    if d.get("type") not in ("native-plugin", "external-bridge-plugin"):
        raise Bad(f"{where}: insert type {d.get('type')!r}")
    keys = INSERT_HEAD + [("params", "native_params" if native else "bridge_params")]
    if native and "state" in d:
        keys = keys + [("state", ("list", "u8"))]
    count_coverage(pairs)
    got = [k for k, _ in pairs]
    if got != [k for k, _ in keys]:
        raise Bad(f"{where}: insert keys {got}")
    for (k, v), (_, kind) in zip(pairs, keys):
        if kind == "bridge_params":
            check_pairs(v, "params", BRIDGE_PARAMS, f"{where}.params")
        else:
            check_value(kind, v, f"{where}.{k}", "insert", k)


def plain(value):
    """The parsed value with order-keeping objects turned into dicts of plain numbers."""
    if isinstance(value, list):
        if value and isinstance(value[0], tuple):
            return {k: plain(v) for k, v in value}
        return [plain(v) for v in value]
    if isinstance(value, F):
        return float(value)
    if isinstance(value, I):
        return int(value)
    return value


def load(path):
    with open(path, "rb") as f:
        raw = f.read()
    text = raw.decode("utf-8")
    return json.loads(text, object_pairs_hook=list, parse_float=F, parse_int=I)


def main():
    directory, count = sys.argv[1], int(sys.argv[2])
    for i in range(count):
        where = f"snapshot {i}"
        try:
            snap = load(f"{directory}/snapshot_{i}.json")
            check_object("snapshot", snap, "$")
            routing = load(f"{directory}/routing_{i}.json")
            whole = plain(snap)
            if plain(routing) != [whole["tracks"], whole["routing"]]:
                raise Bad("[tracks, routing] text differs from the whole text's parts")
        except Bad as e:
            print(f"{where}: {e}")
            sys.exit(1)
    if stats["f32"] == 0 or stats["f64"] == 0 or stats["null_float"] == 0:
        print(f"too few numbers checked: {stats}")
        sys.exit(1)
    missing = [k for k, n in coverage.items() if n == 0]
    if missing:
        print(f"keys never filled: {missing} {coverage}")
        sys.exit(1)
    print(f"ok {count} {stats['f64']} {stats['f32']} {stats['null_float']} {stats['objects']} {coverage}")


main()
