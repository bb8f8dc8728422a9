/*
 * Makes the web pages that go beside an exported movie. FillPreviewMap gathers the raw values,
 * MakePreviewPage escapes them for HTML or script and puts them into a template, and
 * WritePreviewFile stores the result unless a file of the author's is in the way. CopyPlayerBeside
 * adds the player's files next to the pages. Only the values are escaped, before the template is
 * expanded, so the template's own markup is left intact.
 */
#include "mainframe/preview_pages.h"

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#include "app/translation.h"
#include "movie/vistrel.h"
#include "platform/safe_file.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxKeyLength = 64;

int PlayBarHeight(int kind) { return kind >= 1 && kind <= 3 ? 25 : 0; }

// A file that cannot be opened and an empty one both give an empty string, so callers cannot tell
// them apart.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

std::string ExpandTemplate(std::string_view text, const PreviewTemplateMap& map) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '(') {
      // The name starts at i + 2, after "$(". For "$(src)" at i = 0, close is 5 and the name is 3
      // bytes long.
      const size_t close = text.find(')', i + 2);
      if (close != std::string_view::npos && close - (i + 2) <= kMaxKeyLength) {
        auto value = map.find(std::string(text.substr(i + 2, close - (i + 2))));
        if (value != map.end()) {
          // A value ends at its first zero byte, as the page's strings do.
          out.append(value->second.c_str());
          // Scanning goes on behind the reference, so a "$(" inside an inserted value, such as a
          // movie's description, is not expanded in turn.
          i = close + 1;
          continue;
        }
      }
    }
    // When no reference matches, just one byte is copied and the search resumes at the next. In
    // "$($(src)" the name "$(src" is unknown, but the inner "$(src)" is still found and replaced.
    out.push_back(text[i++]);
  }
  return out;
}

