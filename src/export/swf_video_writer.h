#pragma once
// The SWF export of a project with the recorded screen as one Screen Video
// stream: every recorded frame is drawn into the video's picture and each
// SWF frame shows one video frame; everything else is written as the
// bitmap-block export writes it.
#include <filesystem>

class vistrel;
class ProgressSink;

// Writes the movie (a clone whose inserted pictures EncodeImagesForSwf
// prepared, its recorded frames left as recorded). Same results and the
// same promise for the output path as SwfBitmapWriter.
int SwfVideoWriter(const std::filesystem::path& output, vistrel* movie, ProgressSink* sink);

// True when an export with the compressor is written as Screen Video: the
// video compressor was chosen, the movie lasts at most 159.99 s and the
// capture area fits a video picture. Otherwise the bitmap writer is used
// (and a log line says why when the video was asked for).
bool UseSwfVideoWriter(const vistrel& movie, int compressor);
