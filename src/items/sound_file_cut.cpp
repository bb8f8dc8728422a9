/*
 * Cuts, splits and joins WAV sounds by copying byte ranges of their sample data into new files,
 * leaving the source file as it was. Each operation reads the whole source into memory, turns
 * times into byte offsets cut to whole sample frames, and passes a list of runs to one writer,
 * which puts a fresh header before them. The parsed info and the image it came from must stay
 * together, because the info holds offsets into that image. Results go beside the source under
 * derived names, and callers get back bare file names, not full paths.
 */
#include "items/sound_file_cut.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "platform/safe_file.h"

namespace fs = std::filesystem;

namespace {

// Low byte first, as WAV requires, whatever the byte order of the machine: 0x1234 is stored as 34
// 12.
void put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Bytes of one sample frame, a sample for every channel. At least 1, so that the remainders taken
// by it never divide by zero.
int block_of(const snd_wav_info_t& info) { return std::max(1, info.width * info.channels); }

// Bytes of sound in `ms`, cut to whole sample frames.
int64_t bytes_for_ms(const snd_wav_info_t& info, uint32_t ms) {
  const double exact = static_cast<double>(info.rate) * info.width * info.channels * ms * 0.001;
  // The cap keeps the conversion within the range of int64_t. Rounding then goes down to a frame:
  // 15 ms of 16-bit mono at 22050 Hz is 661.5 bytes, so 661, then 660.
  const int64_t bytes = static_cast<int64_t>(std::min(exact, 9.0e18));
  return bytes - bytes % block_of(info);
}

// The sample bytes of a parsed image.
std::pair<const uint8_t*, size_t> data_of(const snd_wav_info_t& info, const std::vector<uint8_t>& image) {
  // Offset and length are both limited to the image, so a header that promises more data than the
  // file holds yields a shorter range. The pointer borrows from the image, which must outlive it.
  const size_t start = std::min<size_t>(info.data_offset, image.size());
  const size_t length = std::min<size_t>(static_cast<size_t>(info.samples) * info.width, image.size() - start);
  return {image.data() + start, length - length % block_of(info)};
}

// One run of the new file's data: bytes, or `length` bytes of `fill` when
// `bytes` is null (silence is written in blocks, never allocated whole).
struct run_of_data {
  const uint8_t* bytes;
  uint64_t length;
  uint8_t fill = 0;
};

bool write_wav(const fs::path& path, const snd_wav_info_t& info, const std::vector<run_of_data>& runs) {
  uint64_t data = 0;
  for (const auto& r : runs) data += r.length;
  // The RIFF size field counts the 36 header bytes that follow it plus the data, and it has only
  // 32 bits.
  if (data > 0xFFFFFFFFull - 36) return false;  // more than a WAV file can describe
  std::vector<uint8_t> head;
  head.insert(head.end(), {'R', 'I', 'F', 'F'});
  put32(head, static_cast<uint32_t>(36 + data));
  head.insert(head.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(head, 16);
  put16(head, 1);
  put16(head, static_cast<uint16_t>(info.channels));
  put32(head, static_cast<uint32_t>(info.rate));
  put32(head, static_cast<uint32_t>(uint64_t(info.rate) * uint64_t(block_of(info))));
  put16(head, static_cast<uint16_t>(block_of(info)));
  put16(head, static_cast<uint16_t>(info.width * 8));
  head.insert(head.end(), {'d', 'a', 't', 'a'});
  put32(head, static_cast<uint32_t>(data));
  platform::SafeFileWriter out;
  if (!out.open(path)) return false;
  bool ok = std::fwrite(head.data(), 1, head.size(), out.file()) == head.size();
  std::vector<uint8_t> block;
  for (const auto& r : runs) {
    if (!ok) break;
    if (r.bytes) {
      if (r.length) ok = std::fwrite(r.bytes, 1, r.length, out.file()) == r.length;
      continue;
    }
    block.assign(65536, r.fill);
    for (uint64_t left = r.length; ok && left > 0;) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(left, block.size()));
      ok = std::fwrite(block.data(), 1, n, out.file()) == n;
      left -= n;
    }
  }
  // The commit is reached only when every write succeeded.
  return ok && out.commit();
}

bool read_wav(const fs::path& path, const char* context, std::vector<uint8_t>* image, snd_wav_info_t* info) {
  if (!platform::read_file_bytes(path, image)) return false;
  *info = snd_get_wav_info(context, image->data(), image->size());
  return info->channels != 0 && info->rate != 0;
}

}  // namespace

int64_t wav_info_duration_ms(const snd_wav_info_t& info) {
  if (info.channels <= 0 || info.rate <= 0) return 0;
  // The sample count covers all channels, hence the division by them: 88200 samples in stereo at
  // 44100 Hz last 1000 ms.
  return static_cast<int64_t>(info.samples) * 1000 / (int64_t(info.channels) * info.rate);
}

