#include "swf/mp3_codec.h"

#include <lame/lame.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "platform/audio/wav_info.h"
#include "platform/audio/wave.h"
#include "platform/safe_file.h"

namespace {

// LAME keeps no state between encoders, but its decoder tables are set up
// on first use; one caller at a time keeps that simple.
std::mutex g_lame;

void Quiet(const char*, va_list) {}

uint8_t RateCodeOf(uint32_t rate) {
  if (rate == 8000) return 0;
  if (rate == 11025 || rate == 12000 || rate == 16000) return 1;
  if (rate == 22050 || rate == 24000) return 2;
  return 3;
}

// The SWF sound rates; an MP3 at any other rate would be played at the
// rate of its class, too fast or too slow.
int SwfRateFor(uint32_t rate) {
  if (rate <= 11025) return 11025;
  if (rate <= 22050) return 22050;
  return 44100;
}

struct LameDeleter {
  void operator()(lame_global_flags* g) const { lame_close(g); }
};

}  // namespace

bool EncodePcmToMp3(const PcmSound& pcm, const std::filesystem::path& mp3Path, int quality,
                    const Mp3Cancelled& cancelled) {
  if (quality != kMp3QualityHigh && quality != kMp3QualityLow) return false;
  if (!pcm.data || pcm.channels < 1 || pcm.channels > 2 || (pcm.bits != 8 && pcm.bits != 16) || pcm.rate < 1000)
    return false;
  std::lock_guard<std::mutex> lock(g_lame);
  std::unique_ptr<lame_global_flags, LameDeleter> gf(lame_init());
  if (!gf) return false;
  lame_global_flags* g = gf.get();
  lame_set_errorf(g, Quiet);
  lame_set_debugf(g, Quiet);
  lame_set_msgf(g, Quiet);
  lame_set_num_channels(g, pcm.channels);
  lame_set_in_samplerate(g, static_cast<int>(pcm.rate));
  if (quality == kMp3QualityLow) {
    // -b 16 -a --resample 11 --lowpass 5 --athtype 2 -X3
    lame_set_VBR(g, vbr_off);
    lame_set_brate(g, 16);
    lame_set_mode(g, MONO);
    lame_set_out_samplerate(g, 11025);
    lame_set_lowpassfreq(g, 5000);
    lame_set_ATHtype(g, 2);
    lame_set_quant_comp(g, 3);
  } else {
    // -h --abr 128, at the nearest rate a movie can declare
    lame_set_quality(g, 2);
    lame_set_VBR(g, vbr_abr);
    lame_set_VBR_mean_bitrate_kbps(g, 128);
    lame_set_out_samplerate(g, SwfRateFor(pcm.rate));
  }
  if (lame_init_params(g) < 0) return false;

  platform::SafeFileWriter out;
  if (!out.open(mp3Path)) return false;
  std::vector<int16_t> pcm16;
  std::vector<unsigned char> mp3;
  const uint32_t chunk = 8192;
  bool ok = true;
  auto put = [&](int n) {
    if (n < 0) return false;
    return n == 0 || std::fwrite(mp3.data(), 1, size_t(n), out.file()) == size_t(n);
  };
  for (uint32_t at = 0; ok && at < pcm.frames; at += chunk) {
    if (cancelled && cancelled()) {
      ok = false;
      break;
    }
    const uint32_t n = std::min(chunk, pcm.frames - at);
    pcm16.resize(size_t(n) * pcm.channels);
    for (size_t i = 0; i < pcm16.size(); ++i) {
      const size_t k = size_t(at) * pcm.channels + i;
      pcm16[i] = pcm.bits == 16 ? static_cast<int16_t>(pcm.data[2 * k] | pcm.data[2 * k + 1] << 8)
                                : static_cast<int16_t>((int(pcm.data[k]) - 128) << 8);
    }
    mp3.resize(size_t(1.25 * n) + 7200);
    int written;
    if (pcm.channels == 2)
      written = lame_encode_buffer_interleaved(g, pcm16.data(), static_cast<int>(n), mp3.data(), static_cast<int>(mp3.size()));
    else
      written = lame_encode_buffer(g, pcm16.data(), pcm16.data(), static_cast<int>(n), mp3.data(), static_cast<int>(mp3.size()));
    ok = put(written);
  }
  if (ok) {
    mp3.resize(7200);
    ok = put(lame_encode_flush(g, mp3.data(), static_cast<int>(mp3.size())));
  }
  if (ok) {
    // The Xing/LAME frame at the start gets its final counts, as the
    // command-line encoder writes it.
    // No ID3 tag is written, so that frame is the file's first bytes.
    unsigned char tag[2880];
    const size_t n = lame_get_lametag_frame(g, tag, sizeof tag);
    ok = std::fflush(out.file()) == 0 &&
         (n == 0 || n > sizeof tag || ::pwrite(fileno(out.file()), tag, n, 0) == static_cast<ssize_t>(n));
  }
  if (!ok) {
    out.abandon();
    return false;
  }
  return out.commit();
}

