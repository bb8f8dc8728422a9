#pragma once
// The mouse sheet ("Mouse"): the pointer page, where the author shows a
// picture of the pointer set in place of a recorded cursor and edits the
// set, and the sound page, which names the sounds of clicks, double clicks
// and key presses in the movie's mouse track. Both work on the movie the
// sheet is given; nothing changes in it before OK.
#include <QDialog>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/dib.h"
#include "movie/mouse_sounds.h"
#include "movie/pointer_set.h"

class QComboBox;
class QPainter;
class QListWidget;
class QPushButton;
class QTabWidget;
class vistrel;

// Draws a 32-bit picture with its per-pixel alpha (24-bit ones opaque).
void DrawAlphaBitmap(QPainter& painter, int x, int y, const Bitmap& bitmap);

class CPointerPreview;

// The pointer page (464, "Pointers").
class CMousePage0 : public QWidget {
 public:
  explicit CMousePage0(QWidget* parent = nullptr);
  ~CMousePage0() override;
  void SetMovie(vistrel* movie) { movie_ = movie; }
  // The set the page edits; the program-wide one unless a test gives another.
  void SetPointerSet(PointerSet* set) { set_ = set; }
  // Fills the lists from the movie and the set.
  void OnInitDialog();
  void OnOK();
  void OnCancel();

  // Handlers (the buttons call them; tests too).
  void OnCursorSelected();
  void OnSetEntrySelected();
  void OnBrowse();
  void OnAdd();
  void OnDelete();
  void OnReplace();
  void OnResume();
  // A click released at (x, y) of the preview frame.
  void OnPreviewClick(int x, int y);

  // The file Browse offers; tests replace the file dialog.
  std::function<std::string(QWidget*)> ask_file;
  const PointerEntry& edited() const { return edited_; }

 private:
  friend class CPointerPreview;
  void StoreHotSpot();
  void UpdateButtons();
  void UpdateCursorHeight(int row);
  bool Remembered(const BitmapHandle& image) const;

  vistrel* movie_ = nullptr;
  PointerSet* set_ = nullptr;
  PointerEntry edited_;
  int previous_ = -1;
  bool add_enabled_ = false;
  struct Triple {
    BitmapHandle image;
    int32_t x = 0, y = 0;
  };
  std::vector<Triple> remembered_;
  QListWidget* cursors_;    // 1069
  QPushButton* replace_;    // 1076
  QPushButton* resume_;     // 1043
  QListWidget* pointers_;   // 1294
  CPointerPreview* preview_;  // 1295
  QPushButton* browse_;     // 1091
  QPushButton* add_;        // 1092
  QPushButton* delete_;     // 1093
};

// The sound page (465, "Sound").
class CMousePage1 : public QWidget {
 public:
  explicit CMousePage1(QWidget* parent = nullptr);
  void SetMovie(vistrel* movie) { movie_ = movie; }
  // Who removes the movie's generated sounds before they are made again.
  void SetObjectRemover(ObjectRemover* remover) { remover_ = remover; }
  void OnInitDialog();
  void OnOK();
  void OnCancel();

  void OnEventSelected();
  void OnSoundSelected();
  void OnPlay();
  void OnBrowse();
  void OnSchemeEdited();
  void OnSchemeSelected();
  void OnSaveScheme();
  void OnDeleteScheme();

  // Plays a sound file without waiting for it; the frame gives the
  // program's sound engine.
  std::function<void(const std::filesystem::path&)> play;
  std::function<std::string(QWidget*)> ask_file;
  const std::string& chosen(int event) const { return chosen_[event]; }
  const SoundLists& lists() const { return lists_; }

 private:
  void UpdateSchemeButtons();
  void SaveListsIfChanged();

  vistrel* movie_ = nullptr;
  ObjectRemover* remover_ = nullptr;
  SoundLists lists_;
  std::unique_ptr<SoundChoiceList> sounds_;
  std::string chosen_[3];
  // The track's names when the page opened, and the listed sound each
  // stands for (a copy in the project folder stands for its source).
  std::string stored_[3], stored_choice_[3];
  bool lists_changed_ = false;
  QComboBox* schemes_;     // 1062
  QPushButton* save_;      // 1076
  QPushButton* delete_;    // 1043
  QListWidget* events_;    // 1069
  QComboBox* files_;       // 1064
  QPushButton* play_;      // 1092
  QPushButton* browse_;    // 1091
};

// The third page (466): made, translated, never shown.
class CMousePage2 : public QWidget {
 public:
  explicit CMousePage2(QWidget* parent = nullptr);
  void SetMovie(vistrel* movie) { movie_ = movie; }

 private:
  vistrel* movie_ = nullptr;
};

// The sheet ("Mouse"): the pointer page and the sound page, OK and Cancel.
class CMouseSheet2 : public QDialog {
 public:
  CMouseSheet2(const QString& caption, QWidget* parent, int first_page = 0);
  void SetMovie(vistrel* movie) { movie_ = movie; }
  // Translates, gives the pages the movie and fills them.
  void OnInitDialog();
  // platform::IDOK or platform::IDCANCEL.
  int DoModal();
  void OnOK();
  void OnCancel();
  CMousePage0* PointerPage() const { return page0_; }
  CMousePage1* SoundPage() const { return page1_; }
  QTabWidget* Tabs() const { return tabs_; }

 private:
  vistrel* movie_ = nullptr;
  int first_page_;
  QTabWidget* tabs_;
  CMousePage0* page0_;
  CMousePage1* page1_;
  CMousePage2* page2_;
};

// Opens the sheet on the movie; OK changes it (true). The remover lets the
// editing view drop generated sounds; `play` plays a file without waiting.
bool RunMouseSheet(QWidget* parent, vistrel& movie, ObjectRemover& remover,
                   const std::function<void(const std::filesystem::path&)>& play);
