#pragma once
// The animated GIF export of a project: the recorded screen is rebuilt
// frame by frame in palette indices, the drawable objects and (on request)
// the mouse pointer are pasted over it, and every step stores only the box
// of the pixels that changed, unchanged pixels inside it transparent.
#include <cstdint>
#include <filesystem>

class vistrel;
class ProgressSink;

// Writes the movie as a looping GIF89a file with the colours of the current
// palette (or of the first recorded picture when that has its own
// palette); the pointer is drawn when pointer_flag is 1. Returns 1 when the
// file was written; 0 when the movie is null, the file cannot be written
// (with a message), the export failed (with a message) or the sink reported
// a cancel (no message). On 0 nothing is left under the output path that
// was not there before: the file is written beside it and renamed over it
// once complete. The current palette and the thread's current canvas are
// left as they were. The sink may be null.
int ExportGifFile(const std::filesystem::path& output, vistrel* movie, ProgressSink* sink, int pointer_flag);

// The export worker's job: exports a clone of the project, so that the
// user interface may keep painting the project meanwhile. Same results.
int ExportProjectAsGif(const vistrel& project, const std::filesystem::path& output, ProgressSink* sink,
                       int pointer_flag);

// Copies a width x height index image into a dest_width x dest_height
// buffer at (x, y), skipping source pixels equal to the key. The part
// outside the buffer is cut on all four sides.
void blit_keyed(uint8_t* dest, int dest_width, int dest_height, const uint8_t* source, int width, int height,
                int x, int y, uint8_t key);
