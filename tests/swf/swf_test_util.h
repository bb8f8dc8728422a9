#pragma once
// Helpers of the SWF tests: bytes of streams and files, and the outside
// reader swf-parser (through node) that checks what we write.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "swf/swf_stream.h"
#include "swf/swf_tags.h"

namespace swftest {

std::vector<uint8_t> Hex(const std::string& text);  // "01 0A ff" -> bytes
std::string ToHex(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> Bytes(const SwfStream& stream);
// The bytes one tag writes.
std::vector<uint8_t> TagBytes(SwfTag& tag);

// The folder holding node_modules/swf-parser, installed on first use;
// empty when it cannot be had (no node, no npm, no network).
std::filesystem::path SwfParserDir();
// The file parsed by swf-parser as JSON; tag "type" fields carry names.
// Fails the test (and returns an empty object) when swf-parser rejects it.
QJsonObject ParseSwf(const std::filesystem::path& file);
// All tags of the movie with the given type name, sprite tags included.
std::vector<QJsonObject> TagsOfType(const QJsonObject& movie, const std::string& type);

}  // namespace swftest

#define ORV_REQUIRE_SWF_PARSER()                                                      \
  do {                                                                                \
    if (::swftest::SwfParserDir().empty()) GTEST_SKIP() << "swf-parser not available"; \
  } while (0)
