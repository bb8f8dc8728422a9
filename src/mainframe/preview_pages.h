#pragma once
// The pages written beside an exported movie: the SWF page with its script
// and the GIF page, made from the templates "preview_swf.htm",
// "preview_swf.js" and "preview_gif.htm" of the program folder, whose
// "$(key)" references are replaced by the movie's values. No widgets.
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

class vistrel;

// Key (exact, case-sensitive) to value.
using PreviewTemplateMap = std::map<std::string, std::string>;

// Replaces each "$(name)" whose name (at most 64 bytes) is a key of the map
// by its value; every other byte, a "$(" that is not such a reference
// included, is copied as it is.
std::string ExpandTemplate(std::string_view text, const PreviewTemplateMap& map);

// Values go into a page escaped for where they stand: HTML text and
// attributes, or a JavaScript string.
enum class PageKind { kHtml, kScript };
std::string EscapeHtml(std::string_view value);
std::string EscapeScript(std::string_view value);
PreviewTemplateMap EscapeValues(const PreviewTemplateMap& map, PageKind kind);

// The quality that marks the GIF page.
inline constexpr int kGifPageQuality = 5;

// The values of a page for the exported file: `quality` 1 is the high
// graphics quality, kGifPageQuality the GIF page (no control bar in its
// height), anything else the low quality. Texts are translated; `now` is
// the time the page shows. Values are not escaped yet.
PreviewTemplateMap FillPreviewMap(const vistrel& movie, const std::filesystem::path& output_file, int quality,
                                  std::time_t now);

// The pages of an export: "<folder>/<base>.html" and "<folder>/<base>.js".
std::filesystem::path PreviewPagePath(const std::filesystem::path& output_file);
std::filesystem::path PreviewScriptPath(const std::filesystem::path& output_file);

// The text our pages carry, by which a page written by an earlier export
// is told from one of the author's own.
inline constexpr std::string_view kPreviewPageMark = "orvanto-preview";
// True when the path may be written: nothing is there, or a page of ours.
bool MayWritePreviewPage(const std::filesystem::path& page);

// The page made from the template for the map, escaped for the kind; empty
// when the template cannot be read, is empty or expands to nothing.
std::string MakePreviewPage(const std::filesystem::path& template_file, const PreviewTemplateMap& map,
                            PageKind kind);

enum class PageWrite { kWritten, kNoPage, kAuthorsFile, kFailed };
// Writes the page (safely: the old file stays until the new one is
// complete) unless the author's own file is there.
PageWrite WritePreviewFile(const std::filesystem::path& page, const std::string& bytes);

// The player's files beside the pages ("<folder>/ruffle"), copied from the
// program folder's "player"; a folder of that name that is not our copy of
// the player is left alone. False when nothing could be copied.
bool CopyPlayerBeside(const std::filesystem::path& output_file, const std::filesystem::path& player_folder);
inline constexpr std::string_view kPagePlayerFolder = "ruffle";
