/*
 * Lets the user give a sound its file, either by import or by recording from the microphone, and
 * listen to both. LoadControls copies `data` into working members, the handlers change only those,
 * and SaveControls writes them back on OK. A recording is different: it is saved to the project
 * folder as soon as it is stopped, so a later Cancel does not remove it. Previews are driven by a
 * timer on this thread, and the engine reports their end through a shared link and a generation
 * number that filter out late reports. The caller sets `movie` and `data` before DoModal.
 */
#include "recorder/ui/sound_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <mutex>
#include <system_error>

#include "app/translation.h"
#include "app/ui/translate_window.h"
#include "sound/sound_engine.h"
#include "items/sound_object.h"
#include "movie/vistrel.h"
#include "platform/message_service.h"
#include "recorder/capture_state.h"
#include "recorder/sound_import.h"
#include "recorder/ui/sound_format_dlg.h"

namespace fs = std::filesystem;

namespace {

QString Tr(const char* text) { return QString::fromStdString(TranslateText(text)); }

void Warn(const std::string& text) { platform::show_message(text, platform::MB_OK | platform::MB_ICONWARNING); }

bool Exists(const fs::path& p) {
  // The error_code form does not throw, so a path that cannot be examined simply counts as absent.
  std::error_code ec;
  return !p.empty() && fs::exists(p, ec);
}

// The two pictures beside the radio buttons, 64 x 42: a folder with a note
// (import) and a microphone (record).
QPixmap ImportPicture() {
  QPixmap pixmap(64, 42);
  // A new pixmap has undefined content, so it is cleared first; being transparent, it lets the
  // dialog's background show around the drawing.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(120, 90, 20), 1.5));
  p.setBrush(QColor(240, 200, 90));
  p.drawRect(QRectF(6, 10, 40, 28));
  p.drawRect(QRectF(6, 6, 16, 6));
  p.setPen(QPen(Qt::black, 2));
  p.setBrush(Qt::black);
  p.drawLine(QPointF(54, 8), QPointF(54, 30));
  p.drawLine(QPointF(54, 8), QPointF(61, 12));
  p.drawEllipse(QPointF(51, 31), 3.5, 2.5);
  return pixmap;
}

QPixmap RecordPicture() {
  QPixmap pixmap(64, 42);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(60, 60, 60), 1.5));
  p.setBrush(QColor(150, 150, 160));
  p.drawRoundedRect(QRectF(25, 3, 14, 24), 7, 7);
  // An open path is still filled when a brush is set, which would paint over the lower part of the
  // microphone.
  p.setBrush(Qt::NoBrush);
  QPainterPath cup;
  cup.moveTo(20, 16);
  // The curve is lowest at its middle, y = (16 + 3*34 + 3*34 + 16) / 8 = 29.5, so the stand drawn
  // from y = 30 meets it.
  cup.cubicTo(20, 34, 44, 34, 44, 16);
  p.drawPath(cup);
  p.drawLine(QPointF(32, 30), QPointF(32, 38));
  p.drawLine(QPointF(24, 38), QPointF(40, 38));
  p.setBrush(QColor(210, 30, 30));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(52, 10), 5, 5);
  return pixmap;
}

}  // namespace

// What the engine's end callbacks reach the dialog through: the dialog
// clears it when it goes, so a late callback finds nobody to tell.
struct CSoundDlg::PreviewLink {
  // Held both while a callback reads the pointer and posts its message and while the destructor
  // clears it, so the dialog cannot go away between the two steps.
  std::mutex lock;
  CSoundDlg* dialog = nullptr;
};