bool EncodeWavToMp3(SwfSoundFields& fields, const std::filesystem::path& wavPath,
                    const std::filesystem::path& mp3Path, int quality, const Mp3Cancelled& cancelled) {
  std::error_code ec;
  if (!std::filesystem::exists(wavPath, ec)) {
    ReadMp3Info(mp3Path, fields);
    return false;
  }
  // Never let the encoder write over its own input.
  if (std::filesystem::exists(mp3Path, ec) && std::filesystem::equivalent(wavPath, mp3Path, ec)) return false;
  std::vector<uint8_t> image;
  snd_wav_info_t info;
  if (platform::read_file_bytes(wavPath, &image)) info = snd_get_wav_info(wavPath.string(), image.data(), image.size());
  const bool readable = info.channels > 0 && info.rate > 0;
  if (readable) {
    fields.rate_code = info.rate == 8000 ? 0 : info.rate == 11025 ? 1 : info.rate == 22050 ? 2 : 3;
    fields.is_16bit = 1;
    fields.stereo = info.channels > 1 ? 1 : 0;
    fields.sample_count = static_cast<uint32_t>(2 * int64_t(info.samples));
  }
  if (quality != kMp3QualityHigh && quality != kMp3QualityLow) {
    ReadMp3Info(mp3Path, fields);
    return true;
  }
  std::vector<int16_t> samples;
  bool encoded = readable && snd_decode_wav_samples(info, image.data(), image.size(), &samples);
  if (encoded) {
    std::vector<uint8_t>().swap(image);  // the samples are all that is needed now
    // 16-bit samples in memory are the little-endian bytes the encoder reads.
    static_assert(std::endian::native == std::endian::little);
    const auto frames = static_cast<uint32_t>(std::min<size_t>(samples.size() / size_t(info.channels), UINT32_MAX));
    const PcmSound pcm{reinterpret_cast<const uint8_t*>(samples.data()), frames, static_cast<uint16_t>(info.channels),
                       static_cast<uint32_t>(info.rate), 16};
    encoded = EncodePcmToMp3(pcm, mp3Path, quality, cancelled);
  }
  if (!encoded) {
    std::filesystem::remove(mp3Path, ec);
    return false;
  }
  ReadMp3Info(mp3Path, fields);
  return true;
}

void ReadMp3Info(const std::filesystem::path& mp3Path, SwfSoundFields& fields) {
  std::vector<uint8_t> data;
  if (!platform::read_file_bytes(mp3Path, &data)) return;
  const std::vector<Mp3Frame> frames = ScanMp3Frames(data.data(), data.size());
  if (frames.empty()) return;
  const Mp3FrameHeader& h = frames[0].header;
  fields.rate_code = RateCodeOf(static_cast<uint32_t>(h.sample_rate));
  fields.sample_count = static_cast<uint32_t>(CountMp3Samples(data.size(), data.data()));
  fields.stereo = h.channel_mode == 3 ? 0 : 1;
  fields.is_16bit = 1;
}

int CountMp3Samples(size_t length, const uint8_t* bytes) {
  int64_t total = 0;
  for (const Mp3Frame& f : ScanMp3Frames(bytes, length)) total += f.header.samples;
  return total > INT32_MAX ? INT32_MAX : static_cast<int>(total);
}

int DecodeMp3ToWav(const std::filesystem::path& mp3Path, const std::filesystem::path& wavPath) {
  std::vector<uint8_t> data;
  if (!platform::read_file_bytes(mp3Path, &data) || data.empty()) return 0;
  // Start at the first frame of sound: most MP3 files begin with an ID3v2
  // tag, and many with a frame that only describes the file (Xing, Info or
  // VBRI), which the decoder mistakes for broken sound in MPEG-2 files.
  size_t start = 0;
  {
    const std::vector<Mp3Frame> frames = ScanMp3Frames(data.data(), data.size());
    if (!frames.empty()) {
      const Mp3Frame& first = frames[0];
      start = first.offset;
      const size_t end = std::min(data.size(), first.offset + first.header.length);
      const std::string head(reinterpret_cast<const char*>(data.data()) + first.offset,
                             std::min<size_t>(end - first.offset, 64));
      if (frames.size() > 1 && (head.find("Xing") != std::string::npos || head.find("Info") != std::string::npos ||
                                head.find("VBRI") != std::string::npos))
        start = frames[1].offset;
    }
  }
  std::vector<int16_t> samples;
  int channels = 0, rate = 0;
  {
    std::lock_guard<std::mutex> lock(g_lame);
    hip_t hip = hip_decode_init();
    if (!hip) return 0;
    hip_set_errorf(hip, Quiet);
    hip_set_debugf(hip, Quiet);
    hip_set_msgf(hip, Quiet);
    std::vector<short> left(1152 * 4), right(1152 * 4);
    mp3data_struct info{};
    bool failed = false;
    const size_t step = 4096;
    for (size_t at = start; at < data.size() && !failed; at += step) {
      const size_t n = std::min(step, data.size() - at);
      int got = hip_decode1_headers(hip, data.data() + at, n, left.data(), right.data(), &info);
      while (got > 0) {
        if (info.header_parsed) {
          if (channels && (channels != info.stereo || rate != info.samplerate)) {
            failed = true;  // a change of format midway: not a file we can write as one WAV
            break;
          }
          channels = info.stereo;
          rate = info.samplerate;
        }
        for (int i = 0; i < got; ++i) {
          samples.push_back(left[i]);
          if (channels == 2) samples.push_back(right[i]);
        }
        got = hip_decode1_headers(hip, data.data() + at, 0, left.data(), right.data(), &info);
      }
      if (got < 0) failed = true;
    }
    hip_decode_exit(hip);
    if (failed || samples.empty() || channels < 1 || channels > 2 || rate <= 0) return 0;
  }
  CWave wave;
  wave.SetFormat(static_cast<uint16_t>(channels), static_cast<uint32_t>(rate), 16);
  wave.SetSamples(samples.data(), static_cast<uint32_t>(samples.size() / channels));
  return wave.Save(wavPath) ? 1 : 0;
}
