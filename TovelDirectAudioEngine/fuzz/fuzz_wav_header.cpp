// WAV headers of any bytes, read through an in-memory file; the samples of a header that reads
// are converted where the buffer holds them.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "audio_file/wav_header.h"
#include "render/pcm_sample.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = memfd_create("wav", MFD_CLOEXEC);
  if (fd < 0) return 0;
  std::size_t written = 0;
  while (written < size) {
    const ssize_t n = ::write(fd, data + written, size - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  auto header = tovel_engine::read_wav_header(fd);
  ::close(fd);
  if (!header) {
    if (header.error().empty()) std::abort();
    return 0;
  }
  if (header->data_offset < 12 || header->data_offset > size) std::abort();
  const std::size_t bytes = header->bits_per_sample / 8u;
  std::size_t offset = static_cast<std::size_t>(header->data_offset);
  for (int i = 0; i < 64 && bytes > 0 && offset < size; ++i, offset += bytes) {
    auto v = tovel_engine::pcm_sample_to_f32(data, size, offset, header->format_tag, header->bits_per_sample);
    if (v && !(*v >= -1.0f && *v <= 1.0f) && *v == *v) std::abort();
  }
  return 0;
}
