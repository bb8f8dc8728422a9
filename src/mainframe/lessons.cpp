/*
 * Works on lesson folders on disk: finds them, reads a description or first-frame picture out of a
 * project file, deletes a folder, and builds the portfolio page. WritePortfolioPage ties most of
 * it together: it loads two templates, walks the names from ListLessons, expands one template per
 * lesson and puts the joined text into the other. The functions share no state, and bad input
 * comes back as an empty value, a null image or an unset flag.
 */
#include "mainframe/lessons.h"

#include <QUrl>

#include <algorithm>
#include <fstream>
#include <system_error>

#include "imaging/bitmap.h"
#include "imaging/frame_codec.h"
#include "imaging/image_surface.h"
#include "mainframe/preview_pages.h"
#include "movie/rect_item.h"
#include "movie/vistrel.h"
#include "platform/archive.h"

namespace fs = std::filesystem;

namespace lessons {

namespace {

// Templates are small pages; a larger file is not one of ours.
constexpr std::streamsize kMaxTemplateBytes = 1 << 20;

bool ReadTemplate(const fs::path& file, std::string* text) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return false;
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  // The buffer starts at the full limit and gcount then trims it to the bytes really read, so a
  // short file ends in no padding.
  text->assign(static_cast<size_t>(kMaxTemplateBytes), '\0');
  in.read(text->data(), kMaxTemplateBytes);
  text->resize(static_cast<size_t>(in.gcount()));
  return true;
}

QImage ImageFromBitmap(const Bitmap& dib) {
  QImage image(dib.width, dib.height, QImage::Format_RGB32);
  if (image.isNull()) return image;
  // Bytes per pixel: 3 for 24 bits, 4 for 32. Source pixels are stored blue, green, red, hence the
  // reversed indexes; a fourth byte is skipped.
  const int step = dib.bits / 8;
  for (int y = 0; y < dib.height; ++y) {
    const uint8_t* src = dib.top_row(y);
    auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < dib.width; ++x, src += step) dst[x] = qRgb(src[2], src[1], src[0]);
  }
  return image;
}

// "N/N.html" with each segment percent-encoded, for an href.
std::string LessonHref(const std::string& name) {
  // Encoding keeps characters such as "#" or "?" in a folder name from ending the path: "a b"
  // gives "a%20b/a%20b.html".
  const std::string segment = QUrl::toPercentEncoding(QString::fromStdString(name)).toStdString();
  return segment + "/" + segment + ".html";
}

}  // namespace

fs::path LessonFile(const fs::path& root, const std::string& name) {
  return root / name / (name + kLessonExtension);
}

