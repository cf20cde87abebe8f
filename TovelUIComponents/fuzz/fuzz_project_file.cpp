// Project files of any bytes: the container checks and the decoder of every version. A document
// that decodes is encoded again; that encoding must decode as version 48 and encode to the same
// bytes (the writers' own clamps reach a fixed point after one pass).
//
// Inputs that begin with the magic are whole files; any other input is a payload, its first
// byte choosing the version.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "project/format/project_container.h"
#include "project/format/project_document.h"

namespace {

void round_trip(std::span<const std::uint8_t> payload, std::uint32_t version) {
  auto document = tovel_ui::decode_project_payload(payload, version);
  if (!document) {
    const auto kind = document.error().kind;
    if (kind != tovel_ui::ProjectFileErrorKind::UnexpectedEof && kind != tovel_ui::ProjectFileErrorKind::InvalidData) {
      std::abort();
    }
    return;
  }
  const auto first = tovel_ui::encode_project_payload(*document);
  auto again = tovel_ui::decode_project_payload(first, 48);
  if (!again) std::abort();
  const auto second = tovel_ui::encode_project_payload(*again);
  if (first != second) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  if (size >= tovel_ui::kProjectMagic.size() &&
      std::memcmp(data, tovel_ui::kProjectMagic.data(), tovel_ui::kProjectMagic.size()) == 0) {
    auto container = tovel_ui::check_project_container(input);
    if (container) round_trip(container->payload, container->version);
    return 0;
  }
  if (size == 0) return 0;
  round_trip(input.subspan(1), 1u + data[0] % 48u);
  return 0;
}
