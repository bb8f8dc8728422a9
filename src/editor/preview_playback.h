#pragma once
// The rules of playing a project in the editing view: how far the preview
// has come at a tick of the clock (in 100 ms steps, scaled by the movie's
// play speed), where it stops (the next stop flag, the end of the time
// selection, the movie's end) and when each sound object starts, from how
// far into its file. The view drives it from a timer of the user-interface
// thread; the clock and the sound output are injectable so tests run it
// without waiting and without a sound device. No Qt.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class vistrel;

// Milliseconds of a monotonic clock, cut to 32 bits (differences wrap
// safely).
class PreviewClock {
 public:
  virtual ~PreviewClock() = default;
  virtual uint32_t TickCount() const = 0;
};
// The steady clock of the machine.
PreviewClock& SystemPreviewClock();

// What the preview asks of the sound output; the program's goes to the
// sound engine (through its own lock).
class PreviewSound {
 public:
  virtual ~PreviewSound() = default;
  // Before a preview starts: the output opened afresh.
  virtual void Restart() = 0;
  // Each tick while it plays: mixing ahead.
  virtual void Update() = 0;
  // Plays a WAV file from `offset_seconds` into it, at full volume, heard
  // `delay_seconds` after the output's lead.
  virtual void Play(const std::string& path, float offset_seconds, float delay_seconds) = 0;
  // Every sound silenced, every request dropped.
  virtual void StopAll() = 0;
  // How much later than now a sound started now is heard (seconds).
  virtual double Lead() { return 0; }
};
PreviewSound& EnginePreviewSound();

// The play speed a movie's stored value gives: 1.0 unless it is finite and
// above 0.
double EffectivePlaySpeed(double stored);

// One sound object to start: `delay` ms after the preview's start (0 when
// it already runs then), `offset` ms into its file.
struct SoundPreviewRequest {
  uint32_t delay = 0;
  uint32_t offset = 0;
  std::string path;
};
// The visible sound objects that have not ended at the play-head (ms from
// the movie start), by delay. A file name that is not a plain name of the
// project folder is left out.
std::vector<SoundPreviewRequest> SoundPreviewRequests(const vistrel& movie, uint32_t playhead);

// The earliest stop flag after the play-head, as ms from the movie start.
std::optional<uint32_t> NextStopFlag(const vistrel& movie, uint32_t playhead);

// One run of the preview, from Play to its end.
class PreviewRun {
 public:
  enum class End { kNone, kStopFlag, kSelectionEnd, kMovieEnd };
  struct Setup {
    uint32_t start = 0;     // the play-head, ms from the movie start
    double speed = 1.0;     // the stored play speed (made safe here)
    uint32_t t0 = 0;        // the clock when the picture starts to move (may lie ahead)
    std::optional<uint32_t> stop_at;   // the next stop flag
    std::optional<uint32_t> selection_end;  // the later end of the time selection
    uint32_t movie_length = 0;         // movie end - movie start
    std::vector<SoundPreviewRequest> sounds;
  };
  explicit PreviewRun(Setup setup);

  // The preview's time at clock `now`: start + the scaled elapsed time,
  // rounded down to 100 ms.
  uint32_t TimeAt(uint32_t now) const;
  // Whether the preview ends at time t, and why.
  End EndAt(uint32_t t) const;
  // A sound to hand to the output now.
  struct SoundStart {
    std::string path;
    float offset = 0;  // seconds into the file
    float delay = 0;   // seconds after the output's lead
  };
  // The sounds to hand out at clock `now`, in order, each once: those due
  // within the output's lead (ms) and a little more, with a delay, so that
  // each is heard when the picture reaches its time. One handed out late
  // starts as far into its file as it is late.
  std::vector<SoundStart> TakeDueSounds(uint32_t now, double lead_ms = 0);
  // Sounds not handed out yet.
  bool HasPendingSounds() const { return next_sound_ < setup_.sounds.size(); }
  const Setup& setup() const { return setup_; }

 private:
  // Movie ms since t0 at clock `now` (negative before it), and the same
  // truncated, 0 before t0.
  double Elapsed(uint32_t now) const;
  uint32_t Scaled(uint32_t now) const;
  Setup setup_;
  size_t next_sound_ = 0;
};
