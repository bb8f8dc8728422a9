#pragma once
// The progress interface itself lives in platform (the movie operations
// report through it too); the exporters add the text formatting.
#include <cstdint>
#include <string>

#include "platform/progress_sink.h"

// Fills a progress format with exactly two integers, position first. Only
// integer conversions (%d, %i, %u, with flags and width) and "%%" are
// expanded; any other conversion is kept as written, so a translated format
// from a language file can never read arguments that are not there.
std::string FormatProgress(const std::string& format, int32_t position, int32_t total);
