#pragma once
// Writers of clip and automation lane records, newest layout, every field as held.
#include "project/format/clip_records.h"
#include "project/io/payload_writer.h"

namespace tovel_ui {

void write_clip_settings(PayloadWriter& writer, const ClipSettings& settings);
void write_project_clip(PayloadWriter& writer, const ProjectClip& clip);
void write_project_automation_lane(PayloadWriter& writer, const ProjectAutomationLane& lane);

}  // namespace tovel_ui
