#pragma once
// The SoundFont player's amplitude envelope and the limits every stored or played value obeys.
namespace tovel_midi {

inline constexpr float kMaxSoundfontEnvelopeMs = 10000.0f;

struct SoundfontEnvelope {
  float attack_ms = 0.0f;
  float decay_ms = 0.0f;
  float sustain = 1.0f;  // level, 0..1
  float release_ms = 0.0f;
  bool operator==(const SoundfontEnvelope&) const = default;
};

// Attack, decay and release clamped to 0..10000 ms (not finite: 0); sustain clamped to 0..1
// (not finite: 1).
SoundfontEnvelope sanitize_soundfont_envelope(const SoundfontEnvelope& envelope) noexcept;

}  // namespace tovel_midi
