/*
 * Mixes sounds into a ring of 16-bit stereo frames and feeds it to a wave output in blocks.
 * Starting a sound queues a request ordered by begin time; snd_update then paints ahead of the
 * blocks already sent, turns due requests into channels, sums the channels and submits whole
 * blocks. Sound time is counted in output frames and runs on when the output is exchanged. The
 * state is global under a recursive mutex, because callbacks run during the mix and may call back
 * in. Opening and closing the output has a second mutex, taken first. Mixing happens only inside
 * snd_update, so it has to be called regularly.
 */
#include "sound/sound_engine.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <system_error>

#include "app/message_log.h"
#include "app/search_path.h"
#include "platform/message_service.h"
#include "platform/profile.h"

using platform::audio::WaveOut;

namespace {

constexpr int kMaxSfx = 512;
constexpr int kMaxRequests = 128;
constexpr int kMaxChannels = 32;
// Has to stay a power of two, as transfer() wraps with a mask, and a multiple of kBlockFrames, as
// submit() wraps by whole blocks.
constexpr int kRingFrames = 16384;      // the ring: 32768 16-bit samples, left and right
constexpr int kBlockFrames = 256;       // one submitted block: 1024 bytes
constexpr int kRingBlocks = kRingFrames / kBlockFrames;
// 16 blocks are 4096 frames, about 93 ms at 44100. However large the mix-ahead setting is, no more
// than this is queued at the output, so updates must come more often than that.
constexpr int kMaxOutstanding = 16;     // blocks handed to the device and not yet played
// Painting ends on a multiple of this, which is two blocks, so that an update leaves no block half
// painted. The rounding uses a mask and needs a power of two.
constexpr int kSubmissionChunk = 512;
// The length of one mixing pass; a longer stretch is painted in several passes.
constexpr int kPaintFrames = 2048;
// A converted sound larger than this is refused rather than allocated.
constexpr uint64_t kMaxCacheBytes = uint64_t(1) << 30;

}  // namespace

// Requests are slots of a fixed array and are linked into either the free or the pending list. A
// pointer to one is good only until it is issued or cleared, after which the slot serves another
// sound.
struct snd_play_request_t {
  snd_play_request_t* prev = nullptr;
  snd_play_request_t* next = nullptr;
  sfx_t* sfx = nullptr;
  float volume = 0;  // 0..255
  float attenuation = 0;
  int entity = 0;
  int entchannel = 0;
  int fixed_origin = 0;
  vec3 origin;
  int64_t begin = 0;  // frames of painted time
  snd_end_callback_t callback;
  // Where this request starts in the sound (all channels counted), or -1 for
  // the sound's own start position.
  int start_position = -1;
};

namespace {

// A channel with a null sfx is free. Clearing sets end to 0, so pick_channel sees a free channel
// as having no time left and prefers it to a playing one.
struct snd_channel_t {
  sfx_t* sfx = nullptr;
  int left = 0, right = 0;  // 0..255
  int64_t end = 0;          // painted time at which it stops
  int position = 0;         // sample index into the cache, all channels counted
  int entity = 0, entchannel = 0;
  vec3 origin;
  // The share of the volume lost per unit of distance beyond 80. At 0 the sound neither fades with
  // distance nor pans.
  float dist_mult = 0;
  int master_volume = 0;
  int fixed_origin = 0;
  snd_end_callback_t callback;
};

struct snd_output_t {
  int channels = 0;
  int samples = 0;  // 16-bit samples in the ring, all channels
  int submission_chunk = 0;
  int sample_pos = 0;
  int sample_bits = 0;
  int speed = 0;
  int16_t* buffer = nullptr;
};

// Sums carry 8 fraction bits. One 16-bit channel at full volume adds at most about 32768 * 255, so
// even 32 of them stay within 32 bits.
struct PaintFrame {
  int32_t left, right;
};

// Everything the engine keeps; reached only through an EngineLock.
struct EngineState {
  bool started = false;
  bool painting = false;
  snd_settings_t settings;
  float volume = 1.0f;  // "s_volume" as a factor
  int registration = 1;

  // A fixed array, so that sfx_t pointers held by callers, requests and channels do not move. An
  // entry with an empty name is free.
  std::array<sfx_t, kMaxSfx> known;
  int num_sfx = 0;

  std::array<snd_play_request_t, kMaxRequests> requests;
  snd_play_request_t free_requests;     // sentinels of two circular lists
  snd_play_request_t pending_requests;  // ordered by begin time
  int64_t begin_offset = 0;

  std::array<snd_channel_t, kMaxChannels> channels;

  snd_output_t output;
  std::vector<int16_t> ring;  // kRingFrames frames
  std::unique_ptr<WaveOut> device;
  bool device_is_null = true;
  // Sound time in frames is (block_base + sent) * kBlockFrames: blocks sent
  // to outputs before the present one, and to it.
  int64_t block_base = 0, sent = 0, completed = 0;
  uint64_t missed = 0;  // the output's frames_missed() last logged
  int64_t painted = 0;
  int64_t mix_time = 0;  // while painting: where the channel being mixed stands

  vec3 listener_origin, listener_forward, listener_right, listener_up;
  // Indexed by volume / 8 and then by the raw sample byte. It has the engine volume worked in and
  // must be rebuilt when that changes.
  std::array<std::array<int, 256>, 32> volume_table{};
  std::array<PaintFrame, kPaintFrames> paint_buffer{};
};

// Recursive because public functions call one another and callbacks call them from inside the mix,
// on the same thread.
std::recursive_mutex g_engine_mutex;
EngineState g_engine;
// How many engine locks this thread holds. Init, shutdown and restart refuse to run when it is not
// 0: waiting for the device lock from a callback, while another thread holds that lock and wants
// the engine, would block both for good.
thread_local int t_engine_depth = 0;

// Holds the engine lock; the only way to the engine's state.
class EngineLock {
 public:
  EngineLock() : lock_(g_engine_mutex) { ++t_engine_depth; }
  ~EngineLock() { --t_engine_depth; }
  EngineLock(const EngineLock&) = delete;
  EngineLock& operator=(const EngineLock&) = delete;
  EngineState* operator->() const { return &g_engine; }
  EngineState& operator*() const { return g_engine; }

