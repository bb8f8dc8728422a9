#pragma once
// The SWF export of a project: which writer a movie gets (bitmap blocks or
// one Screen Video stream) and the preparation of the clone it writes.
#include <filesystem>

#include "export/export_options.h"

class vistrel;
class ProgressSink;

// The export worker's job: clones the project, prepares the clone's images
// at the quality (1 high, 3 low) and writes it with the writer the
// compressor and the movie call for (see UseSwfVideoWriter). With
// auto_stop_flags the clone also stops where each button that plays the
// movie appears (AddAutomaticStopFlags). The project is never changed. Same
// results as SwfBitmapWriter (export/swf_bitmap_writer.h).
int ExportProjectAsSwf(const vistrel& project, const std::filesystem::path& output, int quality,
                       ProgressSink* sink, int compressor = kSwfCompressorStandard, bool auto_stop_flags = false);
