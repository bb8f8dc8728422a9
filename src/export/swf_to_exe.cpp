/*
 * Builds the program in memory and touches the disk only at the end. ConvertSwfToExe reads the
 * movie, checks its signature, packs it with flags and caption through MakeExeMovieRecord, and
 * adds that record to a copy of the player's bytes. Only then does it ask about replacing an
 * existing file and write the result. The profile functions and LimitExeCaption serve the caller
 * beforehand: they supply the options and a caption short enough to be accepted.
 */
#include "export/swf_to_exe.h"

#include <system_error>
#include <utility>

#include "app/translation.h"
#include "platform/app_folder.h"
#include "platform/message_service.h"
#include "platform/pe/pe_resources.h"
#include "platform/profile.h"
#include "platform/safe_file.h"

namespace fs = std::filesystem;

namespace {

constexpr char kPlayerFile[] = "swf_player.exe";

// Ties a profile key to the option it stores, so loading and saving walk one table and cannot
// disagree about a name.
struct ProfileKey {
  const char* key;
  int Swf2ExeOptions::*member;
};
constexpr ProfileKey kKeys[] = {
    {"swf2exe_fullscreen", &Swf2ExeOptions::full_screen}, {"swf2exe_showmenu", &Swf2ExeOptions::show_menu},
    {"swf2exe_play", &Swf2ExeOptions::play},              {"swf2exe_loop", &Swf2ExeOptions::loop},
    {"swf2exe_100", &Swf2ExeOptions::hundred_percent},
};

void Warn(const std::string& text) { platform::show_message(text, platform::MB_OK | platform::MB_ICONWARNING); }

// Accepts the plain (FWS) and zlib-compressed (CWS) signatures; anything shorter than the 8-byte
// SWF header is refused before its bytes are looked at.
bool IsSwf(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= 8 && (bytes[0] == 'F' || bytes[0] == 'C') && bytes[1] == 'W' && bytes[2] == 'S';
}

// Two names for one file: the same path once links and dots are resolved,
// or (both existing) the same file.
bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  if (fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec) && !ec) return true;
  ec.clear();
  // Catches hard links, whose resolved paths differ. A target that does not exist yet cannot be
  // the source, so it gives false.
  return fs::exists(a, ec) && fs::exists(b, ec) && fs::equivalent(a, b, ec) && !ec;
}

}  // namespace

void LoadSwf2ExeProfile(const platform::Profile& profile, Swf2ExeOptions* options) {
  // The member's present value is the fallback, so the options must be initialised before the
  // call.
  for (const ProfileKey& k : kKeys) options->*k.member = profile.get_int("config", k.key, options->*k.member);
}

void SaveSwf2ExeProfile(platform::Profile& profile, const Swf2ExeOptions& options) {
  for (const ProfileKey& k : kKeys) profile.write_int("config", k.key, options.*k.member);
}

// The first-use defaults give 2 + 4 + 8 + 16 = 30. Any non-zero option counts as set.
uint32_t Swf2ExeFlags(const Swf2ExeOptions& o) {
  return (o.full_screen ? 1u : 0u) | (o.show_menu ? 2u : 0u) | (o.play ? 4u : 0u) | (o.loop ? 8u : 0u) |
         (o.hundred_percent ? 16u : 0u);
}

std::string LimitExeCaption(std::string_view utf8) {
  if (utf8.size() <= kMaxExeCaptionBytes) return std::string(utf8);
  // The byte at this index is the first one dropped. With 252 ASCII bytes and then a two-byte
  // character, index 253 is a continuation byte, so the cut moves back to 252 and the whole
  // character goes.
  size_t end = kMaxExeCaptionBytes;
  // Back over continuation bytes to the start of the character cut through.
  while (end > 0 && (static_cast<uint8_t>(utf8[end]) & 0xC0) == 0x80) --end;
  return std::string(utf8.substr(0, end));
}

std::optional<std::vector<uint8_t>> MakeExeMovieRecord(uint32_t flags, std::string_view caption,
                                                       const std::vector<uint8_t>& swf) {
  // Keeps the length byte from wrapping: 254 + 2 would be stored as 0.
  if (caption.size() > kMaxExeCaptionBytes) return std::nullopt;
  std::vector<uint8_t> record;
  // The 7 is four flag bytes, the length byte and two zeros. For the caption "Demo" the length
  // byte is 6 and the movie starts at offset 11.
  record.reserve(7 + caption.size() + swf.size());
  for (int i = 0; i < 4; ++i) record.push_back(static_cast<uint8_t>(flags >> (8 * i)));
  record.push_back(static_cast<uint8_t>(caption.size() + 2));
  record.insert(record.end(), caption.begin(), caption.end());
  record.push_back(0);
  record.push_back(0);
  record.insert(record.end(), swf.begin(), swf.end());
  return record;
}

fs::path ExePlayerFile() { return platform::find_data_file(kPlayerFile); }

bool ConvertSwfToExe(const fs::path& swf, const fs::path& exe, std::string_view caption,
                     const Swf2ExeOptions& options, const fs::path& player_file,
                     const std::function<bool(const fs::path&)>& may_replace) {
  if (SameFile(swf, exe)) {
    Warn(TranslateText("The EXE file must not be the SWF file itself."));
    return false;
  }
  std::vector<uint8_t> movie;
  if (!platform::read_file_bytes(swf, &movie)) {
    Warn(TranslateText("Can't open your appointed .swf file"));
    return false;
  }
  if (!IsSwf(movie)) {
    Warn(FormatTranslated("%s is not an SWF movie.", swf.c_str()));
    return false;
  }
  // An overlong caption is refused here, not shortened.
  auto record = MakeExeMovieRecord(Swf2ExeFlags(options), caption, movie);
  if (!record) {
    Warn(TranslateText("The caption is too long: at most 253 bytes fit."));
    return false;
  }
  const fs::path player = player_file.empty() ? ExePlayerFile() : player_file;
  std::vector<uint8_t> image;
  if (player.empty() || !platform::read_file_bytes(player, &image)) {
    Warn(FormatTranslated("The movie player %s is missing from the program folder.", kPlayerFile));
    return false;
  }
  platform::pe::Resource resource;
  resource.type = platform::pe::ResourceKey::Name(u"SWF");
  resource.name = platform::pe::ResourceKey::Id(110);
  resource.language = 1033;
  resource.data = std::move(*record);
  std::string why;
  // Changes only the bytes in memory; the player file on disk stays as it is.
  if (!platform::pe::update_resource(&image, resource, &why)) {
    platform::log_line("Convert SWF to EXE: " + player.string() + ": " + why);
    Warn(TranslateText("UpdateResource() ERROR!"));
    return false;
  }
  std::error_code ec;
  if (fs::is_directory(exe, ec)) {
    Warn(FormatTranslated("Can't create %s", exe.c_str()));
    return false;
  }
  // Without a may_replace callback an existing file is replaced unasked.
  if (fs::exists(exe, ec) && may_replace && !may_replace(exe)) return false;
  // Built beside the target and renamed over it only when complete.
  platform::SafeFileWriter out;
  if (!out.open(exe)) {
    Warn(FormatTranslated("Can't create %s", exe.c_str()) + "\n" + out.error());
    return false;
  }
  if (std::fwrite(image.data(), 1, image.size(), out.file()) != image.size() || !out.commit()) {
    // The error text is copied before abandon(), so the message does not depend on the writer's
    // state afterwards.
    const std::string error = out.error();
    out.abandon();
    Warn(TranslateText("EndUpdateResource() ERROR!") + "\n" + error);
    return false;
  }
  return true;
}
