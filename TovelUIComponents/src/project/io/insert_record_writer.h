#pragma once
// Writers of insert slots and audio assets, always in the newest layout, fields as held.
#include "project/format/insert_records.h"
#include "project/io/payload_writer.h"

namespace tovel_ui {

void write_insert_slot(PayloadWriter& writer, const ProjectInsertSlot& slot);
void write_audio_asset(PayloadWriter& writer, const ProjectAudioAsset& asset);

}  // namespace tovel_ui
