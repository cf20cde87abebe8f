#pragma once
// A decoded project document as JSON: every field under its own name, variants as an object with
// their file "tag", enumerations as their file codes, byte blocks as lower-case hex.
#include <cstdint>
#include <string>

#include "project/format/project_document.h"

namespace tovel_ui {

std::string project_document_json(const ProjectDocument& document, std::uint32_t version);

}  // namespace tovel_ui
