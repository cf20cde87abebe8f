#include "soundfont/soundfont_envelope.h"

#include <algorithm>
#include <cmath>

namespace tovel_midi {
namespace {

float clamp_or(float value, float low, float high, float fallback) noexcept {
  if (!std::isfinite(value)) return fallback;
  return std::clamp(value, low, high);
}

}  // namespace

SoundfontEnvelope sanitize_soundfont_envelope(const SoundfontEnvelope& envelope) noexcept {
  return SoundfontEnvelope{
      clamp_or(envelope.attack_ms, 0.0f, kMaxSoundfontEnvelopeMs, 0.0f),
      clamp_or(envelope.decay_ms, 0.0f, kMaxSoundfontEnvelopeMs, 0.0f),
      clamp_or(envelope.sustain, 0.0f, 1.0f, 1.0f),
      clamp_or(envelope.release_ms, 0.0f, kMaxSoundfontEnvelopeMs, 0.0f),
  };
}

}  // namespace tovel_midi
