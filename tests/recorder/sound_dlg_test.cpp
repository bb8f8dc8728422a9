// The sound-object dialog and the recording-format dialog on the offscreen
// platform, recording through ALSA's null and file devices and previewing
// through the sound engine.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>

#include "sound/sound_engine.h"
#include "items/sound_object.h"
#include "movie/vistrel.h"
#include "platform/audio/wave.h"
#include "recorder/capture_state.h"
#include "recorder/ui/sound_dlg.h"
#include "recorder/ui/sound_format_dlg.h"
#include "sound_fixture.h"
#include "qt_app_environment.h"
#include "test_support.h"

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::write_file;

namespace {

const auto* const g_qt = testsupport::AddQtEnvironment("recorder_ui_tests");

template <class T>
T* Child(QWidget* parent, int id) {
  return parent->findChild<T*>(QString::number(id));
}

// Writes a short 16-bit mono tone.
void WriteTone(const fs::path& path, uint32_t rate, double seconds) {
  CWave wave;
  wave.SetFormat(1, rate, 16);
  std::vector<uint8_t> data(static_cast<size_t>(rate * seconds) * 2);
  for (size_t i = 0; i + 1 < data.size(); i += 2) {
    const int16_t v = static_cast<int16_t>((i / 2) % 50 < 25 ? 8000 : -8000);
    data[i] = static_cast<uint8_t>(v & 0xff);
    data[i + 1] = static_cast<uint8_t>((v >> 8) & 0xff);
  }
  wave.SetSamples(data.data(), static_cast<uint32_t>(data.size() / 2));
  ASSERT_EQ(wave.Save(path), 1);
}

class SoundDialogs : public testing::Test {
 protected:
  void SetUp() override {
    movie_.folder = (dir_ / "proj").string();
    fs::create_directories(movie_.folder);
    saved_format_ = recording_format;
  }
  void TearDown() override { recording_format = saved_format_; }
  fs::path Project() const { return fs::path(movie_.folder); }
  sound_object* AddSound(uint32_t locked) {
    auto* s = new sound_object(0, 1000);
    s->locked = locked;
    movie_.objects.append_object(ObjectPtr(s));
    return s;
  }

  testsupport::TempDir dir_;
  testsupport::RecordingMessages messages_;
  vistrel movie_;
  recording_format_t saved_format_;
};

// rec0 and rec1 taken: the dialog records into rec2 from ALSA's file device,
// in the chosen format, and OK while recording stops and saves first.
TEST_F(SoundDialogs, RecordsIntoTheFirstFreeNameInTheChosenFormat) {
  ORV_REQUIRE_TOOL("sox");
  SoundFixture sound;
  sound.use_input(counting_samples(11025, 1));
  write_file(Project() / "rec0.wav", {1});
  write_file(Project() / "rec1.wav", {2});
  write_file(Project() / "rec2.mp3", {3});  // stale MP3 of an earlier rec2
  recording_format = {2, 1, 11025, 8};

  CSoundDlg dlg(nullptr);
  dlg.movie = &movie_;
  dlg.LoadControls();
  EXPECT_EQ(dlg.record_path(), Project() / "rec2.wav");
  EXPECT_TRUE(Child<QRadioButton>(&dlg, 1038)->isChecked());
  EXPECT_TRUE(Child<QPushButton>(&dlg, 1066)->isEnabled());
  EXPECT_FALSE(Child<QPushButton>(&dlg, 1067)->isEnabled());
  EXPECT_FALSE(Child<QPushButton>(&dlg, 1006)->isEnabled());

  Child<QPushButton>(&dlg, 1066)->click();
  ASSERT_TRUE(dlg.recording()) << (messages_.boxes().empty() ? "" : messages_.boxes().front());
  EXPECT_FALSE(fs::exists(Project() / "rec2.mp3"));
  EXPECT_FALSE(Child<QPushButton>(&dlg, 1066)->isEnabled());
  EXPECT_TRUE(Child<QPushButton>(&dlg, 1067)->isEnabled());
  ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.recorder().recorder().recorded_frames() >= 2205; }, 10000));

  Child<QPushButton>(&dlg, 1)->click();  // OK without Stop
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_FALSE(dlg.data.has_file);
  EXPECT_EQ(dlg.data.other_file, "rec2.wav");
  const fs::path rec = Project() / "rec2.wav";
  EXPECT_EQ(sox_info("-r", rec), "11025");
  EXPECT_EQ(sox_info("-b", rec), "8");
  EXPECT_EQ(sox_info("-c", rec), "1");
  EXPECT_GE(std::stod(sox_info("-D", rec)), 0.2);
  EXPECT_EQ(read_file(Project() / "rec0.wav"), std::vector<uint8_t>{1});
  EXPECT_TRUE(messages_.boxes().empty());
}

