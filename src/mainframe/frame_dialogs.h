#pragma once
// The modal dialogs the frame's commands open that belong to other parts of
// the program (movie operations, settings, the console, the About box). Each
// has a plain struct of values; the base class has no dialog and answers
// Cancel, so a command whose dialog is not there does nothing. The program's
// own dialogs are ProgramDialogs; tests put a fake in their place.
#include <cstdint>
#include <functional>
#include <string>

#include "export/export_options.h"
#include "platform/message_service.h"

struct MoveToTimeData {
  uint32_t offset_ms = 0;    // start - movie start
  uint32_t duration_ms = 0;  // end - start
  const vistrel* movie = nullptr;  // its length and frame labels
};
// "Movie Size": the new size of the recorded area and the scaling.
struct ScaleData {
  int width = 0, height = 0;
  bool smooth = true;
};
// "Split movie from current position".
struct SplitData {
  int which_part = 0;  // 1 the part before the play-head, 0 after it
  int disposal = 0;    // 0 thrown away, 1 saved as its own project at `path`
  std::string path;
};
// "Merge movie".
struct MergeData {
  std::string file;
  int insert_at = 1;  // 0 at the beginning, 1 at the end
  int alignment = 0;  // 0-8: column = a % 3, row = a / 3
};
class vistrel;
struct CanvasSizeData {
  int width = 0, height = 0;
};
struct LoadingSetData {
  uint32_t border_width = 1;
  uint32_t fill_colour = 0xFFFFFF;    // COLORREF (colour word >> 8)
  uint32_t border_colour = 0;
  uint32_t alpha = 0;
  uint32_t percent = 100;
};
struct PlayBarData {
  int kind = 0;
  uint32_t on_top = 0;
  uint32_t preload_percent = 10;
};

class ObjectRemover;
class GroupLibrary;
class group_object;

class FrameDialogs {
 public:
  virtual ~FrameDialogs() = default;
  virtual int RunMoveToTimeDlg(MoveToTimeData&) { return platform::IDCANCEL; }
  virtual int RunCanvasSizeDlg(vistrel&) { return platform::IDCANCEL; }
  virtual int RunScaleDlg(ScaleData&, const vistrel* movie) {
    (void)movie;
    return platform::IDCANCEL;
  }
  virtual int RunSplitDlg(SplitData&) { return platform::IDCANCEL; }
  virtual int RunMergeDlg(MergeData&) { return platform::IDCANCEL; }
  virtual int RunLoadingSetDlg(LoadingSetData&) { return platform::IDCANCEL; }
  // `preview` shows a kind in the view while the dialog is open.
  virtual int RunPlayBarDlg(PlayBarData&, void (*preview)(int kind, bool chosen, void* context), void* context) {
    (void)preview, (void)context;
    return platform::IDCANCEL;
  }
  // The export dialogs: `data` holds the defaults the command made and, after
  // IDOK, the user's choices; `movie` is the project being exported.
  virtual int RunExportSwfDlg(ExportSwfDlgData&, const vistrel* movie) {
    (void)movie;
    return platform::IDCANCEL;
  }
  virtual int RunExportGifDlg(ExportGifDlgData&) { return platform::IDCANCEL; }
  virtual int RunExportAviDlg(ExportAviDlgData&) { return platform::IDCANCEL; }
  // The mouse sound dialog and the mouse sheet; `remover` takes objects
  // out of the movie through its editing view.
  virtual int RunMouseSoundDlg(vistrel&, ObjectRemover&) { return platform::IDCANCEL; }
  virtual int RunMouseSheet(vistrel&, ObjectRemover&) { return platform::IDCANCEL; }
  virtual int RunDocPropertiesDlg(vistrel&) { return platform::IDCANCEL; }
  // The file the ScreenShot command writes the frame to; empty when
  // cancelled.
  virtual std::string RunScreenShotDlg() { return {}; }
  virtual void RunConsoleDlg() {}
  virtual void RunModifDimDlg() {}
  virtual void RunCanvasDlg() {}
  // The translation editor; true when it ran (the frame then translates its
  // menus again).
  virtual bool RunTranslateDlg() { return false; }
  // The About box; false when there is none.
  virtual bool RunAboutDlg() { return false; }
  // The lessons list of the documents folder's sub-folder: IDOK with the
  // chosen lesson's project file in `path`. `review` writes and shows the
  // learning portfolio (its button closes the list as Cancel).
  virtual int RunLessonsDlg(const std::string& sub_folder, std::string& path, const std::function<void()>& review) {
    (void)sub_folder, (void)path, (void)review;
    return platform::IDCANCEL;
  }
  // A name for a new library group, unused in the library.
  virtual int RunGroupNameDlg(const GroupLibrary&, std::string& name) {
    (void)name;
    return platform::IDCANCEL;
  }
  // The group library: IDOK with the chosen entry's group (null without a
  // selection). Renames and deletions are made in the library directly.
  virtual int RunGroupLibraryDlg(GroupLibrary&, group_object*& chosen) {
    chosen = nullptr;
    return platform::IDCANCEL;
  }
};

class QWidget;
namespace platform {
class Profile;
}

// Enters every dialog that can be made hidden without a document into the
// resource registry, for the translation editor's harvest. Idempotent.
void RegisterProgramDialogResources();

// The dialogs that are built, owned by the given window; the export
// dialogs keep their choices in `profile` (the program's when null).
class ProgramDialogs : public FrameDialogs {
 public:
  explicit ProgramDialogs(QWidget* owner, platform::Profile* profile = nullptr) : owner_(owner), profile_(profile) {}
  bool RunAboutDlg() override;
  int RunLoadingSetDlg(LoadingSetData& data) override;
  int RunMoveToTimeDlg(MoveToTimeData& data) override;
  int RunCanvasSizeDlg(vistrel& movie) override;
  int RunScaleDlg(ScaleData& data, const vistrel* movie) override;
  int RunSplitDlg(SplitData& data) override;
  int RunMergeDlg(MergeData& data) override;
  int RunDocPropertiesDlg(vistrel& movie) override;
  std::string RunScreenShotDlg() override;
  void RunConsoleDlg() override;
  bool RunTranslateDlg() override;
  void RunCanvasDlg() override;
  int RunExportSwfDlg(ExportSwfDlgData& data, const vistrel* movie) override;
  int RunExportGifDlg(ExportGifDlgData& data) override;
  int RunExportAviDlg(ExportAviDlgData& data) override;
  int RunPlayBarDlg(PlayBarData& data, void (*preview)(int kind, bool chosen, void* context), void* context) override;
  void RunModifDimDlg() override;
  int RunMouseSoundDlg(vistrel& movie, ObjectRemover& remover) override;
  int RunMouseSheet(vistrel& movie, ObjectRemover& remover) override;
  int RunLessonsDlg(const std::string& sub_folder, std::string& path, const std::function<void()>& review) override;
  int RunGroupNameDlg(const GroupLibrary& library, std::string& name) override;
  int RunGroupLibraryDlg(GroupLibrary& library, group_object*& chosen) override;

 private:
  platform::Profile& profile() const;
  QWidget* owner_;
  platform::Profile* profile_;
};
