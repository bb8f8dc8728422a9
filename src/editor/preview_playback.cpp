/*
 * Works out what a preview run does at a given clock value: how far the picture has come, whether
 * it ends and which sounds start. SoundPreviewRequests and NextStopFlag read the movie and give
 * values that fit PreviewRun::Setup, all counted from the movie start or the play-head. PreviewRun
 * then works from its own copy, and the only state that changes afterwards is next_sound_, which
 * TakeDueSounds moves forward.
 */
#include "editor/preview_playback.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>

#include "sound/sound_engine.h"
#include "items/sound_object.h"
#include "movie/vistrel.h"
#include "platform/profile.h"

namespace {

constexpr uint32_t kStepMs = 100;
// Sounds are handed to the output this much (ms) before they must start.
constexpr double kIssueAheadMs = 50;

class SteadyClock final : public PreviewClock {
 public:
  uint32_t TickCount() const override {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // The cut to 32 bits wraps after about 49.7 days, so only differences between two values mean
    // anything.
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
  }
};

class EngineSound final : public PreviewSound {
 public:
  void Restart() override {
    // The engine starts with the first preview and is reopened for each
    // later one.
    if (snd_current_output() == snd_output_kind::off) snd_init(snd_read_settings(platform::app_profile()));
    else snd_restart();
  }
  void Update() override { snd_update(vec3{}, vec3{}, vec3{}, vec3{}); }
  void Play(const std::string& path, float offset_seconds, float delay_seconds) override {
    snd_play_sound(path.c_str(), 1.0f, offset_seconds, delay_seconds, nullptr);
  }
  void StopAll() override { snd_stop_all_sounds(); }
  // The lead passes through in seconds, while TakeDueSounds takes its lead in milliseconds.
  double Lead() override { return snd_output_lead(); }
};

}  // namespace

PreviewClock& SystemPreviewClock() {
  static SteadyClock clock;
  return clock;
}

PreviewSound& EnginePreviewSound() {
  static EngineSound sound;
  return sound;
}

// The result is always above 0, which TakeDueSounds needs because it divides by the speed.
double EffectivePlaySpeed(double stored) { return std::isfinite(stored) && stored > 0 ? stored : 1.0; }

std::vector<SoundPreviewRequest> SoundPreviewRequests(const vistrel& movie, uint32_t playhead) {
  std::vector<SoundPreviewRequest> requests;
  const uint32_t now = movie.start_ms + playhead;
  for (const auto& o : movie.objects.objects()) {
    if (o->type() != OBJ_SOUND || !o->visible || o->end_ms < now) continue;
    const auto* sound = static_cast<const sound_object*>(o.get());
    // Only files beside the project: a name from the file never leads
    // elsewhere.
    if (!is_plain_file_name(sound->wav_name)) continue;
    SoundPreviewRequest r;
    // With the movie starting at 0 and the play-head at 3000, a sound starting at 5000 gets delay
    // 2000, and one that started at 1000 gets offset 2000.
    if (o->start_ms >= now) r.delay = o->start_ms - now;
    else r.offset = now - o->start_ms;
    r.path = (std::filesystem::path(movie.folder) / sound->wav_name).string();
    requests.push_back(std::move(r));
  }
  // TakeDueSounds stops at the first sound that is not due, so it needs this order; equal delays
  // keep their list order.
  std::stable_sort(requests.begin(), requests.end(),
                   [](const SoundPreviewRequest& a, const SoundPreviewRequest& b) { return a.delay < b.delay; });
  return requests;
}

std::optional<uint32_t> NextStopFlag(const vistrel& movie, uint32_t playhead) {
  const int64_t now = int64_t(movie.start_ms) + playhead;
  std::optional<uint32_t> best;
  for (uint32_t flag : movie.stop_flags) {
    // A flag exactly at the play-head is passed over, so a run started on a flag does not stop
    // there at once.
    if (int64_t(flag) <= now) continue;
    const uint32_t at = flag - movie.start_ms;
    if (!best || at < *best) best = at;
  }
  return best;
}

PreviewRun::PreviewRun(Setup setup) : setup_(std::move(setup)) { setup_.speed = EffectivePlaySpeed(setup_.speed); }

// The unsigned difference read as signed survives a clock wrap and goes negative before t0: now
// 1000, t0 1200 and speed 2 give -400.
double PreviewRun::Elapsed(uint32_t now) const { return double(int32_t(now - setup_.t0)) * setup_.speed; }

uint32_t PreviewRun::Scaled(uint32_t now) const {
  const double scaled = std::trunc(Elapsed(now));
  // Clamped before the cast, since converting a double outside the uint32_t range is undefined.
  return scaled <= 0 ? 0 : scaled >= 4294967295.0 ? 4294967295u : uint32_t(scaled);
}

uint32_t PreviewRun::TimeAt(uint32_t now) const {
  // Only the elapsed part is rounded, not the start: start 250 and 370 scaled ms give 550.
  const uint64_t t = uint64_t(setup_.start) + Scaled(now) / kStepMs * kStepMs;
  return t > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(t);
}

PreviewRun::End PreviewRun::EndAt(uint32_t t) const {
  // The stop flag ends the run on reaching it, the other two limits only once passed. A selection
  // end replaces the movie length altogether.
  if (setup_.stop_at && t >= *setup_.stop_at) return End::kStopFlag;
  if (setup_.selection_end) return t > *setup_.selection_end ? End::kSelectionEnd : End::kNone;
  return t > setup_.movie_length ? End::kMovieEnd : End::kNone;
}

std::vector<PreviewRun::SoundStart> PreviewRun::TakeDueSounds(uint32_t now, double lead_ms) {
  std::vector<SoundStart> due;
  const double elapsed = Elapsed(now);
  lead_ms = std::isfinite(lead_ms) ? std::clamp(lead_ms, 0.0, 10000.0) : 0.0;
  while (next_sound_ < setup_.sounds.size()) {
    const SoundPreviewRequest& r = setup_.sounds[next_sound_];
    // Real time until the picture reaches the sound's start.
    const double remaining = (double(r.delay) - elapsed) / setup_.speed;
    // A little before, with the rest as the output's delay, so no tick
    // comes too late for a sound's first moment.
    if (remaining > lead_ms + kIssueAheadMs) break;
    SoundStart start;
    start.path = r.path;
    // With a lead of 100, a sound 130 ms away is handed out with a delay of 0.03 s; one 40 ms away
    // gets no delay and skips 60 ms of its file.
    start.offset = float((double(r.offset) + std::max(0.0, lead_ms - remaining)) / 1000.0);
    start.delay = float(std::max(0.0, remaining - lead_ms) / 1000.0);
    due.push_back(std::move(start));
    ++next_sound_;
  }
  return due;
}