 private:
  std::unique_lock<std::recursive_mutex> lock_;
};

// Opening, restarting and closing the device: serialised by their own lock,
// taken before the engine lock and never inside it, so that the question
// about a busy device waits for the user without holding up the engine.
struct DeviceMemo {
  // When tried is true and last_ok is false, open_output does not ask for the device again.
  bool tried = false;
  bool last_ok = false;
  snd_output_opener_t opener;
};
std::mutex g_device_mutex;
DeviceMemo g_device_memo;

// ----- request lists

void list_unlink(snd_play_request_t* r) {
  // The sentinel makes each list a ring, so the first and last entries need no special case. The
  // request must be in a list, or its neighbours are null.
  r->prev->next = r->next;
  r->next->prev = r->prev;
  r->prev = r->next = nullptr;
}

void list_insert_before(snd_play_request_t* where, snd_play_request_t* r) {
  r->next = where;
  r->prev = where->prev;
  r->prev->next = r;
  where->prev = r;
}

void free_request(EngineState& s, snd_play_request_t* r) {
  list_unlink(r);
  // Drops the callback now and not at the next use, which releases whatever it captured.
  r->sfx = nullptr;
  r->callback = nullptr;
  list_insert_before(s.free_requests.next, r);
}

void clear_requests(EngineState& s) {
  // The lists are linked afresh instead of being emptied one by one, so this also works the first
  // time, when the sentinels still hold null. Callbacks of pending requests are dropped without
  // being called.
  s.free_requests.prev = s.free_requests.next = &s.free_requests;
  s.pending_requests.prev = s.pending_requests.next = &s.pending_requests;
  for (auto& r : s.requests) {
    r.sfx = nullptr;
    r.callback = nullptr;
    list_insert_before(&s.free_requests, &r);
  }
}

// ----- output

int64_t sound_time(const EngineState& s) { return (s.block_base + s.sent) * kBlockFrames; }

void log_shutting_down(EngineState& s) {
  LogMessage("--- Shutting down sound system\n");
  if (s.device && !s.device_is_null) {
    LogMessage("--- resetting waveOut\n");
    LogMessage("--- closing waveOut\n");
  }
}

// Takes the output away (the caller closes it, outside the engine lock when
// it can); sound time goes on from the blocks sent to it.
std::unique_ptr<WaveOut> take_device(EngineState& s) {
  if (s.device) log_shutting_down(s);
  // Moves the sent blocks into the base before sent is zeroed, so their sum, the sound time, does
  // not change: base 10 and sent 5 become 15 and 0.
  s.block_base += s.sent;
  s.sent = s.completed = 0;
  s.output = {};
  s.device_is_null = true;
  return std::move(s.device);
}

void install_device(EngineState& s, std::unique_ptr<WaveOut> device) {
  s.block_base += s.sent;
  s.sent = s.completed = 0;
  s.device_is_null = !device->is_device();
  s.output.channels = 2;
  s.output.samples = kRingFrames * 2;
  s.output.submission_chunk = kSubmissionChunk;
  s.output.sample_pos = 0;
  s.output.sample_bits = 16;
  s.output.speed = static_cast<int>(device->rate());
  // The ring must have its full size before this, as a later reallocation would leave the pointer
  // dangling.
  s.output.buffer = s.ring.data();
  // Starts from the output's present count, so that only time missed from now on is logged.
  s.missed = device->frames_missed();
  s.device = std::move(device);
}

// Reaps played blocks and hands the device the painted ones.
void submit(EngineState& s) {
  if (!s.device) return;
  if (s.completed == s.sent) {
    LogMessage("Sound overrun\n");
  } else {
    // A block is counted as played only when all its frames are: after 600 frames two blocks (512)
    // are done, and the third waits for 768.
    const uint64_t played = s.device->frames_played();
    while (s.completed < s.sent && played >= uint64_t(s.completed + 1) * kBlockFrames) ++s.completed;
    if (s.completed == s.sent) LogMessage("Sound overrun\n");
  }
  // The division rounds down, so a partly painted block is held back: with 1000 frames painted,
  // three blocks may go out and the last 232 frames wait.
  while (s.sent - s.completed < kMaxOutstanding && s.block_base + s.sent < s.painted / kBlockFrames) {
    // Finds the same place transfer() wrote to. Block 70 is ring block 6, frame 1536, and frame
    // time 70 * 256 = 17920 masked by 16383 is also 1536.
    const int64_t block = (s.block_base + s.sent) % kRingBlocks;
    if (!s.device->write(s.ring.data() + block * kBlockFrames * 2, kBlockFrames)) {
      LogMessage("Failed to write block to device\n");
      // The device is gone; sounds go on ending on time without it until
      // the next restart opens it again.
      std::unique_ptr<WaveOut> dead = take_device(s);
      // Read before the output is destroyed. The silent one takes the same rate, so converted
      // samples and the times already set stay right. The block that failed was not counted as
      // sent, so the new output begins with it.
      const uint32_t rate = dead->rate();
      dead.reset();
      install_device(s, platform::audio::open_null_wave_out(rate));
      return;
    }
    ++s.sent;
  }
  // What the output played lacks the time it had nothing to play (the
  // mixing came late): said, as the sounds after it come that much early in
  // the played stream.
  if (const uint64_t missed = s.device->frames_missed(); missed > s.missed) {
    LogMessage("Sound output ran dry for %lld ms\n",
               static_cast<long long>((missed - s.missed) * 1000 / std::max<uint32_t>(1, s.device->rate())));
    s.missed = missed;
  }
}

// ----- volume and spatialisation

void build_volume_table(EngineState& s) {
  for (int r = 0; r < 32; ++r) {
    // Row r stands for volume 8 * r with 8 fraction bits, the scale paint_16bit uses too. At full
    // volume row 31 has scale 63488, and byte 127 gives 8062976, which transfer() brings down to
    // 31496.
    const int scale = static_cast<int>(r * 2048 * s.volume);
    for (int b = 0; b < 256; ++b) s.volume_table[r][b] = scale * static_cast<int8_t>(static_cast<uint8_t>(b));
  }
}

vec3 minus(const vec3& a, const vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

void spatialize(EngineState& s, snd_channel_t& ch) {
  // Entity -1 is not placed in space: both sides get the full master volume.
  if (ch.entity == -1) {
    ch.left = ch.right = ch.master_volume;
    return;
  }
  // Without a fixed origin the callback is asked where the sound is now. Its first argument is 0
  // for this question and 1 when the sound has ended, so one callback serves both.
  if (!ch.fixed_origin && ch.callback) {
    // the callback may change the engine; it is called on a copy
    const snd_end_callback_t ask = ch.callback;
    ask(0, ch.entity, &ch.origin);
    // The callback may have stopped the sounds and so cleared this very channel.
    if (!ch.sfx) return;
  }
  vec3 v = minus(ch.origin, s.listener_origin);
  const float distance = vec3_normalize(v);
  // Up to 80 units nothing is lost. With attenuation 1 the multiplier is 0.0005, so at distance
  // 1080 the factor is 0.5; a sound of master volume 255 lying neither left nor right then gets
  // 255 * 0.5 * 0.5, cut to 63 on each side.
  const float factor = std::max(distance - 80.0f, 0.0f) * ch.dist_mult;
  const float dot = vec3_dot(s.listener_right, v);
  float right_scale = 1, left_scale = 1;
  if (s.output.channels != 1 && ch.dist_mult != 0) {
    right_scale = (1.0f + dot) / 2.0f;
    left_scale = (1.0f - dot) / 2.0f;
  }
  // origins from a callback may be anything: no volume below 0 or above 255
  auto side = [](float v) { return v > 0 ? static_cast<int>(std::min(v, 255.0f)) : 0; };
  // A NaN fails the test for above 0 in side() and becomes silence, so it is not converted to an
  // integer.
  ch.right = side(ch.master_volume * (1.0f - factor) * right_scale);
  ch.left = side(ch.master_volume * (1.0f - factor) * left_scale);
}

// ----- channels

void clear_channel(snd_channel_t& ch) { ch = snd_channel_t{}; }

// Channels that play the entry stop (their callbacks are forgotten).
void clear_channels_of(EngineState& s, const sfx_t* sfx) {
  // Needed before samples are replaced or dropped, as a channel's position and end belong to the
  // old ones.
  for (auto& ch : s.channels)
    if (ch.sfx == sfx) clear_channel(ch);
}

snd_channel_t* pick_channel(EngineState& s, int entity, int entchannel) {
  if (entchannel < 0) LogMessage("snd_pick_channel: entchannel < 0\n");
  int chosen = -1;
  int64_t life_left = INT64_MAX;
  for (int i = 0; i < kMaxChannels; ++i) {
    const snd_channel_t& ch = s.channels[i];
    // Channel 0 stands for no particular one, so sounds started with it, such as those of
    // snd_play_sound, overlap and do not replace each other.
    if (entchannel != 0 && ch.entity == entity && ch.entchannel == entchannel) {
      chosen = i;  // a sound of the same entity and channel is replaced at once
      break;
    }
    // A playing sound of entity -1 is not pushed out by other entities.
    if (ch.entity == -1 && entity != -1 && ch.sfx) continue;
    // Free and finished channels have nothing left and win first. If all are busy, the sound
    // nearest its end is cut off.
    if (ch.end - s.painted < life_left) {
      life_left = ch.end - s.painted;
      chosen = i;
    }
  }
  // Reached when sounds of entity -1 hold all the channels; the new sound is then dropped.
  if (chosen < 0) return nullptr;
  // The sound that is cut off loses its callback without a call.
  clear_channel(s.channels[chosen]);
  return &s.channels[chosen];
}

void issue_request(EngineState& s, snd_play_request_t* r) {
  if (s.settings.show) LogMessage("Issue %i\n", static_cast<int>(r->begin));
  // The samples were there when the request was made but may be gone by now, for instance after a
  // reload that failed. The request then goes back without a call to its callback.
  const snd_sample_cache_t* sc = r->sfx ? r->sfx->samples.get() : nullptr;
  snd_channel_t* ch = sc ? pick_channel(s, r->entity, r->entchannel) : nullptr;
  if (!ch) {
    free_request(s, r);
    return;
  }
  // Attenuation 3 falls off at twice the usual step: 1 gives 0.0005 and 2 gives 0.001, but 3 gives
  // 0.003.
  ch->dist_mult = r->attenuation == 3.0f ? r->attenuation * 0.001f : r->attenuation * 0.0005f;
  ch->master_volume = static_cast<int>(r->volume);
  ch->entity = r->entity;
  ch->entchannel = r->entchannel;
  ch->sfx = r->sfx;
  // Has to be moved out before free_request, which empties the request's callback.
  ch->callback = std::move(r->callback);
  ch->origin = r->origin;
  ch->fixed_origin = r->fixed_origin;
  // A start inside the sound counts from a whole frame, and so does the end.
  int position = r->start_position >= 0 ? r->start_position : std::max(sc->start_position, 0);
  position = std::min(position, sc->length);
  // Cuts to a frame boundary, or left and right would change places: position 101 of a stereo
  // sound becomes 100.
  position -= position % sc->channels;
  ch->position = position;
  // Samples are already at the output rate, so the frames left are the playing time. A stereo
  // sound of 88200 samples begun at 44100 lasts 22050 frames.
  ch->end = s.painted + (sc->length - position) / sc->channels;
  free_request(s, r);
  // Comes last, as it reads the fields set above and may run the callback; by then the request is
  // back in the free list and the channel is complete.
  spatialize(s, *ch);
}

// ----- painting

void paint_8bit(EngineState& s, snd_channel_t& ch, const snd_sample_cache_t& sc, int count, int offset) {
  // Maps 0..255 to the 32 rows: volume 100 uses row 12, and anything below 8 uses row 0, which is
  // silent.
  const auto& lrow = s.volume_table[std::min(ch.left, 255) >> 3];
  const auto& rrow = s.volume_table[std::min(ch.right, 255) >> 3];
  // Keeps the read inside the cache even when the channel's time runs longer than its samples; the
  // rest of the stretch stays silent.
  const int frames = std::min(count, (sc.length - ch.position) / sc.channels);
  const int8_t* in = sc.samples8.data() + ch.position;
  PaintFrame* out = s.paint_buffer.data() + offset;
  if (sc.channels == 1) {
    for (int i = 0; i < frames; ++i) {
      const uint8_t b = static_cast<uint8_t>(in[i]);
      out[i].left += lrow[b];
      out[i].right += rrow[b];
    }
  } else {
    for (int i = 0; i < frames; ++i) {
      out[i].left += lrow[static_cast<uint8_t>(in[2 * i])];
      out[i].right += rrow[static_cast<uint8_t>(in[2 * i + 1])];
    }
  }
  // Positions count single samples, so a stereo frame moves it by two.
  ch.position += frames * sc.channels;
}

void paint_16bit(EngineState& s, snd_channel_t& ch, const snd_sample_cache_t& sc, int count, int offset) {
  // The engine volume as 0..256, with 256 for full. The products are worked in 64 bits and shifted
  // once here: sample 1000 at side volume 255 and full engine volume adds 255000, which transfer()
  // turns into 996.
  const int64_t m = static_cast<int>(s.volume * 256);
  const int64_t left = ch.left, right = ch.right;
  const int frames = std::min(count, (sc.length - ch.position) / sc.channels);
  const int16_t* in = sc.samples16.data() + ch.position;
  PaintFrame* out = s.paint_buffer.data() + offset;
  if (sc.channels == 1) {
    for (int i = 0; i < frames; ++i) {
      out[i].left += static_cast<int32_t>((in[i] * left * m) >> 8);
      out[i].right += static_cast<int32_t>((in[i] * right * m) >> 8);
    }
  } else {
    for (int i = 0; i < frames; ++i) {
      out[i].left += static_cast<int32_t>((in[2 * i] * left * m) >> 8);
      out[i].right += static_cast<int32_t>((in[2 * i + 1] * right * m) >> 8);
    }
  }
  ch.position += frames * sc.channels;
}

void transfer(EngineState& s, int count) {
  // The test tone replaces the mix. Its phase comes from the painted time, so it runs on smoothly
  // from one pass to the next.
  if (s.settings.test_sound) {
    for (int i = 0; i < count; ++i) {
      const int v = static_cast<int>(std::sin(static_cast<double>(s.painted + i) * 0.1) * 20000 * 256);
      s.paint_buffer[i] = {v, v};
    }
  }
  for (int i = 0; i < count; ++i) {
    // Masking the frame time wraps it round the ring: frame 16384 lands on frame 0 again.
    const size_t at = static_cast<size_t>((s.painted + i) & (kRingFrames - 1)) * 2;
    // Clamping after the shift makes a loud mix clip at the limits; a bare cast would wrap it to
    // the opposite sign.
    s.ring[at] = static_cast<int16_t>(std::clamp(s.paint_buffer[i].left >> 8, -32768, 32767));
    s.ring[at + 1] = static_cast<int16_t>(std::clamp(s.paint_buffer[i].right >> 8, -32768, 32767));
  }
}

void finish_channel(snd_channel_t& ch) {
  // Everything the callback needs is taken out and the channel cleared before the call. The
  // callback may start or stop sounds, and clearing afterwards could wipe what it did.
  snd_end_callback_t done = std::move(ch.callback);
  const int entity = ch.entity;
  vec3 origin = ch.origin;
  clear_channel(ch);
  if (done) done(1, entity, &origin);
}

void paint_channels(EngineState& s, int64_t end_time) {
  while (s.painted < end_time) {
    // A pass ends at the nearest of three points: the target time, the size of the paint buffer
    // and the begin of the next request. With 4000 painted and a request at 5000 it covers 4000 to
    // 5000, and the next pass issues that request exactly on time.
    int64_t end = std::min(end_time, s.painted + kPaintFrames);
    for (;;) {
      snd_play_request_t* r = s.pending_requests.next;
      // Back at the sentinel: nothing is pending.
      if (r == &s.pending_requests) break;
      if (r->begin <= s.painted) {
        issue_request(s, r);
        continue;
      }
      // The list is ordered by begin, so the first request that is not yet due is the earliest of
      // the rest.
      end = std::min(end, r->begin);
      break;
    }
    const int count = static_cast<int>(end - s.painted);
    std::fill_n(s.paint_buffer.begin(), count, PaintFrame{0, 0});
    for (auto& ch : s.channels) {
      int64_t now = s.painted;
      // A channel silent on both sides neither advances nor ends here. The next snd_update places
      // it again and clears it if it is still silent.
      while (now < end && ch.sfx && (ch.left || ch.right)) {
        const snd_sample_cache_t* sc = ch.sfx->samples.get();
        if (!sc) {
          clear_channel(ch);
          break;
        }
        // Is 0 for a sound started at its very end; such a channel mixes nothing and finishes at
        // once.
        const int64_t n = std::min(end, ch.end) - now;
        if (n > 0) {
          if (sc->width == 1)
            paint_8bit(s, ch, *sc, static_cast<int>(n), static_cast<int>(now - s.painted));
          else
            paint_16bit(s, ch, *sc, static_cast<int>(n), static_cast<int>(now - s.painted));
          now += n;
        }
        if (now >= ch.end) {
          // Set before the callback, so that snd_mix_time tells it the exact frame where this
          // sound ended and not the start of the pass. A sound it starts becomes a request, picked
          // up by a later pass.
          s.mix_time = now;
          finish_channel(ch);
        }
      }
    }
    transfer(s, count);
    // Moves on only after transfer(), which finds its place in the ring from the old value.
    s.painted = end;
  }
}

// ----- loading

bool file_stamp(const std::string& path, uint64_t* size, int64_t* time) {
  // The error_code forms report failure without throwing. Size and time mean something only when
  // true is returned.
  std::error_code ec;
  const std::filesystem::path p(path);
  if (!std::filesystem::is_regular_file(p, ec)) return false;
  *size = std::filesystem::file_size(p, ec);
  if (ec) return false;
  *time = std::filesystem::last_write_time(p, ec).time_since_epoch().count();
  return !ec;
}

bool file_changed(const sfx_t& sfx) {
  // A sound that had no plain file at its path when loaded has no stamp to compare, so it keeps
  // its samples.
  if (!sfx.on_disk) return false;
  uint64_t size = 0;
  int64_t time = 0;
  const std::string& path = sfx.true_name.empty() ? sfx.name : sfx.true_name;
  // a file that went away keeps the samples it had
  if (!file_stamp(path, &size, &time)) return false;
  // Any difference counts, so an older file copied over the sound is noticed as well.
  return size != sfx.file_size || time != sfx.file_time;
}

// Converts the file's frames to the output rate and width, a whole frame at
// a time, so the channels of a stereo sound stay where they are.
std::unique_ptr<snd_sample_cache_t> convert(EngineState& s, const std::string& path, const snd_wav_info_t& info,
                                            const std::vector<int16_t>& frames_in, uint64_t frame_count) {
  const uint64_t out_rate = static_cast<uint64_t>(s.output.speed);
  const uint64_t channels = static_cast<uint64_t>(info.channels);
  const uint64_t in_rate = static_cast<uint64_t>(info.rate);
  // The input rate must be above 0, which load_samples checks. 22050 frames at 22050 become 44100
  // frames at an output rate of 44100.
  const uint64_t frames_out = frame_count * out_rate / in_rate;
  const int width = s.settings.load_as_8bit ? 1 : info.width;
  // The first limit keeps the sample count within the int that length and positions use; the
  // second bounds the memory in bytes.
  if (frames_out * channels > INT_MAX || frames_out * channels * width > kMaxCacheBytes) {
    LogMessage("Sound %s is too long to play\n", path.c_str());
    return nullptr;
  }
  auto sc = std::make_unique<snd_sample_cache_t>();
  sc->length = static_cast<int>(frames_out * channels);
  sc->rate = static_cast<int>(out_rate);
  sc->width = width;
  sc->stereo = 0;
  sc->channels = info.channels;
  if (info.loop_start >= 0) {
    // The loop start counts samples of all channels, so it is scaled as a frame. Sample 2000 of a
    // stereo sound is frame 1000; going from 22050 to 44100 it becomes frame 2000, sample 4000.
    const uint64_t frame = static_cast<uint64_t>(info.loop_start) / channels * out_rate / in_rate;
    sc->start_position = static_cast<int>(std::min<uint64_t>(frame * channels, static_cast<uint64_t>(sc->length)));
  }
  if (width == 1)
    sc->samples8.resize(static_cast<size_t>(sc->length));
  else
    sc->samples16.resize(static_cast<size_t>(sc->length));
  for (uint64_t i = 0; i < frames_out; ++i) {
    // Takes the input frame at or before the wanted time, without interpolation: at double rate,
    // output frames 0 and 1 both read input frame 0.
    const uint64_t from = std::min(i * in_rate / out_rate, frame_count - 1);
    for (uint64_t c = 0; c < channels; ++c) {
      // Decoded samples are 16 bits wide whatever the file had, so the 8-bit cache keeps their
      // upper byte.
      const int16_t v = frames_in[from * channels + c];
      if (width == 1)
        sc->samples8[i * channels + c] = static_cast<int8_t>(v >> 8);
      else
        sc->samples16[i * channels + c] = v;
    }
  }
  // Looks at about 120 points per second, not every sample: 367 apart for mono at 44100. The
  // extremes are therefore approximate, and a sound no longer than one step leaves the minimum
  // above the maximum.
  const int step = std::max(1, static_cast<int>(sc->channels * sc->rate * (1.0 / 120)));
  int lo = width == 1 ? 127 : 32767, hi = width == 1 ? -128 : -32768;
  for (int i = step; i < sc->length; i += step) {
    lo = std::min(lo, sc->sample(i));
    hi = std::max(hi, sc->sample(i));
  }
  sc->min_sample = static_cast<int16_t>(lo);
  sc->max_sample = static_cast<int16_t>(hi);
  return sc;
}

snd_sample_cache_t* load_samples(EngineState& s, sfx_t* sfx) {
  const std::string& path = sfx->true_name.empty() ? sfx->name : sfx->true_name;
  uint64_t size = 0;
  int64_t time = 0;
  // Stamped before the file is read. If it is written in between, the stored stamp is the old one
  // and the next check loads it again.
  const bool on_disk = file_stamp(path, &size, &time);
  std::unique_ptr<LoadedFile> file = OpenSearchPathFile(path.c_str());
  if (!file) {
    LogMessage("Couldn't load %s\n", path.c_str());
    return nullptr;
  }
  const snd_wav_info_t info = snd_get_wav_info(path, file->data.data(), file->data.size());
  if (info.rate <= 0 || info.channels <= 0) {
    LogMessage("Sound %s has no sample rate or no channels\n", path.c_str());
    pk_close_file(std::move(file));
    return nullptr;
  }
  if (info.channels > 2) {
    LogMessage("Sound %s has %d channels; only mono and stereo sounds are played\n", path.c_str(), info.channels);
    pk_close_file(std::move(file));
    return nullptr;
  }
  if (info.width != 1 && info.width != 2) {
    LogMessage("Sound %s has %d-bit samples; only 8 and 16 bits are played\n", path.c_str(), info.width * 8);
    pk_close_file(std::move(file));
    return nullptr;
  }
  std::unique_ptr<snd_sample_cache_t> sc;
  try {
    // The samples are those the parser found, decoded by the one WAV reader.
    std::vector<int16_t> frames;
    // A decoding failure counts only if there was at least one whole frame; otherwise the sound
    // loads with length 0.
    if (info.samples > 0 && !snd_decode_wav_samples(info, file->data.data(), file->data.size(), &frames) &&
        info.samples / info.channels > 0) {
      LogMessage("Couldn't load %s\n", path.c_str());
      pk_close_file(std::move(file));
      return nullptr;
    }
    // Both this and the decoding may run out of memory for a huge sound. That is caught, so the
    // file is still closed and the sound refused.
    sc = convert(s, path, info, frames, frames.size() / static_cast<size_t>(info.channels));
  } catch (const std::bad_alloc&) {
    LogMessage("Sound %s is too long to play\n", path.c_str());
  }
  pk_close_file(std::move(file));
  if (!sc) return nullptr;
  // Samples and stamp are stored only after everything succeeded, so they belong together.
  sfx->samples = std::move(sc);
  sfx->on_disk = on_disk;
  sfx->file_size = size;
  sfx->file_time = time;
  return sfx->samples.get();
}

snd_sample_cache_t* load_sound(EngineState& s, sfx_t* sfx) {
  // A name beginning with '*' is not looked up as a file and gives null.
  if (!sfx || sfx->name.empty() || sfx->name[0] == '*') return nullptr;
  if (sfx->samples) {
    // Each request for a loaded sound checks the file's stamp, so a changed file is picked up
    // without an explicit reload.
    if (!file_changed(*sfx)) return sfx->samples.get();
    // written again since it was loaded: what plays the old samples stops
    clear_channels_of(s, sfx);
    sfx->samples.reset();
  }
  return load_samples(s, sfx);
}

sfx_t* find_name(EngineState& s, const char* name, bool create) {
  if (!name) {
    LogMessage("snd_find_name: NULL\n");
    return nullptr;
  }
  if (!name[0]) {
    LogMessage("snd_find_name: empty name\n");
    return nullptr;
  }
  if (std::strlen(name) >= 255) {
    LogMessage("sound name too long: %s\n", name);
    return nullptr;
  }
  for (int i = 0; i < s.num_sfx; ++i)
    if (s.known[i].name == name) return &s.known[i];
  if (!create) return nullptr;
  // Reuses an entry without a name before the table grows.
  int i = 0;
  while (i < s.num_sfx && !s.known[i].name.empty()) ++i;
  if (i == s.num_sfx) {
    if (s.num_sfx == kMaxSfx) {
      LogMessage("snd_find_name: out of sfx_t\n");
      return nullptr;
    }
    ++s.num_sfx;
  }
  sfx_t& sfx = s.known[i];
  sfx = sfx_t{};
  sfx.name = name;
  // A new entry has no samples; load_sound fills them in.
  sfx.registration = s.registration;
  return &sfx;
}

void stop_all(EngineState& s) {
  // Neither the pending requests nor the playing channels get an end call from this.
  clear_requests(s);
  for (auto& ch : s.channels) clear_channel(ch);
}

// ----- the device

std::unique_ptr<WaveOut> open_device(DeviceMemo& memo, uint32_t rate) {
  LogMessage("Initializing wave sound\n");
  // Goes round again only when the device is busy and the user chooses Retry. Any other failure
  // ends it at once.
  for (;;) {
    WaveOut::OpenResult result = WaveOut::OpenResult::failed;
    std::string error;
    std::unique_ptr<WaveOut> out =
        memo.opener ? memo.opener(rate, &result, &error)
                    : platform::audio::open_wave_out(platform::audio::wave_out_pcm_name(), rate, &result, &error);
    if (out && result == WaveOut::OpenResult::ok) {
      LogMessage("...opening waveform device: ok\n");
      return out;
    }
    if (result != WaveOut::OpenResult::busy) {
      LogMessage("...opening waveform device: failed\n");
      if (!error.empty()) LogMessage("...%s\n", error.c_str());
      return nullptr;
    }
    const int answer = platform::show_message_captioned(
        "Sound not available",
        "The sound hardware is in use by another app.\n\nSelect Retry to try to start sound again or Cancel to "
        "run This Application with no sound.",
        platform::MB_RETRYCANCEL | platform::MB_ICONWARNING | platform::MB_SETFOREGROUND);
    if (answer != platform::IDRETRY) {
      LogMessage("...opening waveform device: hw in use\n");
      return nullptr;
    }
  }
}

// The device when it opens (after the first failure it is not tried again
// until the engine stops), else the silent output.
std::unique_ptr<WaveOut> open_output(uint32_t rate) {
  // The memo has no lock of its own: the caller must hold g_device_mutex. It should not hold the
  // engine lock, as a message box may be waiting in here.
  DeviceMemo& memo = g_device_memo;
  std::unique_ptr<WaveOut> out;
  if (!memo.tried || memo.last_ok) {
    out = open_device(memo, rate);
    if (!out)
      LogMessage("Wave sound init failed\n");
    else if (!memo.tried)
      LogMessage("Wave sound init succeeded\n");
    memo.last_ok = out != nullptr;
    memo.tried = true;
  }
  if (!out) out = platform::audio::open_null_wave_out(rate);
  return out;
}

// Used ahead of std::clamp, which would let a NaN through unchanged.
float finite_or(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace

int snd_output_rate(int khz) {
  if (khz == 44) return 44100;
  if (khz == 22) return 22050;
  // Any value but 44 and 22 ends up here, so 48 also gives 11025.
  return 11025;
}

snd_settings_t snd_read_settings(const platform::Profile& profile) {
  snd_settings_t s;
  s.volume = profile.get_int("config", "s_volume", s.volume);
  s.khz = profile.get_int("config", "s_khz", s.khz);
  s.load_as_8bit = profile.get_int("config", "s_loadas8bit", s.load_as_8bit);
  s.mix_ahead = profile.get_int("config", "s_mixahead", s.mix_ahead);
  s.show = profile.get_int("config", "s_show", s.show);
  s.test_sound = profile.get_int("config", "s_testsound", s.test_sound);
  s.primary = profile.get_int("config", "s_primary", s.primary);
  return s;
}

bool snd_init(const snd_settings_t& settings) {
  // The only case that gives false. A device that does not open still gives true, with the silent
  // output in its place.
  if (t_engine_depth > 0) return false;
  std::lock_guard device_guard(g_device_mutex);
  {
    EngineLock s;
    // Already running: the new settings are ignored.
    if (s->started) return true;
  }
  LogMessage("\n------- sound initialization -------\n");
  const int rate = snd_output_rate(settings.khz);
  std::unique_ptr<WaveOut> device = open_output(static_cast<uint32_t>(rate));
  EngineLock s;
  s->settings = settings;
  s->settings.volume = std::clamp(settings.volume, 0, 100);
  // at least one block ahead, or the output would never be given one
  s->settings.mix_ahead = std::max(settings.mix_ahead, 1);
  s->volume = s->settings.volume * 0.01f;
  build_volume_table(*s);
  // Before install_device, which keeps a pointer into the ring.
  s->ring.assign(size_t(kRingFrames) * 2, 0);
  s->started = true;
  s->num_sfx = 0;
  s->block_base = s->sent = s->completed = 0;
  s->painted = 0;
  s->begin_offset = 0;
  s->listener_origin = s->listener_forward = s->listener_right = s->listener_up = vec3{};
  install_device(*s, std::move(device));
  LogMessage("--- sound sampling rate: %i\n", rate);
  // Also links the request lists for the first time; no sound can be started before this.
  stop_all(*s);
  std::fill(s->ring.begin(), s->ring.end(), 0);
  submit(*s);
  LogMessage("------------------------------------\n");
  return true;
}

void snd_shutdown() {
  if (t_engine_depth > 0) return;
  std::lock_guard device_guard(g_device_mutex);
  std::unique_ptr<WaveOut> device;
  {
    EngineLock s;
    if (!s->started) return;
    // Only detached under the engine lock; closing it waits until the lock is released, so other
    // threads are not held up.
    device = take_device(*s);
    s->started = false;
    stop_all(*s);
    // Pointers that callers still hold now refer to empty entries, which a later start may give to
    // other names.
    for (int i = 0; i < s->num_sfx; ++i) s->known[i] = sfx_t{};
    s->num_sfx = 0;
  }
  device.reset();
  // a later start tries the device again
  g_device_memo.tried = g_device_memo.last_ok = false;
}

void snd_restart() {
  if (t_engine_depth > 0) return;
  std::lock_guard device_guard(g_device_mutex);
  std::unique_ptr<WaveOut> device;
  uint32_t rate = 0;
  {
    EngineLock s;
    if (!s->started) return;
    rate = static_cast<uint32_t>(snd_output_rate(s->settings.khz));
    // Channels, requests and sound time are kept, so playing sounds carry on with the new output.
    device = take_device(*s);
  }
  // The old output is closed before the new one is opened, so the engine does not find the device
  // busy with its own.
  device.reset();
  device = open_output(rate);
  EngineLock s;
  if (s->started) install_device(*s, std::move(device));
}

snd_output_kind snd_current_output() {
  EngineLock s;
  if (!s->started || !s->device) return snd_output_kind::off;
  return s->device_is_null ? snd_output_kind::null_output : snd_output_kind::device;
}

int64_t snd_mix_time() {
  EngineLock s;
  return s->painting ? s->mix_time : s->painted;
}

sfx_t* snd_find_name(const char* name, bool create) {
  EngineLock s;
  if (!s->started) return nullptr;
  return find_name(*s, name, create);
}

sfx_t* snd_register_sound(const char* path) {
  EngineLock s;
  if (!s->started) return nullptr;
  sfx_t* sfx = find_name(*s, path, true);
  if (!sfx) return nullptr;
  sfx->registration = s->registration;
  // The result is not checked, so a returned entry may have no samples. snd_start_sound tries to
  // load again and gives null if that fails.
  load_sound(*s, sfx);
  return sfx;
}

snd_sample_cache_t* snd_load_sound(sfx_t* sfx) {
  EngineLock s;
  if (!s->started) return nullptr;
  return load_sound(*s, sfx);
}

void snd_reload_sound(sfx_t* sfx) {
  EngineLock s;
  if (!s->started || !sfx) return;
  // Requests still pending are kept and play the new samples.
  clear_channels_of(*s, sfx);
  sfx->samples.reset();
  load_sound(*s, sfx);
}

snd_play_request_t* snd_start_sound(const vec3* origin, int entity, int entchannel, sfx_t* sfx,
                                    snd_end_callback_t callback, float volume, float attenuation, float delay) {
  EngineLock s;
  // Loading comes before a request is taken, so a failure has nothing to give back.
  if (!s->started || !sfx || !load_sound(*s, sfx)) return nullptr;
  snd_play_request_t* r = s->free_requests.next;
  // All 128 requests are pending; the sound is not started.
  if (r == &s->free_requests) return nullptr;
  list_unlink(r);
  r->origin = origin ? *origin : vec3{};
  // With no origin given, spatialize asks the callback for the place, if there is one.
  r->fixed_origin = origin ? 1 : 0;
  // Cut to a whole step of 0..255: a volume of 0.5 gives 127.
  r->volume = static_cast<float>(static_cast<int>(std::clamp(finite_or(volume, 0), 0.0f, 1.0f) * 255));
  r->entity = entity;
  r->entchannel = entchannel;
  r->attenuation = attenuation;
  r->sfx = sfx;
  r->callback = std::move(callback);
  r->start_position = -1;
  const int64_t p = s->painted;
  const double rate = s->output.speed;
  int64_t start = 0;
  // Only a start with a delay uses this base, but each start updates the shared offset. Behind the
  // painted time it is set to that time; more than 0.3 s ahead it is pulled back to 0.1 s; in
  // between it is used as it is and then lowered by 10 frames. With 5000 painted, one start gets
  // 5000, the next gets 5000 and leaves 4990, and the third sets it to 5000 again.
  if (s->begin_offset < p) {
    s->begin_offset = p;
    start = p;
  } else if (s->begin_offset > p + 0.3 * rate) {
    start = static_cast<int64_t>(p + 0.1 * rate);
    s->begin_offset = start;
  } else {
    start = s->begin_offset;
    s->begin_offset -= 10;
  }
  // a day at most, so that no time can overflow
  delay = std::clamp(finite_or(delay, 0), 0.0f, 86400.0f);
  r->begin = delay == 0 ? p : static_cast<int64_t>(rate * delay + start);
  // Keeps begin times rising, as paint_channels looks only at the head. Among equal times the
  // newer request goes first.
  snd_play_request_t* at = s->pending_requests.next;
  while (at != &s->pending_requests && at->begin < r->begin) at = at->next;
  list_insert_before(at, r);
  return r;
}

void snd_play_sound(const char* path, float volume, float offset, float delay, snd_end_callback_t callback) {
  EngineLock s;
  if (!s->started) return;
  sfx_t* sfx = find_name(*s, path, true);
  if (!sfx) return;
  sfx->registration = s->registration;
  // Entity 1 on channel 0 without an origin: sounds do not replace each other, and a callback is
  // asked for the place while they play.
  snd_play_request_t* r = snd_start_sound(nullptr, 1, 0, sfx, std::move(callback), volume, 1.0f, delay);
  if (snd_sample_cache_t* sc = sfx->samples.get()) {
    // whole frames, so that left and right never change places
    const double seconds = std::max(0.0, static_cast<double>(finite_or(offset, 0)));
    // Limited before the conversion, as a huge offset would not fit an integer. 1.5 s of stereo at
    // 44100 is 66150 frames, sample position 132300.
    const double frames = std::min(static_cast<double>(sc->rate) * seconds, static_cast<double>(INT_MAX));
    const int64_t position = static_cast<int64_t>(frames) * sc->channels;
    sc->start_position = static_cast<int>(std::min<int64_t>(position, sc->length));
    // The start position in the cache is shared by all plays of this sound, so the request keeps
    // its own and a later play cannot move it. The engine lock is held throughout, so the request
    // has not been issued yet.
    if (r) r->start_position = sc->start_position;
  }
}

void snd_stop_all_sounds() {
  EngineLock s;
  if (!s->started) return;
  stop_all(*s);
  // Blocks painted but not yet sent would otherwise still carry the stopped sounds.
  std::fill(s->ring.begin(), s->ring.end(), 0);
  submit(*s);
}

void snd_update(const vec3& origin, const vec3& forward, const vec3& right, const vec3& up) {
  EngineLock s;
  if (!s->started || s->painting) return;
  // an end callback that updates again finds the engine busy
  struct Painting {
    EngineState& s;
    // The flag is reset by the destructor, so leaving by an exception does not block later
    // updates.
    explicit Painting(EngineState& state) : s(state) { s.painting = true; }
    ~Painting() { s.painting = false; }
  } painting(*s);
  s->listener_origin = origin;
  s->listener_forward = forward;
  s->listener_right = right;
  s->listener_up = up;
  for (auto& ch : s->channels) {
    if (!ch.sfx) continue;
    spatialize(*s, ch);
    // A sound out of hearing is dropped here for good, without an end call, and does not come back
    // when the listener moves nearer.
    if (!ch.left && !ch.right) clear_channel(ch);
  }
  if (s->settings.show) {
    int total = 0;
    for (const auto& ch : s->channels) {
      if (ch.sfx && (ch.left || ch.right)) {
        LogMessage("%3i %3i %s\n", ch.left, ch.right, ch.sfx->name.c_str());
        ++total;
      }
    }
    LogMessage("----(%i)\n---- painted: %i\n", total, static_cast<int>(s->painted));
  }
  const int64_t now = sound_time(*s);
  // Frames before now have already been handed over, so painting them would be of no use; it takes
  // up again at now.
  if (s->painted < now) {
    LogMessage("snd_update_ : overflow\n");
    s->painted = now;
  }
  // The setting is in hundredths of a second. From time 0, 10 at 44100 gives 4410 frames, which
  // the next line rounds up to 4608.
  int64_t end = static_cast<int64_t>(now + s->settings.mix_ahead * 0.01 * s->output.speed);
  end = (end + kSubmissionChunk - 1) & ~int64_t(kSubmissionChunk - 1);
  // More than one ring ahead would overwrite frames that have not been sent yet.
  end = std::min(end, now + kRingFrames);
  paint_channels(*s, end);
  submit(*s);
}

sfx_t* snd_copy_sound(const sfx_t* sfx) {
  if (!sfx) return nullptr;
  EngineLock s;
  // The copy is not in the table of known sounds and has its own samples, so reloading or shutting
  // down does not touch it. The caller frees it with snd_free_sound_copy.
  auto* copy = new sfx_t;
  copy->name = sfx->name;
  copy->registration = sfx->registration;
  copy->true_name = sfx->true_name;
  copy->on_disk = sfx->on_disk;
  copy->file_size = sfx->file_size;
  copy->file_time = sfx->file_time;
  if (sfx->samples) copy->samples = std::make_unique<snd_sample_cache_t>(*sfx->samples);
  return copy;
}

// Only for results of snd_copy_sound; entries of the engine's table are not allocated singly and
// must not come here.
void snd_free_sound_copy(sfx_t* copy) { delete copy; }

void snd_set_output_opener(snd_output_opener_t opener) {
  std::lock_guard device_guard(g_device_mutex);
  // Takes effect the next time the device is opened; the present output stays.
  g_device_memo.opener = std::move(opener);
}

double snd_output_lead() {
  EngineLock s;
  if (!s->started || !s->device || s->output.speed <= 0) return 0;
  // The output counts from its own start, so the frames of earlier outputs are added to compare it
  // with painted time. With 4608 painted and 2400 played the lead is 2208 frames, about 0.05 s at
  // 44100.
  const int64_t played = s->block_base * kBlockFrames + static_cast<int64_t>(s->device->frames_played());
  return static_cast<double>(std::max<int64_t>(0, s->painted - played)) / s->output.speed;
}
