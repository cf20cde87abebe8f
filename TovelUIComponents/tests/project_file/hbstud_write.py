#!/usr/bin/python3
"""Independent writer of project files, from the record tables of the file format.

hbstud_write.py SEED VERSION OUT_FILE
  writes one random document of format VERSION (1..48) to OUT_FILE and prints, on standard
  output, the JSON of what a reader must make of it: every field the version stores with its
  value, every other field with its default.

Values stay inside the ranges the readers keep unchanged, so the JSON equals the stored values.
"""
import json
import random
import struct
import sys
import zlib


def f32(x):
    """The float32 nearest x, as the shortest decimal that reads back as that float32."""
    v = struct.unpack('<f', struct.pack('<f', x))[0]
    for digits in range(1, 10):
        s = '%.*g' % (digits, v)
        if struct.unpack('<f', struct.pack('<f', float(s)))[0] == v:
            return float(s)
    return v


class W:
    def __init__(self):
        self.b = bytearray()

    def u8(self, v): self.b += struct.pack('<B', v)
    def boolean(self, v): self.u8(1 if v else 0)
    def u32(self, v): self.b += struct.pack('<I', v)
    def u64(self, v): self.b += struct.pack('<Q', v)
    def f32(self, v): self.b += struct.pack('<f', v)
    def f64(self, v): self.b += struct.pack('<d', v)

    def string(self, s):
        data = s.encode('utf-8')
        self.u32(len(data))
        self.b += data

    def blob(self, data):
        self.u32(len(data))
        self.b += data

    def option(self, v, write):
        if v is None:
            self.u8(0)
        else:
            self.u8(1)
            write(v)