// One pass over the input, so the "&" of an entity added here is not escaped again. Both kinds of
// quote are covered because a value may stand in an attribute quoted either way.
std::string EscapeHtml(std::string_view value) {
  std::string out;
  for (char c : value) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string EscapeScript(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    // Where char is signed, bytes from 0x80 up would be negative: they would pass for control
    // characters below and never equal 0xE2.
    const auto c = static_cast<unsigned char>(value[i]);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\'': out += "\\'"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      // "</script>" and "<!--" inside a string would still end a script block.
      case '<': out += "\\x3C"; break;
      case '>': out += "\\x3E"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          // JavaScript reads exactly two digits after "\x", so a digit that follows in the text
          // cannot join the escape. A tab becomes "\x09", four characters and the final zero.
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02X", c);
          out += buf;
        } else if (c == 0xE2 && i + 2 < value.size() && static_cast<unsigned char>(value[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(value[i + 2]) == 0xA8 ||
                    static_cast<unsigned char>(value[i + 2]) == 0xA9)) {
          // The line and paragraph separators end a line in older scripts.
          out += static_cast<unsigned char>(value[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
          i += 2;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  return out;
}

PreviewTemplateMap EscapeValues(const PreviewTemplateMap& map, PageKind kind) {
  PreviewTemplateMap out;
  for (const auto& [key, value] : map) out[key] = kind == PageKind::kHtml ? EscapeHtml(value) : EscapeScript(value);
  return out;
}

PreviewTemplateMap FillPreviewMap(const vistrel& movie, const fs::path& output_file, int quality, std::time_t now) {
  const std::string quality_text = TranslateText(quality == 1 ? "high" : "low");
  std::string size_text;
  std::error_code ec;
  const uintmax_t size = fs::file_size(output_file, ec);
  // Whole kilobytes, rounded down: 1536 bytes give "1k" and 1000 bytes "0k". If the size cannot be
  // read the text stays empty and the page is still made.
  if (!ec) size_text = std::to_string(static_cast<int>(size >> 10)) + "k";
  const std::string base = output_file.stem().string();
  int height = movie.canvas_rect.bottom - movie.canvas_rect.top;
  // A canvas 400 high with control bar kind 2 gives 425 here, but stays at 400 for the GIF page.
  if (quality != kGifPageQuality) height += PlayBarHeight(movie.control_bar_kind);
  // ctime's form in every locale, its final line feed included.
  char time_text[64] = {};
  if (!ctime_r(&now, time_text)) time_text[0] = 0;
  PreviewTemplateMap map;
  map["width"] = std::to_string(movie.canvas_rect.right - movie.canvas_rect.left);
  map["height"] = std::to_string(height);
  map["src"] = output_file.filename().string();
  map["quality"] = TranslateText("quality:") + quality_text;
  map["size"] = TranslateText("size:") + size_text;
  map["title"] = TranslateText("Preview");
  map["title2"] = TranslateText("Insert below html code into your html document");
  map["charset"] = TranslateText("charset=iso-8859-1");
  map["name"] = TranslateText("project:") + base;
  map["desc"] = movie.description;
  map["author"] = movie.author;
  map["time"] = time_text;
  // This must agree with the name PreviewScriptPath builds: for "out/demo.swf" both give
  // "demo.js".
  map["js"] = base + ".js";
  return map;
}

fs::path PreviewPagePath(const fs::path& output_file) {
  fs::path page = output_file;
  return page.replace_extension(".html");
}

fs::path PreviewScriptPath(const fs::path& output_file) {
  fs::path page = output_file;
  return page.replace_extension(".js");
}

bool MayWritePreviewPage(const fs::path& page) {
  std::error_code ec;
  // symlink_status looks at the link itself and does not follow it. A link at this path is
  // therefore not a regular file, and the answer is false even if it leads to a page of ours.
  const fs::file_status status = fs::symlink_status(page, ec);
  if (ec || status.type() == fs::file_type::not_found) return true;
  if (status.type() != fs::file_type::regular) return false;
  // Our pages carry the mark near their top.
  std::ifstream in(page, std::ios::binary);
  // Only the first 4096 bytes are searched, so a template has to carry the mark within them.
  // Otherwise the next export would take the page for the author's and leave it unchanged. A
  // shorter file is cut to the bytes really read.
  std::string head(4096, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(in.gcount()));
  return head.find(kPreviewPageMark) != std::string::npos;
}

std::string MakePreviewPage(const fs::path& template_file, const PreviewTemplateMap& map, PageKind kind) {
  const std::string text = ReadAll(template_file);
  if (text.empty()) return {};
  return ExpandTemplate(text, EscapeValues(map, kind));
}

PageWrite WritePreviewFile(const fs::path& page, const std::string& bytes) {
  // Empty bytes mean that no page could be made; stopping here keeps an earlier page from being
  // replaced by an empty one.
  if (bytes.empty()) return PageWrite::kNoPage;
  if (!MayWritePreviewPage(page)) return PageWrite::kAuthorsFile;
  platform::SafeFileWriter writer;
  if (!writer.open(page)) return PageWrite::kFailed;
  if (std::fwrite(bytes.data(), 1, bytes.size(), writer.file()) != bytes.size()) return PageWrite::kFailed;
  // The page counts as written only after the commit. A short write returns before it.
  return writer.commit() ? PageWrite::kWritten : PageWrite::kFailed;
}

bool CopyPlayerBeside(const fs::path& output_file, const fs::path& player_folder) {
  std::error_code ec;
  // Without the player's script in the source folder nothing is created beside the movie.
  if (!fs::is_regular_file(player_folder / "ruffle.js", ec)) return false;
  const fs::path target = output_file.parent_path() / kPagePlayerFolder;
  const fs::file_status status = fs::symlink_status(target, ec);
  if (status.type() != fs::file_type::not_found) {
    // Ours when it holds the player's package description.
    if (status.type() != fs::file_type::directory) return false;
    if (ReadAll(target / "package.json").find("@ruffle-rs/ruffle") == std::string::npos) return false;
    // Equal package descriptions are taken to mean the same player, so the copy is skipped. If
    // they differ, the files below are copied over the old ones.
    if (ReadAll(target / "package.json") == ReadAll(player_folder / "package.json")) return true;
  }
  fs::create_directories(target, ec);
  if (ec) return false;
  for (const fs::directory_entry& entry : fs::directory_iterator(player_folder, ec)) {
    // Only the files directly in the player's folder are copied; its subfolders are passed over.
    if (!entry.is_regular_file(ec)) continue;
    fs::copy_file(entry.path(), target / entry.path().filename(), fs::copy_options::overwrite_existing, ec);
    // The first failed copy ends the work, and the files copied before it stay in place.
    if (ec) return false;
  }
  return true;
}