// Without a device the start fails: a message says why, Record stays
// enabled, and OK gives no name.
TEST_F(SoundDialogs, WithoutADeviceRecordStaysAndNoNameComesBack) {
  SoundFixture sound;
  sound.use_no_device();
  CSoundDlg dlg(nullptr);
  dlg.movie = &movie_;
  dlg.LoadControls();
  Child<QPushButton>(&dlg, 1066)->click();
  EXPECT_FALSE(dlg.recording());
  ASSERT_EQ(messages_.boxes().size(), 1u);
  EXPECT_NE(messages_.boxes()[0].find("could not be recorded"), std::string::npos);
  EXPECT_NE(messages_.boxes()[0].find("No sound input device"), std::string::npos) << messages_.boxes()[0];
  EXPECT_TRUE(Child<QPushButton>(&dlg, 1066)->isEnabled());
  EXPECT_FALSE(Child<QPushButton>(&dlg, 1067)->isEnabled());
  dlg.OnOK();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.data.other_file, "");
  EXPECT_FALSE(fs::exists(Project() / "rec0.wav"));
}

// An MP3 from another folder is copied and decoded beside the project; a
// failed import shows why and keeps the file chosen before; a file of the
// folder is used in place.
TEST_F(SoundDialogs, ImportsCopyDecodeOrUseInPlace) {
  ORV_REQUIRE_TOOL("ffmpeg");
  ORV_REQUIRE_TOOL("sox");
  const fs::path other = dir_ / "other";
  fs::create_directories(other);
  const fs::path mp3 = other / "voice.mp3";
  ASSERT_EQ(testsupport::run("ffmpeg -v error -f lavfi -i sine=frequency=440:duration=1.5 -ac 1 -ar 22050 '" +
                             mp3.string() + "'"),
            0);
  write_file(other / "broken.mp3", {'n', 'o'});
  WriteTone(Project() / "here.wav", 11025, 0.2);

  CSoundDlg dlg(nullptr);
  dlg.movie = &movie_;
  QString answer;
  dlg.choose_file = [&](QWidget*) { return answer; };
  dlg.LoadControls();
  Child<QRadioButton>(&dlg, 1039)->click();
  EXPECT_EQ(dlg.mode(), 1);
  EXPECT_TRUE(Child<QPushButton>(&dlg, 1006)->isEnabled());
  EXPECT_FALSE(Child<QPushButton>(&dlg, 1066)->isEnabled());

  answer = QString::fromStdString(mp3.string());
  Child<QPushButton>(&dlg, 1006)->click();
  EXPECT_EQ(dlg.import_path(), Project() / "voice.wav");
  EXPECT_EQ(Child<QLineEdit>(&dlg, 1065)->text().toStdString(), (Project() / "voice.wav").string());
  EXPECT_EQ(read_file(Project() / "voice.mp3"), read_file(mp3));
  EXPECT_EQ(sox_info("-r", Project() / "voice.wav"), "22050");
  EXPECT_NEAR(std::stod(sox_info("-D", Project() / "voice.wav")), 1.5, 0.1);
  testsupport::keep_artefact(Project() / "voice.wav", "imported.wav");

  answer = QString::fromStdString((other / "broken.mp3").string());
  Child<QPushButton>(&dlg, 1006)->click();
  ASSERT_EQ(messages_.boxes().size(), 1u);
  EXPECT_NE(messages_.boxes()[0].find("broken.mp3"), std::string::npos);
  EXPECT_EQ(dlg.import_path(), Project() / "voice.wav");
  EXPECT_FALSE(fs::exists(Project() / "broken.mp3"));

  answer.clear();  // a cancelled file dialog changes nothing
  Child<QPushButton>(&dlg, 1006)->click();
  EXPECT_EQ(dlg.import_path(), Project() / "voice.wav");

  answer = QString::fromStdString((Project() / "here.wav").string());
  Child<QPushButton>(&dlg, 1006)->click();
  EXPECT_EQ(dlg.import_path(), Project() / "here.wav");
  dlg.adjustSize();
  const QImage face = dlg.grab().toImage();
  ASSERT_TRUE(face.save(QString::fromStdString((dir_ / "sound-dlg.png").string())));
  testsupport::keep_artefact(dir_ / "sound-dlg.png", "sound-dlg.png");
  // The microphone's red dot beside "Record sound from microphone".
  const QPoint dot = Child<QWidget>(&dlg, 1148)->geometry().topLeft() + QPoint(52, 10);
  EXPECT_EQ(face.pixelColor(dot * face.devicePixelRatio()).red(), 210);
  dlg.OnOK();
  EXPECT_TRUE(dlg.data.has_file);
  EXPECT_EQ(dlg.data.file_name, "here.wav");
  EXPECT_EQ(std::distance(fs::directory_iterator(Project()), fs::directory_iterator()), 3);
}