class Gen:
    def __init__(self, seed, version):
        self.r = random.Random(seed)
        self.v = version
        self.w = W()

    # ---- random values -------------------------------------------------------------------
    def count(self, hi=3):
        roll = self.r.random()
        if roll < 0.3:
            return 0
        return self.r.randint(1, hi)

    def text(self):
        choice = self.r.random()
        if choice < 0.15:
            return ''
        if choice < 0.3:
            return self.r.choice(['été', 'ß→∞', '日本語', '"quote"\\', 'tab\tnl\n', '😀'])
        n = self.r.randint(1, 12)
        return ''.join(self.r.choice('abcdefghijklmnopqrstuvwxyz-_ 0123456789') for _ in range(n))

    def word(self):
        n = self.r.randint(1, 8)
        return ''.join(self.r.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(n))

    def fl32(self, lo=-1000.0, hi=1000.0):
        if self.r.random() < 0.1:
            return self.r.choice([0.0, -0.0, lo, hi])
        return f32(self.r.uniform(lo, hi))

    def fl64(self, lo=-1e6, hi=1e6):
        if self.r.random() < 0.1:
            return self.r.choice([0.0, -0.0, 1e-300, 1e300, 0.1])
        return self.r.uniform(lo, hi)

    def u8(self, hi=255): return self.r.randint(0, hi)
    def u32(self): return self.r.choice([0, 1, 0xFFFFFFFF, self.r.randint(0, 0xFFFFFFFF)])
    def u64(self): return self.r.choice([0, 1, 0xFFFFFFFFFFFFFFFF, self.r.randint(0, 2 ** 64 - 1)])
    def flag(self): return self.r.random() < 0.5
    def maybe(self, make): return make() if self.r.random() < 0.5 else None
    def has(self, since): return self.v >= since

    def presence(self):
        """A presence byte: any nonzero value reads as present; the writer itself writes 1."""
        return self.r.randint(1, 255) if self.v < 48 else 1

    # ---- records: each writes its bytes and returns the reader's view ---------------------
    def insert_slot(self):
        w = self.w
        out = {'id': self.text(), 'position': self.u32(), 'bypassed': self.flag()}
        w.string(out['id']); w.u32(out['position']); w.boolean(out['bypassed'])
        channels = []
        if self.has(18):
            pool = list(range(1, 33)) if self.has(48) else [1, 2]
            channels = self.r.sample(pool, self.r.randint(0, min(4, len(pool))))
            w.u32(len(channels))
            for c in channels:
                w.u8(c)
        out['enabled_audio_output_channels'] = channels
        out['multi_output_expanded'] = False
        if self.has(19):
            out['multi_output_expanded'] = self.flag()
            w.boolean(out['multi_output_expanded'])
        out['role'] = 0
        if self.has(36):
            out['role'] = self.r.randint(0, 2)
            w.u8(out['role'])
        if self.flag():
            w.u8(0)
            out['plugin'] = None
        else:
            w.u8(1)
            p = {'instance_id': self.text(), 'format': self.r.choice([0, 1, 2, 3, 4, 255])}
            w.string(p['instance_id']); w.u8(p['format'])
            p['module_path'] = self.maybe(self.text)
            w.option(p['module_path'], w.string)
            p['class_id'] = self.text(); p['display_name'] = self.text(); p['class_id_copy'] = self.text()
            w.string(p['class_id']); w.string(p['display_name']); w.string(p['class_id_copy'])
            p['format_copy'] = self.maybe(lambda: self.r.choice([0, 1, 2, 3, 4, 255]))
            w.option(p['format_copy'], w.u8)
            state = bytes(self.r.randint(0, 255) for _ in range(self.r.randint(0, 9)))
            p['state'] = state.hex(); w.blob(state)
            for k in ('info_text', 'display_name_copy', 'reserved_text'):
                p[k] = self.maybe(self.text)
                w.option(p[k], w.string)
            out['plugin'] = p
        return out

    def asset(self):
        w = self.w
        a = {'id': self.text(), 'name': self.text(), 'path': self.maybe(self.text),
             'source_path': self.maybe(self.text), 'duration_seconds': self.maybe(self.fl64),
             'sample_rate': self.maybe(self.u32), 'channels': self.maybe(self.u8)}
        w.string(a['id']); w.string(a['name'])
        w.option(a['path'], w.string); w.option(a['source_path'], w.string)
        w.option(a['duration_seconds'], w.f64); w.option(a['sample_rate'], w.u32); w.option(a['channels'], w.u8)
        a['content_key'] = None; a['peak_cache_file'] = None; a['frame_total'] = None
        if self.has(11):
            a['content_key'] = self.maybe(self.text); w.option(a['content_key'], w.string)
        if self.has(12):
            a['peak_cache_file'] = self.maybe(self.text); w.option(a['peak_cache_file'], w.string)
            a['frame_total'] = self.maybe(self.u64); w.option(a['frame_total'], w.u64)
        return a

    def curve(self, lower):
        w = self.w
        n = self.count(4)
        positions = sorted(self.fl32(0.0, 64.0) for _ in range(n))
        pts = []
        w.u32(n)
        for pos in positions:
            p = {'position': abs(pos), 'value': self.fl32(lower, 1.0), 'interpolation': self.r.randint(0, 3)}
            w.f32(p['position']); w.f32(p['value']); w.u8(p['interpolation'])
            pts.append(p)
        return pts

    def expression(self):
        w = self.w
        e = {'pitch': self.curve(-1.0), 'pressure': self.curve(0.0), 'timbre': self.curve(0.0)}
        e['release_velocity'] = self.maybe(lambda: self.fl32(0.0, 1.0))
        w.option(e['release_velocity'], w.f32)
        lanes = []
        n = self.count(2)
        w.u32(n)
        for _ in range(n):
            lane = {'controller': self.r.randint(0, 65534), 'name': self.text()}
            w.u32(lane['controller']); w.string(lane['name'])
            lane['curve'] = self.curve(0.0)
            lanes.append(lane)
        e['custom'] = lanes
        return e

    def note(self):
        w = self.w
        n = {'pitch': self.u8(), 'start_beat': self.fl32(), 'length_beats': self.fl32(), 'velocity': self.u8()}
        w.u8(n['pitch']); w.f32(n['start_beat']); w.f32(n['length_beats']); w.u8(n['velocity'])
        n['muted'] = False
        if self.has(4):
            n['muted'] = self.flag(); w.boolean(n['muted'])
        n['channel'] = 1
        if self.has(22):
            n['channel'] = self.r.randint(1, 16); w.u8(n['channel'])
        n['articulation'] = 0
        if self.has(25):
            n['articulation'] = self.u8(); w.u8(n['articulation'])
        n['id'] = 0
        n['release_velocity'] = 0
        if self.has(26):
            n['id'] = self.u64(); n['release_velocity'] = self.u8()
            w.u64(n['id']); w.u8(n['release_velocity'])
        n['pitch_curve'] = []
        if self.has(38):
            k = self.count(3)
            w.u32(k)
            for _ in range(k):
                p = {'id': self.u64(), 'time': self.fl32(), 'value': self.fl32(), 'interpolation': self.u8()}
                w.u64(p['id']); w.f32(p['time']); w.f32(p['value']); w.u8(p['interpolation'])
                n['pitch_curve'].append(p)
        n['parameters'] = None
        if self.has(39):
            if self.flag():
                presence = self.presence()
                w.u8(presence)
                values = [self.fl32(0.0, 1.0) for _ in range(5)]
                for x in values:
                    w.f32(x)
                flag_byte = self.r.choice([0, 1, 7] if self.v < 48 else [0, 1])
                w.u8(flag_byte)
                n['parameters'] = {'values': values, 'flag': flag_byte != 0}
            else:
                w.u8(0)
        empty = {'pitch': [], 'pressure': [], 'timbre': [], 'release_velocity': None, 'custom': []}
        n['expression'] = self.expression() if self.has(45) else empty
        return n

    def controller_lane(self):
        w = self.w
        kind = self.r.randint(0, 3)
        lane = {'kind': kind, 'controller': 0}
        w.u8(kind)
        if kind == 0:
            lane['controller'] = self.u8(); w.u8(lane['controller'])
        lane['visible'] = self.flag(); lane['height'] = self.fl32(); lane['second_flag'] = self.flag()
        w.boolean(lane['visible']); w.f32(lane['height']); w.boolean(lane['second_flag'])
        pts = []
        k = self.count(3)
        w.u32(k)
        for _ in range(k):
            p = {'beat': self.fl32(), 'value': self.fl32(0.0, 1.0), 'id': 0}
            w.f32(p['beat']); w.f32(p['value'])
            if self.has(26):
                p['id'] = self.u64(); w.u64(p['id'])
            pts.append(p)
        lane['points'] = pts
        return lane

    def midi_content(self, c):
        w = self.w
        n = self.count(3)
        w.u32(n)
        c['notes'] = [self.note() for _ in range(n)]
        c['controller_lanes'] = []
        if self.has(5):
            n = self.count(2); w.u32(n)
            c['controller_lanes'] = [self.controller_lane() for _ in range(n)]
        c['sysex_events'] = []
        if self.has(23):
            n = self.count(2); w.u32(n)
            for _ in range(n):
                e = {'kind': self.r.randint(0, 1), 'tick': self.u64(), 'beat': self.fl32()}
                data = bytes(self.r.randint(0, 255) for _ in range(self.r.randint(0, 6)))
                e['data'] = data.hex()
                w.u8(e['kind']); w.u64(e['tick']); w.f32(e['beat']); w.blob(data)
                c['sysex_events'].append(e)
        c['articulation_points'] = []
        if self.has(25):
            n = self.count(2); w.u32(n)
            for _ in range(n):
                a = {'beat': self.fl32(), 'articulation': self.u8()}
                w.f32(a['beat']); w.u8(a['articulation'])
                c['articulation_points'].append(a)

    def settings(self):
        w = self.w
        s = {}
        if not self.has(16):
            return {'stretch_mode': 0, 'stretch_variant': 0, 'sample_rate': 0, 'second_sample_rate': 0,
                    'source_frames': 0, 'source_start_frame': 0, 'source_end_frame': 0, 'setting_8': 0.0,
                    'setting_9': 0.0, 'time_ratio': 1.0, 'source_bpm': None, 'target_bpm': None,
                    'preserve_pitch': False, 'pitch_semitones': 0.0, 'flag_15': False, 'flag_16': True,
                    'setting_17': 0.5, 'reverse': False, 'flag_19': False, 'fade_in_length': 0.0,
                    'fade_out_length': 0.0, 'setting_22': 0.0, 'setting_23': 0.0, 'warp_markers': []}
        s['stretch_mode'] = self.r.randint(0, 4); w.u8(s['stretch_mode'])
        s['stretch_variant'] = self.r.randint(0, 6); w.u8(s['stretch_variant'])
        for k in ('sample_rate', 'second_sample_rate'):
            s[k] = self.u32(); w.u32(s[k])
        for k in ('source_frames', 'source_start_frame', 'source_end_frame'):
            s[k] = self.u64(); w.u64(s[k])
        for k in ('setting_8', 'setting_9', 'time_ratio'):
            s[k] = self.fl64(); w.f64(s[k])
        for k in ('source_bpm', 'target_bpm'):
            s[k] = self.maybe(self.fl64); w.option(s[k], w.f64)
        s['preserve_pitch'] = self.flag(); w.boolean(s['preserve_pitch'])
        s['pitch_semitones'] = self.fl32(); w.f32(s['pitch_semitones'])
        s['flag_15'] = self.flag(); w.boolean(s['flag_15'])
        s['flag_16'] = self.flag(); w.boolean(s['flag_16'])
        s['setting_17'] = self.fl32(); w.f32(s['setting_17'])
        s['reverse'] = self.flag(); w.boolean(s['reverse'])
        s['flag_19'] = self.flag(); w.boolean(s['flag_19'])
        for k in ('fade_in_length', 'fade_out_length', 'setting_22', 'setting_23'):
            s[k] = self.fl32(); w.f32(s[k])
        markers = []
        n = self.count(2)
        w.u32(n)
        for _ in range(n):
            m = {'id': self.u64(), 'source_sample': self.u64(), 'timeline_beat': self.fl64(), 'locked': self.flag()}
            w.u64(m['id']); w.u64(m['source_sample']); w.f64(m['timeline_beat']); w.boolean(m['locked'])
            markers.append(m)
        s['warp_markers'] = markers
        return s

    def clip(self):
        w = self.w
        c = {'id': self.text(), 'name': self.text(), 'start_beat': self.fl64(), 'length_beats': self.fl64(),
             'offset_beats': self.fl32(), 'gain': self.fl32(), 'muted': self.flag()}
        w.string(c['id']); w.string(c['name']); w.f64(c['start_beat']); w.f64(c['length_beats'])
        w.f32(c['offset_beats']); w.f32(c['gain']); w.boolean(c['muted'])
        tags = [0, 1, 2] + ([3] if self.has(14) else []) + ([4] if self.has(33) else [])
        tag = self.r.choice(tags)
        w.u8(tag)
        content = {'tag': tag}
        if tag in (1, 4):
            content['asset_id'] = self.text(); content['media_path'] = self.maybe(self.text)
            w.string(content['asset_id']); w.option(content['media_path'], w.string)
        elif tag == 2:
            self.midi_content(content)
        elif tag == 3:
            content['asset_id'] = self.text(); content['path'] = self.text()
            content['second_path'] = self.maybe(self.text)
            content['sample_format'] = self.r.choice(['s32le', 'f32le', ''])
            content['sample_rate'] = self.u32(); content['channels'] = self.r.randint(0, 65535)
            content['value_1'] = self.u64(); content['value_2'] = self.u64()
            w.string(content['asset_id']); w.string(content['path']); w.option(content['second_path'], w.string)
            w.string(content['sample_format']); w.u32(content['sample_rate']); w.u32(content['channels'])
            w.u64(content['value_1']); w.u64(content['value_2'])
        c['content'] = content
        c['settings'] = self.settings()
        return c

    def automation_lane(self):
        w = self.w
        lane = {'id': self.text(), 'name': self.text(), 'visible': self.flag()}
        w.string(lane['id']); w.string(lane['name']); w.boolean(lane['visible'])
        lane.update({'target_kind': 0, 'insert_id': '', 'parameter_id': '', 'parameter_name': '', 'send_id': '',
                     'enabled': True})
        if self.has(2):
            lane['target_kind'] = self.u8(); w.u8(lane['target_kind'])
            for k in ('insert_id', 'parameter_id', 'parameter_name', 'send_id'):
                lane[k] = self.text(); w.string(lane[k])
            lane['enabled'] = self.flag(); w.boolean(lane['enabled'])
        pts = []
        n = self.count(3)
        w.u32(n)
        for _ in range(n):
            p = {'beat': self.fl32(), 'value': self.fl32(0.0, 1.0), 'curve': 0, 'tension': 0.0}
            w.f32(p['beat']); w.f32(p['value'])
            if self.has(2):
                p['curve'] = self.u8(); w.u8(p['curve'])
            if self.has(21):
                p['tension'] = self.fl32(-1.0, 1.0); w.f32(p['tension'])
            pts.append(p)
        lane['points'] = pts
        return lane

    def track(self):
        w = self.w
        kind = self.r.randint(0, 7)
        t = {'id': self.text(), 'name': self.text(), 'kind': kind}
        w.string(t['id']); w.string(t['name']); w.u8(kind)
        t['parent_id'] = None
        if self.has(30):
            t['parent_id'] = self.maybe(self.text); w.option(t['parent_id'], w.string)
        t['collapsed'] = False
        if self.has(31):
            t['collapsed'] = self.flag(); w.boolean(t['collapsed'])
        t['color'] = '#%02X%02X%02X' % (self.u8(), self.u8(), self.u8())
        t['volume'] = self.fl32(0.0, 1.0); t['pan'] = self.fl32(-1.0, 1.0)
        t['muted'] = self.flag(); t['solo'] = self.flag(); t['armed'] = self.flag()
        t['input_monitor'] = self.r.randint(0, 2)
        w.string(t['color']); w.f32(t['volume']); w.f32(t['pan'])
        w.boolean(t['muted']); w.boolean(t['solo']); w.boolean(t['armed']); w.u8(t['input_monitor'])
        t['legacy_input'] = None
        t['input_source'] = None
        if self.has(3):
            if self.v <= 33:
                tag = self.r.randint(0, 4)
                li = {'tag': tag, 'text': '', 'number': 0, 'numbers': []}
                w.u8(tag)
                if tag == 2:
                    li['text'] = self.text(); li['number'] = self.u32()
                    w.string(li['text']); w.u32(li['number'])
                elif tag == 3:
                    li['text'] = self.text(); w.string(li['text'])
                elif tag == 4:
                    li['text'] = self.text(); li['numbers'] = [self.u32() for _ in range(self.count(3))]
                    w.string(li['text']); w.u32(len(li['numbers']))
                    for x in li['numbers']:
                        w.u32(x)
                    if not li['numbers']:
                        li = {'tag': 0, 'text': '', 'number': 0, 'numbers': []}
                t['legacy_input'] = li
            else:
                t['input_source'] = self.maybe(self.text); w.option(t['input_source'], w.string)
            otag = self.r.randint(0, 4)
            out = {'tag': otag}
            w.u8(otag)
            if otag in (1, 4):
                out['track_id'] = self.text(); w.string(out['track_id'])
            elif otag == 2:
                out['text'] = self.text(); out['number'] = self.u32()
                w.string(out['text']); w.u32(out['number'])
            t['output'] = out
            t['audio_format'] = self.r.randint(0, 1); w.u8(t['audio_format'])
            mtag = self.r.randint(0, 2)
            t['midi_input'] = {'tag': mtag}
            w.u8(mtag)
            if mtag == 2:
                t['midi_input']['name'] = self.text(); w.string(t['midi_input']['name'])
            t['midi_channel'] = self.maybe(lambda: self.r.randint(1, 16)); w.option(t['midi_channel'], w.u8)
            t['keep_note_channels'] = False
            if self.has(22):
                t['keep_note_channels'] = self.flag(); w.boolean(t['keep_note_channels'])
        else:
            t['output'] = {'tag': 3} if kind == 1 else {'tag': 0}
            t['audio_format'] = 1
            t['midi_input'] = {'tag': 1} if kind in (1, 2) else {'tag': 0}
            t['midi_channel'] = None
            t['keep_note_channels'] = False
        if self.v <= 2:
            legacy_name = self.maybe(self.text)
        else:
            legacy_name = t['output'].get('track_id') if t['output']['tag'] == 1 else None
        w.option(legacy_name, w.string)
        if self.v <= 2 and legacy_name is not None:
            t['output'] = {'tag': 1, 'track_id': legacy_name}
        sends = []
        n = self.count(2)
        w.u32(n)
        for _ in range(n):
            s = {'id': self.text(), 'return_track_id': self.text(), 'enabled': self.flag(), 'pre_fader': self.flag(),
                 'level': self.fl32(-60.0, 6.0)}
            w.string(s['id']); w.string(s['return_track_id']); w.boolean(s['enabled']); w.boolean(s['pre_fader'])
            w.f32(s['level'])
            sends.append(s)
        t['sends'] = sends
        n = self.count(2); w.u32(n)
        t['inserts'] = [self.insert_slot() for _ in range(n)]
        n = self.count(2); w.u32(n)
        t['automation_lanes'] = [self.automation_lane() for _ in range(n)]
        n = self.count(3); w.u32(n)
        t['clips'] = [self.clip() for _ in range(n)]
        t['height'] = None
        if self.has(17):
            t['height'] = self.maybe(lambda: self.fl32(20.0, 400.0)); w.option(t['height'], w.f32)
        t['soundfont'] = None
        if self.has(28):
            if self.flag():
                w.u8(self.presence())
                sf = {'path': self.maybe(self.text)}
                w.option(sf['path'], w.string)
                if self.flag():
                    w.u8(self.presence())
                    sf['bank'] = self.r.randint(0, 127); sf['patch'] = self.r.randint(0, 127)
                else:
                    w.u8(0)
                    sf['bank'] = None; sf['patch'] = None
                w.u32(sf['bank'] or 0); w.u32(sf['patch'] or 0)
                sf['volume'] = self.fl32(0.0, 1.0); sf['reverb_chorus'] = self.flag()
                sf['polyphony'] = self.r.randint(1, 256)
                w.f32(sf['volume']); w.boolean(sf['reverb_chorus']); w.u32(sf['polyphony'])
                if self.has(29):
                    env = {'attack': self.fl32(0.0, 10000.0), 'decay': self.fl32(0.0, 10000.0),
                           'sustain': self.fl32(0.0, 1.0), 'release': self.fl32(0.0, 10000.0)}
                    for k in ('attack', 'decay', 'sustain', 'release'):
                        w.f32(env[k])
                    q = self.r.choice(['standard', 'high', 'ultra'] + (['High', 'x', ''] if self.v < 48 else []))
                    w.string(q)
                    sf['envelope'] = env
                    sf['quality'] = q if q in ('high', 'ultra') else 'standard'
                else:
                    sf['envelope'] = {'attack': 0.0, 'decay': 0.0, 'sustain': 1.0, 'release': 0.0}
                    sf['quality'] = 'standard'
                t['soundfont'] = sf
            else:
                w.u8(0)
        t['automation_read'] = True
        if self.has(32):
            t['automation_read'] = self.flag(); w.boolean(t['automation_read'])
        t['instrument'] = None
        if self.has(37):
            if self.flag():
                w.u8(1)
                ins = {'model_path': self.maybe(self.text)}
                w.option(ins['model_path'], w.string)
                for k in ('instrument', 'voice', 'preset'):
                    ins[k] = self.text(); w.string(ins[k])
                for k in ('bow_pressure', 'vibrato', 'dynamics', 'expression'):
                    ins[k] = self.fl32(0.0, 1.0); w.f32(ins[k])
                if self.has(38):
                    params = [{'name': self.text(), 'value': self.fl32()} for _ in range(self.count(3))]
                    w.u32(len(params))
                    for p in params:
                        w.string(p['name']); w.f32(p['value'])
                else:
                    params = [{'name': 'velocity', 'value': 72.0}, {'name': 'dynamics', 'value': 72.0}]
                ins['params'] = params
                t['instrument'] = ins
            else:
                w.u8(0)
        t['ara_binding'] = None
        if self.has(42):
            tag = self.r.choice([0, 1, 7] if self.v < 48 else [0, 1])
            w.u8(tag)
            if tag == 1:
                t['ara_binding'] = {'text_1': self.text(), 'text_2': self.text(), 'text_3': self.text()}
                for k in ('text_1', 'text_2', 'text_3'):
                    w.string(t['ara_binding'][k])
        t['timebase'] = 0
        if self.has(43):
            t['timebase'] = self.u8(); w.u8(t['timebase'])
        t['takes'] = []
        t['takes_expanded'] = False
        if self.has(44):
            n = self.count(2); w.u32(n)
            for _ in range(n):
                k = {'id': self.text(), 'name': self.text(), 'clip_id': self.text(), 'active': self.flag(),
                     'recorded_at': self.text()}
                w.string(k['id']); w.string(k['name']); w.string(k['clip_id']); w.boolean(k['active'])
                w.string(k['recorded_at'])
                t['takes'].append(k)
            t['takes_expanded'] = self.flag(); w.boolean(t['takes_expanded'])
        t['mpe'] = {'mode': 1, 'member_channels': 15, 'member_pitch_range': 2.0, 'manager_pitch_range': 2.0}
        if self.has(46):
            t['mpe'] = {'mode': self.r.randint(0, 3), 'member_channels': self.r.randint(1, 15),
                        'member_pitch_range': self.fl32(1.0, 96.0), 'manager_pitch_range': self.fl32(1.0, 96.0)}
            w.u8(t['mpe']['mode']); w.u8(t['mpe']['member_channels'])
            w.f32(t['mpe']['member_pitch_range']); w.f32(t['mpe']['manager_pitch_range'])
        t['freeze'] = None
        if self.has(47):
            if self.flag():
                w.u8(self.presence())
                fz = {'render_path': self.text(), 'frozen_clip_id': self.text(),
                      'muted_clip_ids': [self.text() for _ in range(self.count(2))],
                      'disabled_insert_ids': [self.text() for _ in range(self.count(2))]}
                w.string(fz['render_path']); w.string(fz['frozen_clip_id'])
                for k in ('muted_clip_ids', 'disabled_insert_ids'):
                    w.u32(len(fz[k]))
                    for s in fz[k]:
                        w.string(s)
                t['freeze'] = fz
            else:
                w.u8(0)
        return t

    def song_text(self):
        w = self.w
        events = []
        if self.v < 24:
            return events
        n = self.count(4)
        w.u32(n)
        if self.v < 27:
            for _ in range(n):
                cid = self.text(); beat = self.fl64()
                chord = self.r.choice(['', '   ', 'Am7', ' C ']); lyric = self.r.choice(['', '  ', 'la la', 'x'])
                w.string(cid); w.f64(beat); w.string(chord); w.string(lyric)
                has_chord = chord.strip() != ''; has_lyric = lyric.strip() != ''
                lyric_event = {'tag': 1, 'text': lyric, 'syllable_mode': 0, 'lyric_flag': False, 'length': None,
                               'syllables': []}
                if has_chord and has_lyric:
                    events.append({'id': cid + ':chord', 'beat': beat, 'kind': {'tag': 0, 'text': chord}})
                    events.append({'id': cid + ':lyric', 'beat': beat, 'kind': lyric_event})
                elif has_chord:
                    events.append({'id': cid, 'beat': beat, 'kind': {'tag': 0, 'text': chord}})
                elif has_lyric:
                    events.append({'id': cid, 'beat': beat, 'kind': lyric_event})
            return events
        for _ in range(n):
            e = {'id': self.text(), 'beat': self.fl64()}
            w.string(e['id']); w.f64(e['beat'])
            tag = self.r.randint(0, 2)
            w.u8(tag)
            if tag == 0:
                kind = {'tag': 0, 'text': self.text()}
                w.string(kind['text'])
            elif tag == 1:
                kind = {'tag': 1, 'text': self.text(), 'syllable_mode': self.r.randint(0, 1),
                        'lyric_flag': self.flag(), 'length': self.maybe(self.fl64)}
                w.string(kind['text']); w.u8(kind['syllable_mode']); w.boolean(kind['lyric_flag'])
                w.option(kind['length'], w.f64)
                syl = [{'text': self.text(), 'beat': self.fl64(), 'length': self.maybe(self.fl64)}
                       for _ in range(self.count(3))]
                w.u32(len(syl))
                for s in syl:
                    w.string(s['text']); w.f64(s['beat']); w.option(s['length'], w.f64)
                kind['syllables'] = syl
            else:
                kind = {'tag': 2, 'name': self.text(), 'section_type': self.r.randint(0, 7), 'detail': self.text()}
                w.string(kind['name']); w.u8(kind['section_type']); w.string(kind['detail'])
            e['kind'] = kind
            events.append(e)
        return events

    def connections(self):
        w = self.w
        out = []
        if self.v < 34:
            return out
        n = self.count(3)
        w.u32(n)
        for i in range(n):
            c = {'id': 'conn-%d-%s' % (i, self.word()), 'name': self.text(),
                 'direction': self.r.choice(['input', 'output']),
                 'channel_layout': self.r.choice(['mono', 'stereo', 'custom']),
                 'channel_count': self.r.choice([0, 1, 2, 1024]), 'device': self.maybe(self.text),
                 'enabled': self.flag()}
            w.string(c['id']); w.string(c['name']); w.string(c['direction']); w.string(c['channel_layout'])
            w.u32(c['channel_count']); w.option(c['device'], w.string); w.boolean(c['enabled'])
            pm = [{'slot': self.u32(), 'device_id': self.text(), 'label': self.text(), 'channel': self.u32()}
                  for _ in range(self.count(2))]
            w.u32(len(pm))
            for m in pm:
                w.u32(m['slot']); w.string(m['device_id']); w.string(m['label']); w.u32(m['channel'])
            c['port_map'] = pm
            out.append(c)
        return out

    def document(self):
        w = self.w
        d = {'version': self.v, 'project_id': self.text(), 'project_name': self.text(), 'created_at': self.u64(),
             'modified_at': self.u64(), 'bpm': self.fl64(20.0, 999.0), 'time_signature_numerator': self.u32(),
             'time_signature_denominator': self.u32(), 'sample_rate': self.u32(), 'bit_depth': self.u32(),
             'master_volume': self.fl32(0.0, 1.0)}
        w.string(d['project_id']); w.string(d['project_name']); w.u64(d['created_at']); w.u64(d['modified_at'])
        w.f64(d['bpm']); w.u32(d['time_signature_numerator']); w.u32(d['time_signature_denominator'])
        w.u32(d['sample_rate']); w.u32(d['bit_depth']); w.f32(d['master_volume'])
        d['master_inserts'] = []
        if self.has(15):
            n = self.count(2); w.u32(n)
            d['master_inserts'] = [self.insert_slot() for _ in range(n)]
        n = self.count(3); w.u32(n)
        d['tracks'] = [self.track() for _ in range(n)]
        n = self.count(3); w.u32(n)
        d['audio_assets'] = [self.asset() for _ in range(n)]
        d['tempo_points'] = []
        if self.has(7):
            n = self.count(3); w.u32(n)
            for _ in range(n):
                p = {'id': ''}
                if self.has(8):
                    p['id'] = self.text(); w.string(p['id'])
                p['beat'] = self.fl64(); p['bpm'] = self.fl64(); p['curve'] = self.u8()
                w.f64(p['beat']); w.f64(p['bpm']); w.u8(p['curve'])
                d['tempo_points'].append(p)
        d['time_signature_points'] = []
        if self.has(9):
            n = self.count(3); w.u32(n)
            for _ in range(n):
                stored_num = self.r.choice([3, 4] + ([65540, 0xFFFFFFFF] if self.v < 48 else []))
                p = {'id': self.text(), 'beat': self.fl64(), 'numerator': stored_num & 0xFFFF,
                     'denominator': self.r.randint(0, 64), 'beat_grouping': []}
                w.string(p['id']); w.f64(p['beat']); w.u32(stored_num); w.u32(p['denominator'])
                if self.has(10):
                    stored = [self.r.choice([2, 3] + ([0x10002] if self.v < 48 else [])) for _ in range(self.count(3))]
                    w.u32(len(stored))
                    for g in stored:
                        w.u32(g)
                    p['beat_grouping'] = [g & 0xFFFF for g in stored]
                d['time_signature_points'].append(p)
        d['markers'] = []
        d['regions'] = []
        if self.has(13):
            n = self.count(3); w.u32(n)
            for _ in range(n):
                m = {'id': self.text(), 'beat': self.fl64(), 'name': self.text(), 'color': '#a1b2c3'}
                w.string(m['id']); w.f64(m['beat']); w.string(m['name']); w.string(m['color'])
                d['markers'].append(m)
            n = self.count(3); w.u32(n)
            for _ in range(n):
                g = {'id': self.text(), 'start_beat': self.fl64(), 'end_beat': self.fl64(), 'name': self.text(),
                     'color': self.text()}
                w.string(g['id']); w.f64(g['start_beat']); w.f64(g['end_beat']); w.string(g['name'])
                w.string(g['color'])
                d['regions'].append(g)
        for k in ('id_set_1', 'id_set_2', 'id_set_3'):
            d[k] = []
        if self.has(20):
            for k in ('id_set_1', 'id_set_2', 'id_set_3'):
                d[k] = [self.text() for _ in range(self.count(3))]
                w.u32(len(d[k]))
                for s in d[k]:
                    w.string(s)
        d['song_text'] = self.song_text()
        d['audio_connections'] = self.connections()
        d['master_output_connection'] = None
        d['monitor_output_connection'] = None
        d['master_output_settled'] = False
        if self.has(35):
            d['master_output_connection'] = self.maybe(self.text); w.option(d['master_output_connection'], w.string)
            d['monitor_output_connection'] = self.maybe(self.text); w.option(d['monitor_output_connection'], w.string)
            d['master_output_settled'] = self.flag(); w.boolean(d['master_output_settled'])
        flags = ('regions_ruler_collapsed', 'markers_ruler_collapsed', 'tempo_ruler_collapsed',
                 'time_signature_ruler_collapsed')
        heights = ('regions_ruler_height', 'markers_ruler_height', 'tempo_ruler_height',
                   'time_signature_ruler_height', 'text_ruler_height')
        for k in flags:
            d[k] = False
        for k in heights:
            d[k] = None
        if self.has(40):
            for k in flags:
                d[k] = self.flag(); w.boolean(d[k])
            for k in heights:
                d[k] = self.maybe(lambda: self.fl32(20.0, 300.0)); w.option(d[k], w.f32)
        d['ara_documents'] = []
        if self.has(41):
            n = self.count(2); w.u32(n)
            for _ in range(n):
                archive = bytes(self.r.randint(0, 255) for _ in range(self.r.randint(0, 12)))
                a = {'session_key': self.text(), 'session_text_1': self.text(), 'session_text_2': self.text(),
                     'archive': archive.hex()}
                w.string(a['session_key']); w.string(a['session_text_1']); w.string(a['session_text_2'])
                w.blob(archive)
                d['ara_documents'].append(a)
        d['display_timebase'] = 0
        d['timecode_rate'] = 4
        if self.has(43):
            d['display_timebase'] = self.u8(); d['timecode_rate'] = self.u8()
            w.u8(d['display_timebase']); w.u8(d['timecode_rate'])
        return d


def container(payload, version):
    return (b'HBSTUD1\x00' + struct.pack('<QI', version, len(payload)) + bytes(payload) +
            struct.pack('<I', zlib.crc32(payload) & 0xFFFFFFFF))


def main():
    seed, version, out_file = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    gen = Gen(seed, version)
    model = gen.document()
    with open(out_file, 'wb') as f:
        f.write(container(gen.w.b, version))
    sys.stdout.write(json.dumps(model, ensure_ascii=False, separators=(',', ':')) + '\n')


if __name__ == '__main__':
    main()
