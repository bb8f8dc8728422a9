#pragma once
// The SWF export of a project as bitmap blocks: every changed rectangle of
// every recorded frame becomes a bitmap shape, shapes that newer ones hide
// completely leave the stage, and the inserted objects, the pointer, the
// stop flags, frame events, the first frame's script and the control bar
// are added on top.
#include <cstdint>
#include <filesystem>
#include <string>

class vistrel;
class ProgressSink;

// Writes the movie (a prepared clone, see EncodeImagesForSwf) to the output
// path: 1 when the file was written; 0 when the movie is null, the file
// cannot be written (with a message), the export failed (with a message) or
// the sink reported a cancel (no message). On 0 nothing is left under the
// output path that was not there before: the file is written beside it and
// renamed over it only once complete. The sink may be null.
int SwfBitmapWriter(const std::filesystem::path& output, vistrel* movie, ProgressSink* sink);

// Checks that the path can be written, without emptying a file already
// there: 1, or 0 after a message that names the file and gives the
// system's reason.
int TestOutputFile(const std::filesystem::path& path);