// The synchronised switch: alone it follows the box; with another
// synchronised sound it asks, No puts the box back, Yes moves the flag on
// OK; clearing the box of the synchronised sound asks nothing.
TEST_F(SoundDialogs, SynchronisedSwitchAsksBeforeMovingTheFlag) {
  bool redrawn = false;
  auto open = [&](CSoundDlg& dlg, bool sync, const sound_object* self) {
    dlg.movie = &movie_;
    dlg.redraw_timeline = [&] { redrawn = true; };
    dlg.data.sync = sync;
    dlg.data.object = self;
    dlg.LoadControls();
  };
  {
    CSoundDlg dlg(nullptr);
    open(dlg, false, nullptr);
    Child<QCheckBox>(&dlg, 1146)->click();
    EXPECT_EQ(dlg.synchronised(), 1);
    EXPECT_TRUE(messages_.boxes().empty());
  }
  sound_object* other = AddSound(1);
  {
    CSoundDlg dlg(nullptr);
    open(dlg, false, nullptr);
    messages_.answer = platform::IDNO;
    Child<QCheckBox>(&dlg, 1146)->click();
    EXPECT_EQ(messages_.boxes().size(), 1u);
    EXPECT_FALSE(Child<QCheckBox>(&dlg, 1146)->isChecked());
    EXPECT_EQ(dlg.synchronised(), 0);
    dlg.OnOK();
    EXPECT_FALSE(dlg.data.sync);
    EXPECT_EQ(other->locked, 1u);
  }
  {
    // Yes, then Cancel: the movie stays as it was.
    CSoundDlg dlg(nullptr);
    open(dlg, false, nullptr);
    messages_.answer = platform::IDYES;
    Child<QCheckBox>(&dlg, 1146)->click();
    EXPECT_EQ(dlg.synchronised(), 1);
    dlg.OnCancel();
    EXPECT_EQ(other->locked, 1u);
    EXPECT_FALSE(redrawn);
  }
  {
    CSoundDlg dlg(nullptr);
    open(dlg, false, nullptr);
    Child<QCheckBox>(&dlg, 1146)->click();
    EXPECT_EQ(messages_.boxes().size(), 3u);
    dlg.OnOK();
    EXPECT_TRUE(dlg.data.sync);
    EXPECT_EQ(other->locked, 0u);
    EXPECT_TRUE(redrawn);
  }
  {
    // The synchronised sound itself clears its box without a question.
    other->locked = 1;
    CSoundDlg dlg(nullptr);
    open(dlg, true, nullptr);
    EXPECT_TRUE(Child<QCheckBox>(&dlg, 1146)->isChecked());
    Child<QCheckBox>(&dlg, 1146)->click();
    EXPECT_EQ(dlg.synchronised(), 0);
    EXPECT_EQ(messages_.boxes().size(), 3u);
    // ...and, being the one edited, it is no "other" sound when ticked again.
    dlg.data.object = other;
    Child<QCheckBox>(&dlg, 1146)->click();
    EXPECT_EQ(dlg.synchronised(), 1);
    EXPECT_EQ(messages_.boxes().size(), 3u);
  }
}