bool snd_write_wav_part(const fs::path& path, const snd_wav_info_t& info, const std::vector<uint8_t>& image,
                        int64_t split_samples, bool tail) {
  auto [data, length] = data_of(info, image);
  // The split counts samples of all channels together. The clamp leaves room for the
  // multiplication by a width of up to 8 bytes. The cut depends only on the split and the data, so
  // a head and a tail written with the same split meet without gap or overlap.
  size_t cut = static_cast<size_t>(std::clamp<int64_t>(split_samples, 0, INT64_MAX / 8) * info.width);
  cut = std::min(cut - cut % block_of(info), length);
  if (tail) return write_wav(path, info, {{data + cut, length - cut}});
  return write_wav(path, info, {{data, cut}});
}

bool snd_write_wav_without_range(const fs::path& path, const snd_wav_info_t& info,
                                 const std::vector<uint8_t>& image, uint32_t start_ms, uint32_t length_ms) {
  auto [data, length] = data_of(info, image);
  const int64_t s = bytes_for_ms(info, start_ms);
  // A range that starts at or after the end removes nothing and is refused, but empty data passes
  // and gives a file without samples.
  if (s >= static_cast<int64_t>(length) && length > 0) return false;
  const size_t start = std::min<size_t>(static_cast<size_t>(s), length);
  // A range running past the end is shortened: removing 500 ms from 800 ms in a 1000 ms sound
  // takes out the last 200 ms.
  const size_t removed = std::min<size_t>(static_cast<size_t>(bytes_for_ms(info, length_ms)), length - start);
  return write_wav(path, info, {{data, start}, {data + start + removed, length - start - removed}});
}

// The second sound starts at the offset. With a first sound of 1000 ms, an offset of 1500 puts 500
// ms of silence between them, while 600 drops the first sound's last 400 ms. The second sound's
// bytes are copied unconverted under the first one's header, so both must share rate, width and
// channels.
bool snd_write_wav_joined(const fs::path& path, const snd_wav_info_t& info1, const snd_wav_info_t& info2,
                          const std::vector<uint8_t>& image1, const std::vector<uint8_t>& image2,
                          uint32_t offset_ms) {
  auto [data1, length1] = data_of(info1, image1);
  auto [data2, length2] = data_of(info2, image2);
  const uint64_t head = static_cast<uint64_t>(bytes_for_ms(info1, offset_ms));
  // Silence is 0x80 for 8-bit samples and 0 for wider ones.
  const uint8_t silence = info1.width == 1 ? 0x80 : 0;
  return write_wav(path, info1,
                   {{data1, std::min<uint64_t>(head, length1)},
                    {nullptr, head > length1 ? head - length1 : 0, silence},
                    {data2, length2}});
}

std::string derived_wav_name(const fs::path& folder, const std::string& name, const std::string& letter) {
  const fs::path p(name);
  const std::string stem = p.stem().string(), ext = p.extension().string();
  std::string candidate = stem + letter + ext;
  std::error_code ec;
  // For "a.wav" and the letter "o" this tries "ao.wav", then "ao1.wav", "ao2.wav" and so on. The
  // name is only looked up, not reserved.
  for (int n = 1; fs::exists(folder / candidate, ec) && n < 100000; ++n)
    candidate = stem + letter + std::to_string(n) + ext;
  return candidate;
}

std::string split_wav_file(std::string& path, uint32_t start_ms, uint32_t split_ms) {
  if (split_ms <= start_ms || path.empty()) return {};
  std::vector<uint8_t> image;
  snd_wav_info_t info;
  if (!read_wav(path, "tm", &image, &info)) return {};
  // Both times are on the same scale, with the sound starting at start_ms, so the difference is
  // the position inside the file. A position equal to the duration is accepted and leaves the tail
  // empty.
  const uint32_t offset = split_ms - start_ms;
  if (offset > wav_info_duration_ms(info)) return {};
  int64_t split = static_cast<int64_t>(static_cast<double>(offset) * info.rate * info.channels * 0.001);
  split -= split % info.channels;  // a whole sample frame
  const fs::path file(path);
  const fs::path folder = file.parent_path();
  const std::string name = file.filename().string();
  const std::string head = derived_wav_name(folder, name, "o");
  if (!snd_write_wav_part(folder / head, info, image, split, false)) return {};
  const std::string tail = derived_wav_name(folder, name, "v");
  if (!snd_write_wav_part(folder / tail, info, image, split, true)) {
    std::error_code ec;
    // Without its tail the head is useless, so it is deleted; the caller's path has not been
    // changed yet.
    fs::remove(folder / head, ec);
    return {};
  }
  path = head;
  return tail;
}

int64_t cut_wav_range(const std::string& path, uint32_t start_ms, uint32_t length_ms, std::string* new_name) {
  std::vector<uint8_t> image;
  snd_wav_info_t info;
  if (!read_wav(path, "vm", &image, &info)) return -1;
  const fs::path file(path);
  const std::string name = derived_wav_name(file.parent_path(), file.filename().string(), "v");
  const fs::path target = file.parent_path() / name;
  if (!snd_write_wav_without_range(target, info, image, start_ms, length_ms)) return -1;
  // The new file is read back into the same buffers, so the duration returned is that of what was
  // really written, after rounding and clipping. The name is handed out only once this succeeds.
  if (!read_wav(target, "vm", &image, &info)) return -1;
  if (new_name) *new_name = name;
  return wav_info_duration_ms(info);
}
