#pragma once
// The text of a progress line (the progress interface itself is
// platform/progress_sink.h).
#include <cstdint>
#include <string>

// Fills a progress format with exactly two integers, position first. Only
// integer conversions (%d, %i, %u, with flags and width) and "%%" are
// expanded; any other conversion is kept as written, so a translated format
// from a language file can never read arguments that are not there.
std::string FormatProgress(const std::string& format, int32_t position, int32_t total);
