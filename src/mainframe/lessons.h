#pragma once
// Saved lessons and the learning portfolio, without widgets: a lesson is a
// folder N holding the project N/N.zqe. Lesson files are outside input:
// every length in them is bounded by the file, and every text from them
// goes into a page escaped.
#include <QImage>
#include <QRect>

#include <filesystem>
#include <string>
#include <vector>

namespace lessons {

// The lessons' own extension for the project format.
inline constexpr char kLessonExtension[] = ".zqe";
// The folder under the documents folder the lessons command lists.
inline constexpr char kLessonsSubFolder[] = "Vistrel";
// The portfolio's folder under the documents folder, and its files.
inline constexpr char kPortfolioFolder[] = "My Learning Portfolio";
inline constexpr char kPortfolioPage[] = "review.html";
inline constexpr char kPortfolioLogo[] = "portfolio_logo.gif";
inline constexpr char kItemTemplate[] = "content.html";
inline constexpr char kPageTemplate[] = "review.html";

// root/N/N.zqe.
std::filesystem::path LessonFile(const std::filesystem::path& root, const std::string& name);

// The names N of the folders below root that hold N/N.zqe as a file, in
// name order; nothing else (files, "." and "..", folders without it).
std::vector<std::string> ListLessons(const std::filesystem::path& root);

// The description stored in a project file's header: empty for versions 2
// and below and when the file cannot be read or is cut short.
std::string ReadLessonDescription(const std::filesystem::path& file);

// Deletes the folder and everything below it; links inside are removed
// themselves, never what they point to. Failures are left as they are.
void DeleteFolderTree(const std::filesystem::path& folder);

// The part of `target` with the aspect of a source_w x source_h picture:
// full width and centred vertically when the target is relatively narrower,
// else full height and centred horizontally; sizes truncated.
QRect FitRectKeepAspect(const QRect& target, int source_w, int source_h);

// The lesson's first frame: its first rectangle's picture fitted into
// `box` (smoothly resized), and where in the box it goes. Null when the
// file cannot be read, has no frame or the picture does not decode.
QImage ReadLessonPreview(const std::filesystem::path& file, const QRect& box, QRect* placed);

// The learning portfolio page: "review.html" in `portfolio` from the
// templates of `program_folder`, one item per lesson folder of the
// portfolio, every value escaped for HTML. The portfolio's folder is made
// when it is missing, and the logo copied beside the page. `written` tells whether the page was written in
// this call; a page that was not must not be shown as if it were.
struct PortfolioPage {
  std::filesystem::path page;
  bool written = false;
  int items = 0;
};
PortfolioPage WritePortfolioPage(const std::filesystem::path& portfolio,
                                 const std::filesystem::path& program_folder);

}  // namespace lessons