// The sound being edited opens in import mode with its file; Play previews
// it through the engine and ends by itself; Play, Stop, Play keeps the
// second preview going.
TEST_F(SoundDialogs, PreviewPlaysAndStops) {
  // No device: the engine's silent output keeps time by the clock.
  snd_set_output_opener([](uint32_t, platform::audio::WaveOut::OpenResult* result, std::string* error) {
    *result = platform::audio::WaveOut::OpenResult::failed;
    *error = "No such device";
    return std::unique_ptr<platform::audio::WaveOut>();
  });
  ASSERT_TRUE(snd_init());
  EXPECT_EQ(snd_current_output(), snd_output_kind::null_output);
  WriteTone(Project() / "tone.wav", 22050, 0.5);
  WriteTone(Project() / "long.wav", 11025, 20);
  {
    CSoundDlg dlg(nullptr);
    dlg.movie = &movie_;
    dlg.data.has_file = true;
    dlg.data.file_name = "tone.wav";
    dlg.LoadControls();
    EXPECT_TRUE(Child<QRadioButton>(&dlg, 1039)->isChecked());
    auto* play = Child<QPushButton>(&dlg, 1076);
    play->click();
    EXPECT_TRUE(dlg.preview_playing());
    EXPECT_EQ(play->text(), QStringLiteral("Sto&p"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg.preview_playing(); }, 10000));
    EXPECT_EQ(play->text(), QStringLiteral("&Play"));

    // A long sound, so that no end comes by itself while the test looks.
    dlg.data.file_name = "long.wav";
    dlg.LoadControls();
    play->click();
    play->click();
    EXPECT_FALSE(dlg.preview_playing());
    play->click();
    QTest::qWait(50);
    EXPECT_TRUE(dlg.preview_playing());
    EXPECT_EQ(play->text(), QStringLiteral("Sto&p"));
    // Closing during a preview stops it.
  }
  // The recording's Play with nothing recorded only beeps.
  {
    CSoundDlg dlg(nullptr);
    dlg.movie = &movie_;
    dlg.LoadControls();
    Child<QPushButton>(&dlg, 1068)->click();
    EXPECT_FALSE(dlg.preview_playing());
  }
  snd_shutdown();
  snd_set_output_opener(nullptr);
}

TEST_F(SoundDialogs, FormatDialogShowsAndStoresTheFormat) {
  struct Case {
    recording_format_t in;
    int bits_radio, rate_radio;
    const char* boxes;  // microphone, computer, default
  } cases[] = {
      {{1, 1, 22050, 16}, 1039, 1042, "100"},
      {{0, 2, 8000, 8}, 1038, 1040, "010"},
      {{2, 1, 11025, 16}, 1039, 1041, "001"},
      {{7, 1, 16000, 16}, 1039, 1043, "001"},  // unknown rate and source
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in.sample_rate);
    SoundFormatDlg dlg(nullptr);
    dlg.data = c.in;
    dlg.LoadControls();
    EXPECT_TRUE(Child<QRadioButton>(&dlg, c.bits_radio)->isChecked());
    EXPECT_TRUE(Child<QRadioButton>(&dlg, c.rate_radio)->isChecked());
    std::string boxes;
    for (int id : {1060, 1061, 1149}) boxes += Child<QCheckBox>(&dlg, id)->isChecked() ? '1' : '0';
    EXPECT_EQ(boxes, c.boxes);
    dlg.SaveControls();
    EXPECT_EQ(dlg.data.sample_rate, c.in.sample_rate == 16000 ? 44100 : c.in.sample_rate);
    EXPECT_EQ(dlg.data.bits, c.in.bits);
    EXPECT_EQ(dlg.data.channels, c.in.channels);  // left alone
  }

  SoundFormatDlg dlg(nullptr);
  dlg.data = {1, 1, 22050, 16};
  dlg.LoadControls();
  Child<QCheckBox>(&dlg, 1061)->click();  // Computer clears Microphone
  EXPECT_FALSE(Child<QCheckBox>(&dlg, 1060)->isChecked());
  dlg.SaveControls();
  EXPECT_EQ(dlg.data.source, 0);
  Child<QCheckBox>(&dlg, 1061)->click();  // all clear: leave the mixer alone
  Child<QRadioButton>(&dlg, 1038)->click();
  Child<QRadioButton>(&dlg, 1043)->click();
  dlg.SaveControls();
  EXPECT_EQ(dlg.data.source, 2);
  EXPECT_EQ(dlg.data.bits, 8);
  EXPECT_EQ(dlg.data.sample_rate, 44100);

  // Run modally, OK stores into the program's format; Cancel does not.
  recording_format = {1, 2, 22050, 16};
  QTimer::singleShot(0, [] {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    Child<QRadioButton>(d, 1040)->click();
    Child<QPushButton>(d, 1)->click();
  });
  EXPECT_EQ(SoundFormatDlg(nullptr).DoModal(), platform::IDOK);
  EXPECT_EQ(recording_format.sample_rate, 8000);
  EXPECT_EQ(recording_format.channels, 2);
  QTimer::singleShot(0, [] {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    Child<QRadioButton>(d, 1043)->click();
    Child<QPushButton>(d, 2)->click();
  });
  EXPECT_EQ(SoundFormatDlg(nullptr).DoModal(), platform::IDCANCEL);
  EXPECT_EQ(recording_format.sample_rate, 8000);
}

}  // namespace
