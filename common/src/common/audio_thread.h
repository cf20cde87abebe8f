#pragma once
// Marks the calling thread as real-time for the lifetime of a scope. Test builds count what such
// threads allocate (common_testing/alloc_counter.h) and the logger refuses to run on them.

namespace hb {

class AudioThreadScope {
 public:
  AudioThreadScope() noexcept;
  ~AudioThreadScope();
  AudioThreadScope(const AudioThreadScope&) = delete;
  AudioThreadScope& operator=(const AudioThreadScope&) = delete;

 private:
  bool previous_;
};

// True while the calling thread is inside an AudioThreadScope.
bool on_audio_thread() noexcept;

// Turned on by test programs: real-time rule breaches (logging on the audio thread) become fatal.
void set_audio_thread_strict(bool strict) noexcept;
bool audio_thread_strict() noexcept;

}  // namespace hb
