/*
 * Runs one sound recording from choosing the input to writing the file. start fixes the format and
 * device, switches the mixer's input where needed, then opens the recorder; each failure after
 * that switch puts the input back before returning 0. stop puts the input back and closes the
 * recorder, and save then joins what was recorded. The selector values saved by start are the
 * state that ties start to stop.
 */
#include "recorder/audio_capture.h"

#include "app/translation.h"
#include "platform/message_service.h"
#include "recorder/mixer.h"

using namespace platform::audio;

void audio_capture::SelectInput(int source) {
  MixerLineControl selector(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, MixerLineControl::kNoSource,
                            MIXERCONTROL_CONTROLTYPE_MUX);
  // The selector is put back whole at stop: the two items changed here
  // alone cannot bring back a third one that was selected before.
  std::vector<int32_t> before;
  // Leaving here changes nothing in the mixer and saves nothing to put back.
  if (!selector.GetValues(&before)) return;
  int32_t previous = 0;
  if (source == kMicrophone) {
    selector.SelectSource(MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, 1, &previous);
    selector.SelectSource(MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, 0, &previous);
  } else {
    selector.SelectSource(MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, 0, &previous);
    // The && chain stops at the first line that can be selected: wave out, then analog, and
    // undefined only when both fail.
    if (!selector.SelectSource(MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, 1, &previous) &&
        !selector.SelectSource(MIXERLINE_COMPONENTTYPE_SRC_ANALOG, 1, &previous))
      selector.SelectSource(MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED, 1, &previous);
  }
  saved_selector_ = std::move(before);
}

void audio_capture::RestoreInput() {
  if (saved_selector_.empty()) return;
  MixerLineControl selector(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, MixerLineControl::kNoSource,
                            MIXERCONTROL_CONTROLTYPE_MUX);
  selector.SetValues(saved_selector_);
  // Emptied so that a second call, such as stop after a failed start, does not overwrite the
  // user's later mixer choice.
  saved_selector_.clear();
}

int audio_capture::start(int source, uint16_t channels, uint32_t rate, uint16_t bits) {
  source_ = source;
  error_.clear();
  format_.SetFormat(channels, rate, bits);
  device_ = WaveDevice(WAVE_MAPPER);
  // If the monitor device refuses the format, the default device stays chosen and the mixer is
  // switched instead.
  if (source == kComputerSound && WaveDevice(kMonitorDevice).IsInputFormatSupported(format_)) {
    // the sound server records what the computer plays; no selector to set
    device_.set_device(kMonitorDevice);
  } else if (source != kLeaveMixer) {
    SelectInput(source);
  }
  if (!device_.IsInputFormatSupported(format_)) {
    platform::log_line("Format mon support?");
    error_ = FormatTranslated(
        "No sound input device can record %u samples per second, %u bit, %s (no recording device, or none that "
        "takes this format).",
        static_cast<unsigned>(rate), static_cast<unsigned>(bits),
        TranslateText(channels == 1 ? "mono" : "stereo").c_str());
    RestoreInput();
    return 0;
  }
  recorder_.SetFormat(format_.GetFormat());
  recorder_.SetDevice(device_);
  // A failed start closes the recorder only if it was not already open before this call.
  const bool was_open = recorder_.is_open();
  if (!recorder_.Open() || !recorder_.Start(4096)) {
    error_ = recorder_.GetErrorText();
    if (error_.empty()) error_ = TranslateText("The sound input device could not be opened.");
    platform::log_line(error_);
    if (!was_open) recorder_.Close();
    RestoreInput();
    return 0;
  }
  return 1;
}

void audio_capture::stop() {
  // After recording from the monitor device nothing was saved, so this call does nothing.
  if (source_ != kLeaveMixer) RestoreInput();
  if (!recorder_.Close()) platform::log_line(recorder_.GetErrorText());
}

int audio_capture::save(const std::filesystem::path& path) {
  try {
    CWave joined;
    if (!recorder_.GetRecording(joined)) return 0;
    // From here format() returns the joined recording, until the next start sets the format anew.
    format_ = joined;
    return format_.Save(path);
  } catch (const std::exception&) {
    return 0;
  }
}

bool audio_capture::pause() {
  if (recorder_.Pause()) return true;
  platform::log_line(recorder_.GetErrorText());
  return false;
}

bool audio_capture::resume() {
  if (recorder_.Resume()) return true;
  platform::log_line(recorder_.GetErrorText());
  return false;
}