// The link is shared because each running preview's callback keeps its own reference, and may do
// so after the dialog is gone.
CSoundDlg::CSoundDlg(QWidget* parent) : QDialog(parent), link_(std::make_shared<PreviewLink>()) {
  link_->dialog = this;
  setWindowTitle(QStringLiteral("Sound"));
  auto* layout = new QVBoxLayout(this);

  auto make_button = [this](const char* text, int id) {
    auto* b = new QPushButton(QString::fromLatin1(text), this);
    b->setObjectName(QString::number(id));
    // Buttons in a dialog are auto-default unless told otherwise, and Enter would press whichever
    // had the focus. Only OK gets this back further down.
    b->setAutoDefault(false);
    return b;
  };
  auto make_anchor = [this](int id) {
    // An empty widget that merely reserves room in the layout; paintEvent draws the picture at its
    // place, so the size must match the 64 x 42 pixmaps.
    auto* w = new QWidget(this);
    w->setObjectName(QString::number(id));
    w->setFixedSize(64, 42);
    return w;
  };

  auto* import_row = new QHBoxLayout;
  import_anchor_ = make_anchor(1147);
  import_radio_ = new QRadioButton(QStringLiteral("Import Sound File"), this);
  import_radio_->setObjectName(QStringLiteral("1039"));
  import_row->addWidget(import_anchor_);
  import_row->addWidget(import_radio_, 1);
  layout->addLayout(import_row);
  auto* import_controls = new QHBoxLayout;
  import_edit_ = new QLineEdit(this);
  import_edit_->setObjectName(QStringLiteral("1065"));
  import_edit_->setReadOnly(true);
  MarkUserText(import_edit_);
  browse_ = make_button("&Browse...", 1006);
  play_import_ = make_button("&Play", 1076);
  import_controls->addWidget(import_edit_, 1);
  import_controls->addWidget(browse_);
  import_controls->addWidget(play_import_);
  layout->addLayout(import_controls);

  auto* record_row = new QHBoxLayout;
  record_anchor_ = make_anchor(1148);
  record_radio_ = new QRadioButton(QStringLiteral("Record sound from microphone"), this);
  record_radio_->setObjectName(QStringLiteral("1038"));
  record_row->addWidget(record_anchor_);
  record_row->addWidget(record_radio_, 1);
  layout->addLayout(record_row);
  auto* record_controls = new QHBoxLayout;
  record_ = make_button("&Record", 1066);
  stop_ = make_button("&Stop", 1067);
  play_recording_ = make_button("&Play", 1068);
  setup_ = make_button("Se&tup", 1074);
  record_controls->addWidget(record_);
  record_controls->addWidget(stop_);
  record_controls->addWidget(play_recording_);
  record_controls->addStretch(1);
  record_controls->addWidget(setup_);
  layout->addLayout(record_controls);

  auto* hidden_text = new QLabel(this);
  hidden_text->setObjectName(QStringLiteral("1075"));
  hidden_text->hide();
  sync_box_ = new QCheckBox(QStringLiteral("Synchronized Streaming Sound"), this);
  sync_box_->setObjectName(QStringLiteral("1146"));
  layout->addWidget(sync_box_);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  QPushButton* ok = make_button("&OK", 1);
  ok->setDefault(true);
  ok->setAutoDefault(true);
  QPushButton* cancel = make_button("&Cancel", 2);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);

  // The signal is clicked, which setChecked does not emit, so LoadControls has to call
  // UpdateControls itself after it sets the radios.
  connect(record_radio_, &QRadioButton::clicked, this, &CSoundDlg::OnSourceMode);
  connect(import_radio_, &QRadioButton::clicked, this, &CSoundDlg::OnSourceMode);
  connect(browse_, &QPushButton::clicked, this, &CSoundDlg::OnBrowse);
  connect(record_, &QPushButton::clicked, this, &CSoundDlg::OnRecord);
  connect(stop_, &QPushButton::clicked, this, &CSoundDlg::OnStop);
  connect(play_recording_, &QPushButton::clicked, this, &CSoundDlg::OnPlayRecording);
  connect(play_import_, &QPushButton::clicked, this, &CSoundDlg::OnPlayImport);
  connect(setup_, &QPushButton::clicked, this, &CSoundDlg::OnSetup);
  connect(sync_box_, &QCheckBox::clicked, this, &CSoundDlg::OnSynchronized);
  connect(ok, &QPushButton::clicked, this, &CSoundDlg::OnOK);
  connect(cancel, &QPushButton::clicked, this, &CSoundDlg::OnCancel);

  // The preview runs here, on the user-interface thread: the engine mixes
  // ahead on every tick and its end callbacks come back through the queue.
  preview_timer_.setInterval(20);
  connect(&preview_timer_, &QTimer::timeout, this, &CSoundDlg::OnPreviewTick);

  // The chooser is a replaceable function that returns an empty string for no choice. OnBrowse
  // does nothing when the function itself is empty.
  choose_file = [](QWidget* parent) {
    return QFileDialog::getOpenFileName(parent, Tr("Open"), QString(),
                                        QStringLiteral("Wave file (*.wav);;mp3 file (*.mp3);;All Files (*)"));
  };
  TranslateWindow(this);
}

