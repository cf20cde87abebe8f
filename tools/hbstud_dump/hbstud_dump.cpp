// hbstud_dump FILE: prints the document a project file holds as JSON on standard output (paths as
// stored, not resolved). A refused file prints {"error": ...} and exits with 1.
#include <cstdio>
#include <string>

#include "common/json_writer.h"
#include "project/format/project_container.h"
#include "project/format/project_document.h"
#include "project/format/project_document_json.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: hbstud_dump FILE\n", stderr);
    return 2;
  }
  auto file = tovel_ui::read_project_file_bytes(argv[1]);
  tovel_ui::ProjectResult<tovel_ui::ProjectDocument> document =
      file ? tovel_ui::decode_project_payload(file->payload(), file->version)
           : tovel_ui::ProjectResult<tovel_ui::ProjectDocument>(std::unexpected(file.error()));
  std::string out;
  if (document) {
    out = tovel_ui::project_document_json(*document, file->version);
  } else {
    hb::JsonWriter w(out);
    w.begin_object().field("error", tovel_ui::format_project_file_error(document.error())).end_object();
  }
  out.push_back('\n');
  std::fwrite(out.data(), 1, out.size(), stdout);
  return document ? 0 : 1;
}
