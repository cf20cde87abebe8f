// Payload records from arbitrary bytes. The first byte picks the file version (1..48), the
// second the record kind; the rest is the record. A record that decodes is re-encoded in the
// newest layout, and that encoding must decode again to bytes that encode identically.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "project/format/connection_records.h"
#include "project/format/insert_records.h"
#include "project/format/note_records.h"
#include "project/format/payload_reader.h"
#include "project/format/song_text_records.h"
#include "project/io/insert_record_writer.h"
#include "project/io/note_record_writer.h"
#include "project/io/payload_writer.h"
#include "project/io/song_text_record_writer.h"

using namespace tovel_ui;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads one record at `version` and, when it decodes, returns its newest encoding.
template <class Read, class Write>
bool decode_encode(std::span<const std::uint8_t> bytes, std::uint32_t version, Read&& read, Write&& write, Bytes& out) {
  PayloadReader reader(bytes, version);
  auto value = read(reader, version);
  if (!value) return false;
  if (reader.position() > bytes.size()) std::abort();
  PayloadWriter writer;
  write(writer, *value);
  out = std::move(writer).take_bytes();
  return true;
}

template <class Read, class Write>
void check(std::span<const std::uint8_t> bytes, std::uint32_t version, Read&& read, Write&& write) {
  Bytes first;
  if (!decode_encode(bytes, version, read, write, first)) return;
  Bytes second;
  if (!decode_encode(first, kProjectFormatVersion, read, write, second)) std::abort();
  if (first != second) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint32_t version = data[0] % kProjectFormatVersion + 1;
  const std::uint8_t kind = data[1];
  const std::span<const std::uint8_t> bytes(data + 2, size - 2);
  switch (kind % 9) {
    case 0:
      check(bytes, version, read_project_note, write_project_note);
      break;
    case 1:
      check(bytes, version, [](PayloadReader& r, std::uint32_t) { return read_note_expression(r); },
            write_note_expression);
      break;
    case 2:
      check(bytes, version, read_controller_lane, write_controller_lane);
      break;
    case 3:
      check(bytes, version, [](PayloadReader& r, std::uint32_t) { return read_sysex_event(r); }, write_sysex_event);
      break;
    case 4:
      check(bytes, version, read_insert_slot, write_insert_slot);
      break;
    case 5:
      check(bytes, version, read_audio_asset, write_audio_asset);
      break;
    case 6:
      // The song text list from version 24 (cues before 27); earlier versions read nothing.
      check(bytes, version >= kSongTextSince ? version : kProjectFormatVersion, read_song_text_events,
            write_song_text_events);
      break;
    case 7:
      check(bytes, version >= kAudioConnectionsSince ? version : kProjectFormatVersion, read_audio_connections,
            write_audio_connections);
      break;
    default:
      check(bytes, version, [](PayloadReader& r, std::uint32_t) { return read_song_text_event(r); },
            write_song_text_event);
      break;
  }
  return 0;
}
