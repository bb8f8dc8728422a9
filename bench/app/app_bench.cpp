// Translation lookups over a table of program size, and reading a deflated
// archive member.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/translation.h"
#include "app/zip_reader.h"

namespace {

namespace fs = std::filesystem;

// A language file of n texts, each translated.
fs::path make_table(int n) {
  const fs::path path = fs::temp_directory_path() / "orv_bench_language.res";
  std::string bytes;
  for (int i = 0; i < n; ++i) {
    bytes += "&Menu item number " + std::to_string(i) + "...\tCtrl+" + std::to_string(i % 10) + '\0';
    // The literal is split after \xFC because a hex escape takes in every hex digit that follows,
    // so the e of "eintrag" would be read as part of it. Each text ends in a zero byte, the source
    // first and its translation second.
    bytes += "&Men\xFC" "eintrag Nummer " + std::to_string(i) + "...\tStrg+" + std::to_string(i % 10) + '\0';
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return path;
}

void BM_TranslateKnownText(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  LoadTranslationTable(make_table(n));
  int i = 0;
  for (auto _ : state) {
    // Has to match the source text from make_table byte for byte, tab and shortcut included, or
    // the lookup is for an unknown text.
    const std::string source = "&Menu item number " + std::to_string(i) + "...\tCtrl+" + std::to_string(i % 10);
    benchmark::DoNotOptimize(TranslateText(source));
    // 7 and 3000 share no factor, so the walk reaches all 3000 texts before it repeats one: after
    // 2996 comes 3003 % 3000 = 3.
    i = (i + 7) % n;
  }
  SetTranslationLearningPaused(1);
  CloseTranslationTable();
  SetTranslationLearningPaused(0);
}
BENCHMARK(BM_TranslateKnownText)->Arg(3000);

// Low byte first, as ZIP headers need it: put32 turns 0x04034b50 into the bytes 50 4b 03 04.
void put16(std::string& s, uint16_t v) { s += static_cast<char>(v); s += static_cast<char>(v >> 8); }
void put32(std::string& s, uint32_t v) { put16(s, static_cast<uint16_t>(v)); put16(s, static_cast<uint16_t>(v >> 16)); }

// One deflated member of a recorded-sound-like 4 MB block.
void BM_ZipMemberReader(benchmark::State& state) {
  std::vector<uint8_t> data(4 << 20);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(128 + 100 * ((i / 37) % 7) - (i % 5));
  uLongf clen = compressBound(static_cast<uLong>(data.size()));
  std::vector<uint8_t> zdata(clen);
  z_stream z{};
  // Negative window bits give a raw deflate stream without zlib header or checksum, the form a ZIP
  // member is stored in.
  deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  z.next_in = data.data();
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = zdata.data();
  z.avail_out = static_cast<uInt>(zdata.size());
  deflate(&z, Z_FINISH);
  zdata.resize(z.total_out);
  deflateEnd(&z);
  const uint32_t crc = static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
  const std::string name = "sound/narration.wav";
  std::string zip;
  // Local header of a deflated member (method 8). The flags are 0, so the CRC of the unpacked
  // bytes and both sizes stand here, ahead of the data.
  put32(zip, 0x04034b50); put16(zip, 20); put16(zip, 0); put16(zip, 8); put16(zip, 0); put16(zip, 0);
  put32(zip, crc); put32(zip, static_cast<uint32_t>(zdata.size())); put32(zip, static_cast<uint32_t>(data.size()));
  put16(zip, static_cast<uint16_t>(name.size())); put16(zip, 0);
  zip += name;
  zip.append(reinterpret_cast<const char*>(zdata.data()), zdata.size());
  // The stream reads from zip's own buffer, so zip must stay alive and unchanged until fclose.
  std::FILE* f = fmemopen(zip.data(), zip.size(), "rb");
  ZipMember m{name, 0, static_cast<uint32_t>(zdata.size()), static_cast<uint32_t>(data.size()), crc, 8, 0};
  for (auto _ : state) {
    std::fseek(f, 0, SEEK_SET);
    auto out = ZipMemberReader(f, &m);
    if (!out) state.SkipWithError("member refused");
    benchmark::DoNotOptimize(out);
  }
  std::fclose(f);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_ZipMemberReader);

}  // namespace
