/*
 * Carries the recorder control's calls over to the capture engine's free functions and to the
 * recording movie they fill. Run keeps its thread in the grab loop until the stop flag is set or
 * the screen is lost. Finish then completes the movie and closes the capture, and it needs the
 * `used_gdi` that Start reported to pick the matching close.
 */
#include "recorder/capture_engine_driver.h"

#include "items/sound_object.h"
#include "movie/vistrel.h"
#include "recorder/capture_engine.h"
#include "recorder/capture_state.h"
#include "recorder/encoding_worker.h"
#include "recorder/hook_binding.h"

void CaptureEngineDriver::Configure(int record_sound, uint32_t capture_interval_ms) {
  capture_state.record_sound = record_sound;
  capture_tuning.capture_interval_ms = capture_interval_ms;
}

void CaptureEngineDriver::SetRecordingNames(const std::string& name, const std::string& folder) {
  capture_movie().set_recording_names(name, folder);
}

int CaptureEngineDriver::Start(int capture_type, platform::WindowHandle input_receiver, const platform::Rect& area,
                               bool* used_gdi) {
  return start_capture_by_type(capture_type, input_receiver, &area, used_gdi);
}

void CaptureEngineDriver::Run(const std::atomic<bool>& stop) {
  run_capture_loop(stop);
  // Mouse reports that still arrive find no record and are dropped.
  clear_hook_input_info();
}

void CaptureEngineDriver::Finish(bool used_gdi) {
  vistrel& m = capture_movie();
  // The recorded sound plays with the frames, from the start to now.
  const std::string sound = m.sound_file_name();
  if (!sound.empty()) {
    // The end has the pauses taken out: a tick count of 9000 with 2000 ms paused gives 7000.
    ObjectPtr object(new sound_object(m.start_ms, recording_clock(m.paused_ms)));
    auto* s = static_cast<sound_object*>(object.get());
    s->locked = 1;
    s->wav_name = sound;
    m.objects.add_object(std::move(object));
  }
  // Has to precede the close, which writes the project and then empties the movie.
  m.track.classify_clicks();
  if (used_gdi) close_shot_gdi();
  else close_shot_dx();
  // A close that could not save leaves the movie filled, so the objects are removed here in that
  // case too.
  m.objects.delete_all();
}

void CaptureEngineDriver::Pause() {
  pause_capture();
  if (auto& audio = capture_movie().audio) audio->pause();
}

void CaptureEngineDriver::Resume(uint32_t /*paused_ms*/) {
  // The engine measures the pause on the same clock itself.
  if (auto& audio = capture_movie().audio) audio->resume();
  // Comes last, so the sound is already running again when the capture thread goes on.
  resume_capture();
}

void CaptureEngineDriver::RecordInput(const InputEvent& event) {
  capture_movie().record_input_event(event.cursor, event.x, event.y, event.kind, event.tick);
}
