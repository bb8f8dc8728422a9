/*
 * Checks MixerLineControl and audio_capture against a scripted mixer. A FakeMixer is set up first,
 * then the code under test finds the wave-in selector through the installed provider, and the test
 * compares the fake's values or selected item. The capture tests add a SoundFixture and follow the
 * selector through start and stop, and the last one checks the name table that gives item names a
 * line type.
 */
#include <gtest/gtest.h>

#include "fake_mixer.h"
#include "recorder/audio_capture.h"
#include "recorder/mixer.h"
#include "sound_fixture.h"

namespace audio = platform::audio;
using Src = FakeMixer::Source;

namespace {
constexpr uint32_t kMic = audio::MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE;
constexpr uint32_t kWave = audio::MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
constexpr uint32_t kAnalog = audio::MIXERLINE_COMPONENTTYPE_SRC_ANALOG;
constexpr uint32_t kUndefined = audio::MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED;
constexpr uint32_t kLine = audio::MIXERLINE_COMPONENTTYPE_SRC_LINE;

// Asks for the selector on the wave-in destination itself, not on one of its source lines. Tests
// with a FakeMixer configure it before calling this.
MixerLineControl input_selector() {
  return MixerLineControl(audio::MIXERLINE_COMPONENTTYPE_DST_WAVEIN, MixerLineControl::kNoSource,
                          audio::MIXERCONTROL_CONTROLTYPE_MUX);
}
}  // namespace

TEST(MixerLineControl, SelectsTheItemNamedLikeTheSourceLine) {
  // items listed in another order than the lines
  FakeMixer mixer({{"Line", kLine}, {"Mic", kMic}, {"Stereo Mix", kWave}}, {"Stereo Mix", "Line", "Mic"});
  // "Line" starts selected. Choosing kMic finds the source line "Mic", then the item of that name
  // at index 2, giving {0, 0, 1}.
  mixer.values = {0, 1, 0};
  MixerLineControl c = input_selector();
  ASSERT_TRUE(c.valid());
  EXPECT_EQ(c.items(), 3u);
  int32_t previous = -1;
  EXPECT_EQ(c.SelectSource(kMic, 1, &previous), 1);
  // The out value is not the index of the item selected before, which would be 1 for "Line"; it is
  // 0 for an item that was not selected.
  EXPECT_EQ(previous, 0);
  EXPECT_EQ(mixer.values, std::vector<int32_t>({0, 0, 1}));
  EXPECT_EQ(c.SelectSource(kWave, 1, &previous), 1);
  EXPECT_EQ(previous, 0);
  EXPECT_EQ(mixer.selected(), "Stereo Mix");
  EXPECT_EQ(c.SelectSource(kMic, 1, &previous), 1);
  EXPECT_EQ(mixer.selected(), "Mic");
  EXPECT_EQ(c.SelectSource(kAnalog, 1, &previous), 0) << "no analog line";
}

TEST(MixerLineControl, AFailedWriteIsReportedAsAFailure) {
  FakeMixer mixer({{"Mic", kMic}, {"Stereo Mix", kWave}});
  // Items default to the source names with the first one selected, so "Mic" has to survive the
  // refused write, and the control stays usable.
  mixer.refuse = {"Stereo Mix"};
  MixerLineControl c = input_selector();
  int32_t previous = -1;
  EXPECT_EQ(c.SelectSource(kWave, 1, &previous), 0);
  EXPECT_EQ(mixer.selected(), "Mic");
  EXPECT_TRUE(c.valid());
}

TEST(MixerLineControl, UsesTheFirstWaveInDestinationWithTwoLines) {
  FakeMixer mixer({{"Mic", kMic}, {"Stereo Mix", kWave}});
  // Destination 1 is now a wave-in with a single connection and no selector. The search has to
  // pass it and reach destination 2, the only line that answers the MUX request.
  mixer.wave_in_first_has_one_line = true;
  MixerLineControl c = input_selector();
  ASSERT_TRUE(c.valid());
  int32_t previous = 0;
  EXPECT_EQ(c.SelectSource(kWave, 1, &previous), 1);
  EXPECT_EQ(mixer.selected(), "Stereo Mix");
}

