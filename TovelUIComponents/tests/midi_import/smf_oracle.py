# Makes MIDI files with abc2midi, mido and csvmidi, turns midicsv's decoding of each into the
# clips the reader must produce, and compares them with smf_dump's output.
# usage: smf_oracle.py OUT_DIR SMF_DUMP
import json
import os
import struct
import subprocess
import sys

import mido

out_dir, smf_dump = sys.argv[1], sys.argv[2]


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def beats(tick, ppq):
    return f32(f32(tick) / f32(ppq))


# ---------------------------------------------------------------- inputs
ABC = """X:1
T:Two voices
M:4/4
L:1/8
Q:1/4=120
K:C
V:1
[CEG]2 cd e2 [Q:1/4=90] fg | [ceg]4 z2 c2 | [Q:1/4=75] [FAc]3 B A2 G2 |
V:2
C,4 G,4 | [Q:1/4=140] C,2 E,2 G,4 | F,8 |
"""


def make_abc():
    abc = os.path.join(out_dir, 'voices.abc')
    with open(abc, 'w') as f:
        f.write(ABC)
    mid = os.path.join(out_dir, 'voices.mid')
    subprocess.run(['abc2midi', abc, '-o', mid], check=True, capture_output=True)
    return mid


def vlq(v):
    out = [v & 0x7F]
    v >>= 7
    while v:
        out.append(0x80 | (v & 0x7F))
        v >>= 7
    return bytes(reversed(out))


def insert_before_end(data, track_index, event):
    """Inserts raw event bytes before the end-of-track event of the given MTrk chunk."""
    pos = 14
    n = 0
    while True:
        length = struct.unpack('>I', data[pos + 4:pos + 8])[0]
        if data[pos:pos + 4] == b'MTrk':
            if n == track_index:
                body = data[pos + 8:pos + 8 + length]
                assert body.endswith(b'\xff\x2f\x00')
                body = body[:-4] + event + body[-4:]
                return data[:pos] + b'MTrk' + struct.pack('>I', len(body)) + body + data[pos + 8 + length:]
            n += 1
        pos += 8 + length