CSoundDlg::~CSoundDlg() {
  {
    // The link is cut before the preview is stopped, so an end reported by the stopping finds no
    // dialog. The inner braces release the lock first: a callback run from within StopPreview
    // would otherwise wait for it forever.
    std::lock_guard<std::mutex> hold(link_->lock);
    link_->dialog = nullptr;
  }
  StopPreview();
  if (recording_) recorder_.stop();  // closes the device; what was recorded is dropped
}

// An empty path means there is no project folder, and the handlers use it as the sign that no file
// can be placed.
fs::path CSoundDlg::Folder() const { return movie ? fs::path(movie->folder) : fs::path(); }

int CSoundDlg::DoModal() {
  LoadControls();
  return exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

void CSoundDlg::LoadControls() {
  // Mode 1 is import and mode 0 is the microphone, here and in all the handlers.
  mode_ = data.has_file ? 1 : 0;
  synchronised_ = data.sync ? 1 : 0;
  // A dialog object can be run more than once, so whatever an earlier run left is dropped before
  // `data` is read.
  unsync_on_ok_ = nullptr;
  recorded_ = false;
  import_path_.clear();
  record_path_.clear();
  const fs::path folder = Folder();
  if (!folder.empty()) {
    // The sound stores a bare file name: "a.wav" with the folder "/p" becomes "/p/a.wav" here, and
    // SaveControls takes the folder off again.
    if (!data.file_name.empty()) import_path_ = folder / data.file_name;
    // The name is picked once per load, so recording again in the same run replaces the file just
    // made instead of adding another.
    record_path_ = FirstFreeRecordPath(folder);
  }
  (mode_ == 0 ? record_radio_ : import_radio_)->setChecked(true);
  sync_box_->setChecked(synchronised_ == 1);
  import_edit_->setText(QString::fromStdString(import_path_.string()));
  UpdateControls(mode_);
}

void CSoundDlg::UpdateControls(int mode) {
  // The button that now reads Stop may be about to be disabled, which would leave the user no way
  // to end the preview.
  StopPreview();
  // Without a project folder there is nowhere to put a file.
  const bool usable = !Folder().empty();
  import_edit_->setEnabled(mode == 1);
  browse_->setEnabled(mode == 1 && usable);
  play_import_->setEnabled(mode == 1);
  record_->setEnabled(mode == 0 && usable && !recording_);
  // A recording runs on when the user switches to import. Stop is disabled meanwhile and comes
  // back with the switch to mode 0.
  stop_->setEnabled(mode == 0 && recording_);
  play_recording_->setEnabled(mode == 0);
  setup_->setEnabled(mode == 0);
}

void CSoundDlg::OnSourceMode() {
  mode_ = import_radio_->isChecked() ? 1 : 0;
  UpdateControls(mode_);
}

void CSoundDlg::OnBrowse() {
  StopPreview();
  const fs::path folder = Folder();
  if (folder.empty() || !choose_file) return;
  const QString chosen = choose_file(this);
  // Nothing was chosen, so the previous import and its path stay.
  if (chosen.isEmpty()) return;
  const SoundImport result = ImportSoundFile(fs::path(chosen.toStdString()), folder);
  if (!result.ok) {
    Warn(result.error);  // the previous import stays
    return;
  }
  // On OK only the name is kept and is later joined with the project folder, so this must be the
  // imported file's path and not that of the file the user chose.
  import_path_ = result.wav;
  import_edit_->setText(QString::fromStdString(import_path_.string()));
}

void CSoundDlg::OnRecord() {
  StopPreview();
  // The path is empty when LoadControls found no project folder, so there would be nowhere to
  // save.
  if (recording_ || record_path_.empty()) return;
  // An MP3 made from an earlier recording of this name would stand for the new one.
  fs::path mp3 = record_path_;
  mp3.replace_extension(".mp3");
  std::error_code ec;
  // Usually there is no such file; the error code keeps any failure from throwing, and it is
  // ignored.
  fs::remove(mp3, ec);
  const recording_format_t& f = recording_format;
  // Starting touches no WAV file; the sound is written by save in StopRecording. If the start
  // fails, the flag and the buttons keep their state and the user can try again.
  if (!recorder_.start(f.source, static_cast<uint16_t>(f.channels), static_cast<uint32_t>(f.sample_rate),
                       static_cast<uint16_t>(f.bits))) {
    Warn(TranslateText("The sound could not be recorded.") + "\n\n" + recorder_.error_text());
    return;
  }
  recording_ = true;
  stop_->setEnabled(true);
  record_->setEnabled(false);
}

// Returns true also when nothing was running, so false means one thing to the caller: a recording
// was made but could not be saved.
bool CSoundDlg::StopRecording() {
  if (!recording_) return true;
  recorder_.stop();
  recording_ = false;
  stop_->setEnabled(false);
  // The user may have switched to import while recording, and then Record must stay disabled.
  record_->setEnabled(mode_ == 0);
  if (!recorder_.save(record_path_)) {
    // The file keeps what it held (an earlier recording of this dialog, or nothing).
    Warn(TranslateText("The recording could not be saved as") + " " + record_path_.string() + ".");
    return false;
  }
  // Set only after a successful save, because SaveControls reports the recorded file on the
  // strength of this flag.
  recorded_ = true;
  return true;
}

void CSoundDlg::OnStop() { StopRecording(); }

void CSoundDlg::OnPlay(bool import) {
  QPushButton* button = import ? play_import_ : play_recording_;
  // While a preview plays, either Play button ends it and starts nothing, so two previews never
  // overlap.
  if (preview_playing_) {
    StopPreview();
    return;
  }
  const fs::path path = import ? import_path_ : record_path_;
  // The limit counts bytes of the path: 254 is still played, 255 gets the beep.
  if (path.empty() || path.string().size() >= 255) {
    QApplication::beep();
    return;
  }
  // A sound the engine already knows is reloaded without a look at the disk; only an unknown name
  // has to exist as a file.
  if (sfx_t* known = snd_find_name(path.c_str(), false)) {
    snd_reload_sound(known);  // the file may have been recorded again since
  } else if (!Exists(path)) {
    QApplication::beep();
    return;
  }
  StopPreview();  // ends the tail of an earlier preview
  button->setText(Tr("Sto&p"));
  // The callback carries the number of its own preview. If preview 4 is stopped, the count goes to
  // 5 and the next one starts as 6, so a late end of 4 matches nothing and cannot reset the new
  // preview's button.
  const unsigned generation = ++preview_generation_;
  // The callback gets the link and not `this`, since it may still be called when the dialog has
  // been destroyed.
  std::shared_ptr<PreviewLink> link = link_;
  snd_play_sound(path.c_str(), 1.0f, 0.0f, 0.0f, [link, generation](int code, int, vec3*) {
    // Of the codes the engine reports, only 1 is taken as the end of the sound.
    if (code != 1) return;
    std::lock_guard<std::mutex> hold(link->lock);
    if (CSoundDlg* dialog = link->dialog)
      QMetaObject::invokeMethod(dialog, [dialog, generation] { dialog->OnPreviewEnded(generation); },
                                Qt::QueuedConnection);
  });
  preview_playing_ = true;
  preview_button_ = button;
  tail_ticks_ = 0;
  preview_timer_.start();
}

void CSoundDlg::OnPreviewTick() {
  const vec3 zero{0, 0, 0};
  snd_update(zero, zero, zero, zero);
  // After the end, a few more updates let the device play out what was mixed ahead.
  if (!preview_playing_ && ++tail_ticks_ >= 20) {
    // The timer ticks every 20 ms, so twenty ticks leave about 400 ms for the tail before
    // everything is silenced.
    preview_timer_.stop();
    snd_stop_all_sounds();
  }
}

void CSoundDlg::OnPreviewEnded(unsigned generation) {
  if (generation != preview_generation_ || !preview_playing_) return;
  // The timer is left running on purpose: with this flag off, OnPreviewTick counts the tail from
  // zero and stops the timer itself.
  preview_playing_ = false;
  tail_ticks_ = 0;
  if (preview_button_) preview_button_->setText(Tr("&Play"));
  preview_button_ = nullptr;
}

void CSoundDlg::StopPreview() {
  // An active timer without a playing preview is the tail, which has to be cut as well. With
  // neither there is nothing to stop, and returning here avoids silencing the engine on each of
  // the many calls made as a precaution.
  if (!preview_playing_ && !preview_timer_.isActive()) return;
  snd_stop_all_sounds();
  preview_timer_.stop();
  preview_playing_ = false;
  ++preview_generation_;  // an end still on its way is of the stopped sound
  if (preview_button_) preview_button_->setText(Tr("&Play"));
  preview_button_ = nullptr;
}

void CSoundDlg::OnSetup() {
  StopPreview();
  SoundFormatDlg(this).DoModal();
}

void CSoundDlg::OnSynchronized() {
  const int a = sync_box_->isChecked() ? 1 : 0;
  // Without another synchronized sound there is no conflict, and the new state is simply taken.
  sound_object* other = FindSynchronizedSound(movie, data.object);
  if (!other) {
    synchronised_ = a;
    return;
  }
  // Giving up the flag needs no question. It also cancels a release of the other sound that was
  // agreed to earlier in this run.
  if (a == 0 && synchronised_ == 1) {
    synchronised_ = 0;
    unsync_on_ok_ = nullptr;  // the other sound keeps its flag
    return;
  }
  const int answer = platform::show_message(
      TranslateText("Warning.  Only one sound layer may be synchronized with the main Graphics layer.  You are "
                    "about to change the sound layer that is synchronized with the Graphics layer.  Do you want "
                    "to proceed?"),
      platform::MB_YESNO | platform::MB_ICONWARNING);
  if (answer == platform::IDYES) {
    synchronised_ = a;
    // The other sound lets go when this dialog's OK takes the flag, so
    // Cancel leaves the movie as it was.
    unsync_on_ok_ = a == 1 ? other : nullptr;
  } else {
    // On No the box returns to its state before the click: a is 1, so it is unchecked again.
    // setChecked does not emit clicked, so the question is not asked twice.
    sync_box_->setChecked(a == 0);
  }
}

bool CSoundDlg::SaveControls() {
  StopPreview();
  // OK during a recording ends and saves it first. If that fails, `data` is still untouched and
  // OnOK leaves the dialog open.
  if (recording_ && !StopRecording()) return false;
  mode_ = import_radio_->isChecked() ? 1 : 0;
  data.has_file = mode_ == 1;
  data.file_name = import_path_.empty() ? std::string() : import_path_.filename().string();
  // The recording is reported whichever source is selected, as has_file alone tells which one is
  // meant. It must have been made in this run and still be on disk, or the name is left empty.
  data.other_file = recorded_ && Exists(record_path_) ? record_path_.filename().string() : std::string();
  data.sync = synchronised_ == 1;
  // Both conditions are needed: the other sound gives up its flag only if the user agreed and this
  // sound really takes it.
  if (unsync_on_ok_ && synchronised_ == 1) {
    unsync_on_ok_->locked = 0;
    if (redraw_timeline) redraw_timeline();
  }
  // Cleared so that a second save cannot release that sound again.
  unsync_on_ok_ = nullptr;
  return true;
}

void CSoundDlg::OnOK() {
  if (SaveControls()) accept();
}

void CSoundDlg::OnCancel() { reject(); }

// Cancel, Esc and the window's close button all arrive here, so this is the one place that drops a
// running recording. It is stopped but not saved; one that was stopped earlier stays on disk.
void CSoundDlg::reject() {
  StopPreview();
  if (recording_) {
    recorder_.stop();
    recording_ = false;
  }
  QDialog::reject();
}

void CSoundDlg::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  // Both pictures are made together at the first paint and then kept, so testing one of them is
  // enough.
  if (import_picture_.isNull()) {
    import_picture_ = ImportPicture();
    record_picture_ = RecordPicture();
  }
  QPainter p(this);
  // The anchors are direct children of the dialog, so their geometry is already in the coordinates
  // this painter uses. They draw nothing themselves and leave the picture visible.
  p.drawPixmap(import_anchor_->geometry().topLeft(), import_picture_);
  p.drawPixmap(record_anchor_->geometry().topLeft(), record_picture_);
}