std::vector<std::string> ListLessons(const fs::path& root) {
  std::vector<std::string> names;
  std::error_code ec;
  // The increment overwrites ec, so an error on one entry skips just that entry, while a failed
  // open or step ends the walk.
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_directory(ec)) continue;
    const std::string name = it->path().filename().string();
    if (fs::is_regular_file(LessonFile(root, name), ec)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadLessonDescription(const fs::path& file) {
  try {
    // The archive refuses any length beyond the bytes left in the file.
    platform::Archive ar = platform::Archive::file_reader(file);
    // The header is read strictly in sequence, so even unwanted fields must be consumed to reach
    // the description. Version 10, for example, has no f64 after the folder.
    ar.read_u32();  // magic, not compared
    const uint32_t version = ar.read_u32();
    ar.set_version(version);
    ar.read_u8();
    for (int i = 0; i < 11; ++i) ar.read_u32();
    ar.read_string();  // name
    ar.read_string();  // folder
    if (version > 15) ar.read_f64();
    if (version <= 2) return {};
    ar.read_string();  // author
    return ar.read_string();
  } catch (const std::exception&) {
    return {};
  }
}

void DeleteFolderTree(const fs::path& folder) {
  std::error_code ec;
  // remove_all removes links as links and does not descend through them.
  fs::remove_all(folder, ec);
}

QRect FitRectKeepAspect(const QRect& target, int source_w, int source_h) {
  if (source_w <= 0 || source_h <= 0 || target.isEmpty()) return {};
  const int64_t tw = target.width(), th = target.height();
  // Cross-multiplied in 64 bits to compare aspects without rounding or int overflow. A 200x100
  // source in a 100x200 target gives 10000 < 40000, so the height is 50 and the top moves down 75.
  if (tw * source_h < int64_t(source_w) * th) {
    const int h = static_cast<int>(tw * source_h / source_w);
    return QRect(target.left(), target.top() + static_cast<int>(th - h) / 2, static_cast<int>(tw), h);
  }
  // Equal aspects land here too and fill the target exactly.
  const int w = static_cast<int>(th * source_w / source_h);
  return QRect(target.left() + static_cast<int>(tw - w) / 2, target.top(), w, static_cast<int>(th));
}

QImage ReadLessonPreview(const fs::path& file, const QRect& box, QRect* placed) {
  std::unique_ptr<rect_item> frame;
  try {
    platform::Archive ar = platform::Archive::file_reader(file);
    vistrel movie;
    frame = movie.read_preview(ar);
  } catch (const std::exception&) {
    return {};
  }
  // Only an encoded picture in the first entry can be previewed; the count is tested before index
  // 0 is touched.
  if (!frame || frame->count < 1 || frame->entry_kind[0] != ENTRY_ENCODED || !frame->images[0]) return {};
  const platform::Rect& r = frame->rects[0];
  const QRect fitted = FitRectKeepAspect(box, r.right - r.left, r.bottom - r.top);
  // A very thin source can truncate to zero size, such as 1000x1 in a 100x100 box; stopping here
  // also spares the decoding.
  if (fitted.isEmpty()) return {};
  Owned<ImageSurface> picture(lossless_decode(frame->images[0], frame->sizes[0]));
  if (!picture) return {};
  Owned<ImageSurface> scaled(surface_resize_smooth(picture.get(), fitted.width(), fitted.height()));
  if (!scaled) return {};
  const std::unique_ptr<Bitmap> dib = surface_to_dib(scaled.get());
  if (!dib) return {};
  QImage image = ImageFromBitmap(*dib);
  // The caller's rectangle changes only on success.
  if (!image.isNull() && placed) *placed = fitted;
  return image;
}

PortfolioPage WritePortfolioPage(const fs::path& portfolio, const fs::path& program_folder) {
  PortfolioPage result;
  result.page = portfolio / kPortfolioPage;
  const fs::path logo = portfolio / kPortfolioLogo;
  std::string item_template, page_template;
  // Both templates are read before anything is created, so a missing one leaves the disk untouched
  // and written false.
  if (!ReadTemplate(program_folder / kItemTemplate, &item_template)) return result;
  if (!ReadTemplate(program_folder / kPageTemplate, &page_template)) return result;
  // A fresh profile has no portfolio yet: the page makes its folder.
  std::error_code ec;
  fs::create_directories(portfolio, ec);
  if (!fs::is_directory(portfolio, ec)) return result;
  // symlink_status looks at the link itself, so even a dangling link counts as present and an
  // existing logo is kept.
  if (!fs::exists(fs::symlink_status(logo, ec)))
    fs::copy_file(program_folder / kPortfolioLogo, logo, fs::copy_options::none, ec);

  std::string content;
  // Only lesson folders: the page and the logo beside them are no lessons.
  for (const std::string& name : ListLessons(portfolio)) {
    const fs::path lesson = LessonFile(portfolio, name);
    PreviewTemplateMap item;
    item["href"] = LessonHref(name);
    item["title"] = name;
    item["zqe"] = lesson.string();
    item["desc"] = ReadLessonDescription(lesson);
    const std::string text = ExpandTemplate(item_template, EscapeValues(item, PageKind::kHtml));
    // An item that expands to nothing is left out of the count as well.
    if (text.empty()) continue;
    content += text;
    ++result.items;
  }
  PreviewTemplateMap page;
  page["logo"] = EscapeHtml(QUrl::fromLocalFile(QString::fromStdString(logo.string())).toString(QUrl::FullyEncoded).toStdString());
  page["content"] = content;  // made of escaped items already
  const std::string bytes = ExpandTemplate(page_template, page);
  // An author's own "review.html" (without our mark) is left alone.
  result.written = WritePreviewFile(result.page, bytes) == PageWrite::kWritten;
  return result;
}

}  // namespace lessons