def make_mido(kind):
    ppq = 384 if kind == 0 else 96
    mf = mido.MidiFile(type=kind, ticks_per_beat=ppq)
    t1 = mido.MidiTrack()
    t1.append(mido.MetaMessage('track_name', name='Lead ', time=0))
    t1.append(mido.MetaMessage('set_tempo', tempo=400000, time=0))
    t1.append(mido.MetaMessage('marker', text='Verse', time=0))
    t1.append(mido.Message('control_change', channel=0, control=7, value=100, time=0))
    t1.append(mido.Message('control_change', channel=0, control=64, value=127, time=0))
    t1.append(mido.Message('pitchwheel', channel=0, pitch=-8192, time=0))
    t1.append(mido.Message('note_on', channel=0, note=60, velocity=100, time=0))
    t1.append(mido.Message('note_on', channel=0, note=60, velocity=70, time=ppq // 4))  # overlap on one key
    t1.append(mido.Message('pitchwheel', channel=0, pitch=0, time=7))
    t1.append(mido.Message('aftertouch', channel=0, value=33, time=5))
    t1.append(mido.Message('note_on', channel=0, note=60, velocity=0, time=ppq))  # velocity-0 end
    t1.append(mido.Message('note_off', channel=0, note=60, velocity=64, time=ppq // 2))
    t1.append(mido.Message('pitchwheel', channel=0, pitch=8191, time=3))
    t1.append(mido.Message('sysex', data=[0x7E, 0x7F, 0x09, 0x01], time=11))
    t1.append(mido.MetaMessage('marker', text='Br\xfccke \xff', time=13))  # latin-1 bytes: invalid UTF-8
    t1.append(mido.Message('control_change', channel=0, control=64, value=0, time=1))
    t1.append(mido.Message('note_on', channel=3 if kind == 0 else 0, note=72, velocity=127, time=0))
    t1.append(mido.Message('note_off', channel=3 if kind == 0 else 0, note=72, velocity=0, time=ppq * 2))
    t1.append(mido.Message('control_change', channel=3, control=7, value=5, time=0))
    t1.append(mido.MetaMessage('marker', text='', time=50))
    tracks = [t1]
    if kind == 1:
        t2 = mido.MidiTrack()
        t2.append(mido.Message('control_change', channel=4, control=7, value=1, time=0))
        t2.append(mido.Message('control_change', channel=9, control=7, value=127, time=0))
        t2.append(mido.Message('aftertouch', channel=2, value=90, time=17))
        t2.append(mido.Message('pitchwheel', channel=1, pitch=0, time=1))
        t3 = mido.MidiTrack()
        t3.append(mido.MetaMessage('track_name', name='Drums', time=0))
        for i in range(24):
            t3.append(mido.Message('note_on', channel=9, note=36 + i % 3, velocity=40 + i, time=0 if i % 2 else 24))
            t3.append(mido.Message('note_off', channel=9, note=36 + i % 3, velocity=0, time=12))
        t3.append(mido.Message('program_change', channel=9, program=3, time=0))
        t3.append(mido.Message('polytouch', channel=9, note=36, value=9, time=0))
        t3.append(mido.Message('note_on', channel=9, note=50, velocity=9, time=0))  # never ended
        tracks += [t2, t3]
    mf.tracks.extend(tracks)
    path = os.path.join(out_dir, 'mido%d.mid' % kind)
    mf.save(path)
    with open(path, 'rb') as f:
        data = f.read()
    # An escape (F7) event, which mido cannot write.
    data = insert_before_end(data, 0, vlq(2) + b'\xf7' + vlq(3) + b'\xf3\x01\x02')
    # midicsv reads the file without the alien chunk; the reader must skip that chunk.
    plain = os.path.join(out_dir, 'mido%d_plain.mid' % kind)
    with open(plain, 'wb') as f:
        f.write(data)
    if kind == 1:
        alien = b'XFIH' + struct.pack('>I', 5) + b'abcde'
        data = data[:14] + alien + data[14:]
    with open(path, 'wb') as f:
        f.write(data)
    return path, plain


def make_refused():
    out = []
    for name, header in (('format2', '0, 0, Header, 2, 1, 96'), ('smpte', '0, 0, Header, 1, 1, 59176')):
        csv = header + '\n1, 0, Start_track\n1, 0, Note_on_c, 0, 60, 90\n1, 96, Note_off_c, 0, 60, 0\n1, 96, End_track\n0, 0, End_of_file\n'
        path = os.path.join(out_dir, name + '.mid')
        subprocess.run(['csvmidi', '-', path], input=csv.encode(), check=True, capture_output=True)
        out.append(path)
    return out


# ---------------------------------------------------------------- midicsv to expected clips
def parse_csv_line(line):
    fields, cur, i, in_str = [], bytearray(), 0, False
    while i < len(line):
        c = line[i]
        if in_str:
            if c == 0x22 and i + 1 < len(line) and line[i + 1] == 0x22:
                cur.append(0x22); i += 2; continue
            if c == 0x22:
                in_str = False; i += 1; continue
            if c == 0x5C and i + 1 < len(line) and line[i + 1] == 0x5C:
                cur.append(0x5C); i += 2; continue
            if c == 0x5C and i + 3 < len(line) + 0 and all(0x30 <= x <= 0x37 for x in line[i + 1:i + 4]):
                cur.append(int(line[i + 1:i + 4], 8)); i += 4; continue
            cur.append(c); i += 1; continue
        if c == 0x22:
            in_str = True; i += 1; continue
        if c == 0x2C:
            fields.append(bytes(cur).strip()); cur = bytearray(); i += 1
            if i < len(line) and line[i] == 0x20:
                i += 1
            continue
        cur.append(c); i += 1
    fields.append(bytes(cur).rstrip(b'\r\n'))
    return fields


def text_of(raw):
    return raw.decode('utf-8', 'replace').strip()


def add_point(lanes, kind, number, pos, value):
    value = min(max(value, 0.0), 1.0)
    stored = max(pos, 0.0)
    lane = None
    for l in lanes:
        if l['kind'] == kind and (kind != 0 or l['number'] == number):
            lane = l
            break
    if lane is None:
        lanes.append({'kind': kind, 'number': number if kind == 0 else 0, 'height': 80.0,
                      'points': [{'position': stored, 'value': value}]})
        return
    for p in lane['points']:
        if abs(p['position'] - pos) < 0.001:
            p['value'] = value
            return
    lane['points'].append({'position': stored, 'value': value})
    lane['points'].sort(key=lambda p: p['position'])


def finish(clip, end_beats):
    clip['notes'].sort(key=lambda n: (n['start'], n['pitch'], n['_id']))
    for n in clip['notes']:
        del n['_id']
    clip['controllerLanes'] = [l for l in clip['controllerLanes'] if l['points']]
    clip['controllerLanes'].sort(key=lambda l: (l['kind'], l['number'] if l['kind'] == 0 else 0))
    length = end_beats
    for n in clip['notes']:
        length = max(length, f32(n['start'] + n['length']))
    for l in clip['controllerLanes']:
        for p in l['points']:
            length = max(length, p['position'])
    clip['length'] = length


def expected_from_csv(csv_bytes):
    tracks, ppq = {}, None
    for line in csv_bytes.split(b'\n'):
        if not line.strip():
            continue
        f = parse_csv_line(line)
        track, tick, kind = int(f[0]), int(f[1]), f[2].decode()
        if kind == 'Header':
            ppq = max(int(f[5]), 1)
            continue
        if track == 0:
            continue
        tracks.setdefault(track, []).append((tick, kind, f[3:]))
    clips = []
    note_id = [0]
    for track in sorted(tracks):
        pending, notes, sysex, markers = {}, [], [], []
        lanes = [[] for _ in range(16)]
        name, end_tick = None, 0
        for tick, kind, args in tracks[track]:
            end_tick = max(end_tick, tick)
            pos = beats(tick, ppq)
            if kind in ('Note_on_c', 'Note_off_c'):
                ch, key, vel = int(args[0]), int(args[1]), int(args[2])
                stack = pending.setdefault((ch, key), [])
                if kind == 'Note_on_c' and vel > 0:
                    stack.append((tick, vel))
                elif stack:
                    start, v = stack.pop()
                    if tick > start:
                        note_id[0] += 1
                        notes.append({'start': max(beats(start, ppq), 0.0),
                                      'length': max(beats(tick - start, ppq), 0.03125),
                                      'pitch': min(key, 127), 'velocity': min(max(v, 1), 127), 'channel': ch,
                                      '_id': note_id[0]})
            elif kind == 'Control_c':
                ch, num, val = int(args[0]), int(args[1]), int(args[2])
                add_point(lanes[ch], 0, min(num, 127), pos, f32(f32(min(val, 127)) / f32(127)))
            elif kind == 'Channel_aftertouch_c':
                add_point(lanes[int(args[0])], 2, 0, pos, f32(f32(int(args[1])) / f32(127)))
            elif kind == 'Pitch_bend_c':
                add_point(lanes[int(args[0])], 1, 0, pos, f32(f32(int(args[1])) / f32(16383)))
            elif kind in ('System_exclusive', 'System_exclusive_packet'):
                n = int(args[0])
                sysex.append({'tick': tick, 'position': pos, 'escape': kind == 'System_exclusive_packet',
                              'data': [int(x) for x in args[1:1 + n]]})
            elif kind == 'Title_t':
                t = text_of(args[0])
                if t:
                    name = t
            elif kind == 'Marker_t':
                markers.append({'text': text_of(args[0]), 'tick': tick, 'position': pos})
        end_beats = beats(end_tick, ppq)
        channels = sorted({n['channel'] for n in notes})
        out = []
        if len(channels) >= 2:
            for i, ch in enumerate(channels):
                out.append({'name': None if name is None else '%s Ch %d' % (name, ch + 1), 'hasChannel': True,
                            'channel': ch, 'notes': [dict(n) for n in notes if n['channel'] == ch],
                            'controllerLanes': lanes[ch], 'sysex': sysex if i == 0 else [],
                            'markers': markers if i == 0 else []})
        elif len(channels) == 1:
            out.append({'name': name, 'hasChannel': True, 'channel': channels[0], 'notes': notes,
                        'controllerLanes': lanes[channels[0]], 'sysex': sysex, 'markers': markers})
        else:
            merged = []
            for ch in range(16):
                for l in lanes[ch]:
                    for p in l['points']:
                        add_point(merged, l['kind'], l['number'], p['position'], p['value'])
            out.append({'name': name, 'hasChannel': False, 'channel': 0, 'notes': notes,
                        'controllerLanes': merged, 'sysex': sysex, 'markers': markers})
        for c in out:
            finish(c, end_beats)
        clips += out
    return {'clips': clips}


def canon(x):
    return json.dumps(x, sort_keys=True)


report = {'files': [], 'mismatches': []}
abc = make_abc()
inputs = [(abc, abc), make_mido(0), make_mido(1)]
for path, plain in inputs:
    csv = subprocess.run(['midicsv', plain], check=True, capture_output=True).stdout
    want = expected_from_csv(csv)
    got = subprocess.run([smf_dump, path], capture_output=True)
    report['files'].append(path)
    if got.returncode != 0 or canon(json.loads(got.stdout)) != canon(want):
        report['mismatches'].append({'path': path, 'want': want, 'got': got.stdout.decode('utf-8', 'replace')})
for path, text in zip(make_refused(), ("unsupported MIDI format 2",
                                        "Le timing MIDI SMPTE n'est pas encore pris en charge")):
    got = subprocess.run([smf_dump, path], capture_output=True)
    report['files'].append(path)
    if got.returncode != 1 or json.loads(got.stdout) != {'error': text}:
        report['mismatches'].append({'path': path, 'want': text, 'got': got.stdout.decode('utf-8', 'replace')})

# Absolute note-on ticks of the abc2midi file, per track, for the import test.
mf = mido.MidiFile(abc)
first_notes = []
for t in mf.tracks:
    now, first = 0, None
    for m in t:
        now += m.time
        if first is None and m.type == 'note_on' and m.velocity > 0:
            first = now
    if first is not None:
        first_notes.append(f32(f32(first) / f32(mf.ticks_per_beat)))
report['abc_ppq'] = mf.ticks_per_beat
report['abc_first_note_beats'] = first_notes
print(json.dumps(report))
