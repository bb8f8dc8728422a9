/*
 * Turns SWF test data into a form that can be compared: hex text to bytes and back, streams and
 * single tags to bytes, and whole movies to JSON. A saved movie goes through a node script that
 * uses the installed swf-parser package, and the resulting tag tree is then searched by type name.
 * The package folder is settled once per process and shared by all later calls.
 */
#include "swf_test_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>

#include "test_support.h"

namespace swftest {

std::vector<uint8_t> Hex(const std::string& text) {
  std::vector<uint8_t> out;
  std::string digits;
  for (char c : text)
    if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
  // Separators are already gone, so pairs may span spaces; a last digit without a partner is
  // dropped.
  for (size_t i = 0; i + 1 < digits.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  return out;
}

std::string ToHex(const std::vector<uint8_t>& bytes) {
  std::string s;
  char buf[4];
  for (uint8_t b : bytes) {
    // Two digits, a space and the terminating zero fill the four bytes of buf exactly.
    std::snprintf(buf, sizeof buf, "%02X ", b);
    s += buf;
  }
  if (!s.empty()) s.pop_back();
  return s;
}

std::vector<uint8_t> Bytes(const SwfStream& stream) { return stream.ToBytes(); }

std::vector<uint8_t> TagBytes(SwfTag& tag) {
  SwfStream s;
  tag.Write(s);
  return s.ToBytes();
}

std::filesystem::path SwfParserDir() {
  static std::once_flag once;
  static std::filesystem::path dir;
  std::call_once(once, [] {
    if (!testsupport::have_tool("node")) return;
    const std::filesystem::path d = ORV_SWF_NPM_DIR;
    const auto script = testsupport::source_dir() / "tests/swf/setup_swf_parser.sh";
    // Test programs run in parallel; one installs, the others wait.
    testsupport::run("flock '" + (d.string() + ".lock") + "' sh '" + script.string() + "' '" + d.string() + "'");
    // The installed package decides, not the script's exit status; otherwise dir stays empty.
    if (std::filesystem::exists(d / "node_modules/swf-parser/package.json")) dir = d;
  });
  return dir;
}

QJsonObject ParseSwf(const std::filesystem::path& file) {
  const auto script = testsupport::source_dir() / "tests/swf/dump_swf.mjs";
  std::string out;
  const int rc = testsupport::run("node '" + script.string() + "' '" + SwfParserDir().string() + "' '" + file.string() +
                                      "' 2>&1",
                                  &out);
  EXPECT_EQ(rc, 0) << "swf-parser rejected " << file << ": " << out.substr(0, 2000);
  // EXPECT_EQ only records the failure, so the return keeps error output from being parsed as
  // JSON.
  if (rc != 0) return {};
  QJsonParseError err;
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(out), &err);
  EXPECT_EQ(err.error, QJsonParseError::NoError) << err.errorString().toStdString();
  return doc.object();
}

namespace {
void Collect(const QJsonArray& tags, const std::string& type, std::vector<QJsonObject>& out) {
  for (const auto& v : tags) {
    const QJsonObject t = v.toObject();
    if (t["type"].toString().toStdString() == type) out.push_back(t);
    // Going into a sprite right after testing it keeps the results in file order.
    if (t.contains("tags")) Collect(t["tags"].toArray(), type, out);
  }
}
}  // namespace

std::vector<QJsonObject> TagsOfType(const QJsonObject& movie, const std::string& type) {
  std::vector<QJsonObject> out;
  Collect(movie["tags"].toArray(), type, out);
  return out;
}

}  // namespace swftest
