// The lessons, the learning portfolio and the group library commands.
#include <filesystem>

#include "app/special_folder.h"
#include "app/translation.h"
#include "editor/ui/editor_pointers.h"
#include "editor/ui/view_commands.h"
#include "items/group_object.h"
#include "items/image_cache.h"
#include "mainframe/lessons.h"
#include "mainframe/main_frame.h"
#include "movie/vistrel.h"
#include "platform/app_folder.h"
#include "platform/message_service.h"
#include "res/commands.h"

using namespace cmd;
namespace fs = std::filesystem;

namespace {

// The group's pictures go with it into the movie's own image store, so the
// project keeps them when it is saved (the library's store is not the
// project's).
void BindToMovie(group_object& group, image_cache& library, image_cache& movie) {
  for (auto& e : library.entries()) e->use_count = 0;
  group.bind_images(library);
  group.mark_images_used(library);
  for (auto& e : library.entries()) {
    if (!e->use_count) continue;
    bool present = false;
    for (auto& m : movie.entries()) present = present || same_image_path(m->path, e->path);
    if (!present) movie.entries().push_back(e->clone());
  }
  group.bind_images(movie);
}

// Says why the library's file was not read and is left as it is; false
// when there is nothing to say.
bool TellRefusedLibrary(const GroupLibrary& library) {
  const char* file = library.refused_file().c_str();
  switch (library.refusal()) {
    case GroupLibrary::Refusal::kNone: return false;
    case GroupLibrary::Refusal::kTooManyGroups:
      CMainFrame::ShowMessage(FormatTranslated(
          "The group library \"%s\" holds more groups than can be read. The file is kept as it is, and no group can "
          "be added to the library or taken from it.",
          file));
      return true;
    case GroupLibrary::Refusal::kDamagedNotMovedAside:
      CMainFrame::ShowMessage(FormatTranslated(
          "The group library \"%s\" is damaged and could not be moved aside. The file is kept as it is, and no "
          "group can be added to the library or taken from it.",
          file));
      return true;
  }
  return false;
}

}  // namespace

void CMainFrame::RegisterLessonHandlers() {
  RegisterHandler(kLessons, &CMainFrame::OnLessons);
  RegisterHandler(kPortfolio, &CMainFrame::OnPortfolio);
  RegisterHandler(kSaveGroup, &CMainFrame::OnSaveGroup);
  RegisterHandler(kGroupLibrary, &CMainFrame::OnGroupLibrary);
}

void CMainFrame::OnLessons() {
  std::string path;
  if (dialogs_->RunLessonsDlg(lessons::kLessonsSubFolder, path, [this] { OnPortfolio(); }) != platform::IDOK ||
      path.empty())
    return;
  OpenProjectFile(path);
}

void CMainFrame::OnPortfolio() {
  // The documents folder too is made on a fresh profile, rather than
  // putting the portfolio anywhere else.
  const fs::path portfolio = GetSpecialFolder(kCsidlPersonal, true) / lessons::kPortfolioFolder;
  const lessons::PortfolioPage page = lessons::WritePortfolioPage(portfolio, platform::GetAppFolder());
  // Only a page made now is shown: an old one would list lessons that are gone.
  if (!page.written) {
    ShowMessage(FormatTranslated("The learning portfolio page could not be written in %s.", portfolio.string().c_str()));
    return;
  }
  OpenInBrowser(page.page.string());
}

void CMainFrame::OnSaveGroup() {
  ViewCommands* v = g_active_view;
  vistrel* movie = v ? v->GetMovie() : nullptr;
  if (!movie) return;
  timeline_object* selected = v->GetSelectedObject();
  const std::vector<timeline_object*> multi = v->GetMultiSelection();
  std::unique_ptr<group_object, object_deleter> built;
  group_object* candidate = nullptr;
  if (selected && multi.empty()) {
    if (selected->type() != OBJ_GROUP) return;
    candidate = static_cast<group_object*>(selected);
  } else if (!selected && !multi.empty()) {
    uint32_t start = 0xFFFFFFFF, end = 0;
    std::vector<timeline_object*> members;
    for (timeline_object* o : multi) {
      if (o->type() == OBJ_SOUND || o->type() == OBJ_CONTROL_BAR) continue;
      start = std::min(start, o->start_ms);
      end = std::max(end, o->end_ms);
      members.push_back(o);
    }
    // A group of nothing would be kept and never seen.
    if (members.empty()) return;
    built.reset(new group_object(start, end));
    built->scene = static_cast<uint32_t>(v->GetViewMode());
    for (timeline_object* o : members) built->add_child(o->clone());
    candidate = built.get();
  } else {
    return;
  }
  // A library file that was not read must not be written over.
  if (TellRefusedLibrary(groups_)) return;
  std::string name;
  if (dialogs_->RunGroupNameDlg(groups_, name) != platform::IDOK) return;
  if (!built) {
    ObjectPtr copy = candidate->clone();
    if (!copy) return;
    built.reset(static_cast<group_object*>(copy.release()));
  }
  if (!groups_.Add(name, std::move(built))) {
    ShowMessage(TranslateText("The group library is full."));
    return;
  }
  groups_.Save(platform::writable_data_file("group.dat"));
}

void CMainFrame::OnGroupLibrary() {
  ViewCommands* v = g_active_view;
  group_object* chosen = nullptr;
  if (TellRefusedLibrary(groups_)) return;
  const int answer = dialogs_->RunGroupLibraryDlg(groups_, chosen);
  // Renames and deletions stand whatever the answer.
  groups_.Save(platform::writable_data_file("group.dat"));
  if (answer != platform::IDOK || !chosen || !v || !v->GetMovie()) return;
  ObjectPtr copy = chosen->clone();
  if (!copy) return;
  auto* group = static_cast<group_object*>(copy.get());
  BindToMovie(*group, groups_.image_store().cache(), v->GetMovie()->objects.cache());
  v->BeginPlaceObject(std::move(copy));
}