TEST(MixerLineControl, NothingToDoWithoutAUsableSelector) {
  {
    // Each block ends the life of its fake, so the next one starts with the earlier provider back
    // in place.
    FakeMixer none({{"Mic", kMic}});
    none.devices = 0;
    MixerLineControl c = input_selector();
    EXPECT_FALSE(c.valid());
    int32_t previous = 5;
    EXPECT_EQ(c.SelectSource(kMic, 1, &previous), 0);
    // A failed selection leaves the caller's value untouched.
    EXPECT_EQ(previous, 5);
  }
  {
    FakeMixer huge({{"Mic", kMic}, {"Stereo Mix", kWave}});
    huge.items_reported = 1025;
    MixerLineControl c = input_selector();
    // Validity is checked only after the selection attempt here and in the next block, so these
    // cases do not say what valid() returns before it.
    int32_t previous = 0;
    EXPECT_EQ(c.SelectSource(kMic, 1, &previous), 0);
    EXPECT_FALSE(c.valid());
  }
  {
    FakeMixer wide({{"Mic", kMic}, {"Stereo Mix", kWave}});
    // Set after construction, so values still holds two entries, while the line reports 1025
    // channels.
    wide.channels = 1025;
    MixerLineControl c = input_selector();
    int32_t previous = 0;
    EXPECT_EQ(c.SelectSource(kMic, 1, &previous), 0);
    EXPECT_FALSE(c.valid());
  }
  {
    // the controls of ALSA's "default" when it names no card
    SoundFixture sound;
    MixerLineControl c = input_selector();
    EXPECT_FALSE(c.valid());
  }
}

// Two channels: the first channel's items are written, the second's go
// back as they were read.
TEST(MixerLineControl, WritesTheFirstChannelOnly) {
  FakeMixer mixer({{"Mic", kMic}, {"Line", kLine}});
  mixer.channels = 2;
  mixer.values = {1, 0, 1, 0};
  MixerLineControl c = input_selector();
  int32_t previous = 0;
  // Values run channel by channel: {1, 0} for the first becomes {0, 1}, and {1, 0} for the second
  // stays.
  ASSERT_EQ(c.SelectSource(kLine, 1, &previous), 1);
  EXPECT_EQ(mixer.values, std::vector<int32_t>({0, 1, 1, 0}));
}

// audio_capture picks the input by the recording source and puts the
// selector back at stop.
TEST(AudioCaptureInput, ChoosesTheInputAndRestoresItAtStop) {
  struct Case {
    const char* what;
    std::vector<Src> sources;
    std::set<std::string> refuse;
    int source;
    std::string recording_from;
  } cases[] = {
      {"microphone", {{"Line", kLine}, {"Mic", kMic}, {"Stereo Mix", kWave}}, {}, 1, "Mic"},
      {"computer sound", {{"Line", kLine}, {"Mic", kMic}, {"Stereo Mix", kWave}}, {}, 0, "Stereo Mix"},
      {"computer sound, no wave-out item", {{"Line", kLine}, {"Mic", kMic}, {"Analog Mix", kAnalog}}, {}, 0,
       "Analog Mix"},
      {"computer sound, no wave-out or analog item", {{"Line", kLine}, {"Mic", kMic}, {"Digital?", kUndefined}}, {},
       0, "Digital?"},
      {"computer sound, wave-out item refused", {{"Line", kLine}, {"Stereo Mix", kWave}, {"Analog", kAnalog}},
       {"Stereo Mix"}, 0, "Analog"},
      {"leave the mixer", {{"Line", kLine}, {"Mic", kMic}, {"Stereo Mix", kWave}}, {}, 2, "Line"},
  };
  // Source 1 takes the microphone, 2 leaves the selector alone, and 0 tries wave-out, then analog,
  // then undefined lines. A refused write also moves on: with "Stereo Mix" refused, "Analog" is
  // chosen.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SoundFixture sound;
    FakeMixer mixer(c.sources);
    mixer.refuse = c.refuse;
    // Guards the restore check below: each case lists "Line" first, so the fake starts on it and
    // no expected change can pass by accident.
    ASSERT_EQ(mixer.selected(), "Line");
    audio_capture capture;
    ASSERT_EQ(capture.start(c.source, 1, 22050, 16), 1);
    EXPECT_EQ(mixer.selected(), c.recording_from);
    capture.stop();
    EXPECT_EQ(mixer.selected(), "Line") << "not restored";
  }
}

TEST(AudioCaptureInput, ItemNamesOfAlsaCardsTellTheLineKind) {
  struct Case {
    const char* name;
    uint32_t type;
  } cases[] = {{"Mic", kMic},
               {"Front Mic", kMic},
               {"Internal Mic", kMic},
               {"Stereo Mix", kWave},
               {"Mix", kWave},
               {"What U Hear", kWave},
               {"Line", kLine},
               {"Line In", kLine},
               {"CD", audio::MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC},
               {"Aux", audio::MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY},
               {"IEC958 In", audio::MIXERLINE_COMPONENTTYPE_SRC_DIGITAL},
               {"Video", kAnalog},
               {"Dock", kUndefined}};
  // "Dock" matches no known kind and comes out as undefined, the type that computer sound falls
  // back to last.
  for (const Case& c : cases) EXPECT_EQ(audio::mixer_source_type_for_name(c.name), c.type) << c.name;
}
