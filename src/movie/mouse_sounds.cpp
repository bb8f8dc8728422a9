/*
 * Picks, stores and applies the sounds heard at mouse clicks and key presses. The two list files
 * are parsed through a bounds-checked reader and fill a choice list whose names resolve to files
 * on disk. Applying a choice copies such a file into the project folder, records the resulting
 * name and replaces the sound objects concerned. Removal goes through the remover passed in, so
 * the caller decides what else happens to a removed object, and old objects go before new ones are
 * made.
 */
#include "movie/mouse_sounds.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "items/group_object.h"
#include "items/sound_object.h"
#include "movie/vistrel.h"
#include "platform/app_folder.h"
#include "platform/le_bytes.h"
#include "platform/message_service.h"
#include "platform/safe_file.h"

namespace fs = std::filesystem;

namespace {

constexpr uintmax_t kMaxListFileBytes = 16u << 20;
constexpr const char* kCustomSoundsFile = "sound\\ops.dat";
constexpr const char* kSchemesFile = "sound\\ssc.dat";

// Little-endian whatever the host: 0x01020304 goes out as 04 03 02 01, which Reader::u32 reads
// back through le32.
void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put_string(std::vector<uint8_t>& out, const std::string& s) {
  put32(out, static_cast<uint32_t>(s.size()));
  out.insert(out.end(), s.begin(), s.end());
}

// A cursor over the bytes of a list file that never reads past them.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  size_t left() const { return bytes_.size() - at_; }
  bool u32(uint32_t* v) {
    if (left() < 4) return false;
    *v = platform::le32(bytes_.data() + at_);
    at_ += 4;
    return true;
  }
  bool string(std::string* s) {
    uint32_t length = 0;
    // left() is taken after the four length bytes were consumed, so the length is measured against
    // the text alone. On failure the cursor may already stand past the length, so callers stop
    // reading.
    if (!u32(&length) || length > kMaxSoundListString || length > left()) return false;
    s->assign(reinterpret_cast<const char*>(bytes_.data() + at_), length);
    at_ += length;
    return true;
  }
  // A list's count; -1 when there is none. Each entry is read through
  // string(), which fails once the bytes run out, so a huge count costs
  // nothing.
  int64_t count() {
    uint32_t n = 0;
    if (!u32(&n)) return -1;
    const int32_t count = static_cast<int32_t>(n);
    return count < 0 ? -1 : count;
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t at_ = 0;
};

// The stored length lets a string hold a zero byte, at which a C file call would cut the path
// short, so such strings are refused.
bool usable_custom_path(const std::string& s) {
  if (s.empty() || s.find('\0') != std::string::npos) return false;
  const fs::path p(s);
  if (!p.is_absolute() || !is_plain_file_name(p.filename().string())) return false;
  for (const fs::path& step : p)
    if (step == "." || step == "..") return false;
  return true;
}

bool usable_sound_name(const std::string& s) {
  return s.empty() || (is_plain_file_name(s) && s.find('\0') == std::string::npos);
}

bool read_list_file(const char* name, std::vector<uint8_t>* bytes) {
  const fs::path path = platform::find_data_file(name);
  std::error_code ec;
  if (path.empty() || fs::file_size(path, ec) > kMaxListFileBytes || ec) return false;
  return platform::read_file_bytes(path, bytes);
}

bool write_list_file(const char* name, const std::vector<uint8_t>& bytes) {
  const fs::path path = platform::user_data_folder() / platform::data_relative_path(name);
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  platform::SafeFileWriter out;
  if (!out.open(path)) return false;
  if (std::fwrite(bytes.data(), 1, bytes.size(), out.file()) != bytes.size()) return false;
  return out.commit();
}

bool same_content(const fs::path& a, const fs::path& b) {
  std::vector<uint8_t> x, y;
  const bool ra = platform::read_file_bytes(a, &x), rb = platform::read_file_bytes(b, &y);
  return ra == rb && x == y;
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Goes down through nested groups, so a sound at any depth reaches f.
void for_each_sound(const timeline_object& o, const std::function<void(const sound_object&)>& f) {
  if (auto* s = dynamic_cast<const sound_object*>(&o)) f(*s);
  if (auto* g = dynamic_cast<const group_object*>(&o))
    for (const auto& c : g->children) for_each_sound(*c, f);
}

}  // namespace

std::vector<uint8_t> write_custom_sounds(const std::vector<std::string>& paths) {
  std::vector<uint8_t> out;
  put32(out, static_cast<uint32_t>(paths.size()));
  for (const std::string& p : paths) put_string(out, p);
  return out;
}

std::vector<uint8_t> write_sound_schemes(const std::vector<SoundScheme>& schemes) {
  std::vector<uint8_t> out;
  put32(out, static_cast<uint32_t>(schemes.size()));
  for (const SoundScheme& s : schemes) {
    // The name goes first although the struct declares it last; read_sound_schemes takes the four
    // strings in this same order.
    put_string(out, s.name);
    put_string(out, s.click);
    put_string(out, s.double_click);
    put_string(out, s.key);
  }
  return out;
}

std::vector<std::string> read_custom_sounds(std::span<const uint8_t> bytes, bool* complete) {
  std::vector<std::string> paths;
  if (complete) *complete = false;
  Reader in(bytes);
  const int64_t count = in.count();
  if (count < 0) return paths;
  for (int64_t i = 0; i < count; ++i) {
    std::string s;
    if (!in.string(&s)) return paths;
    // A refused path is dropped, yet the cursor has moved past it, so the following entries still
    // line up and the list can still count as complete.
    if (usable_custom_path(s)) paths.push_back(std::move(s));
  }
  if (complete) *complete = true;
  return paths;
}

std::vector<SoundScheme> read_sound_schemes(std::span<const uint8_t> bytes, bool* complete) {
  std::vector<SoundScheme> schemes;
  if (complete) *complete = false;
  Reader in(bytes);
  const int64_t count = in.count();
  if (count < 0) return schemes;
  for (int64_t i = 0; i < count; ++i) {
    SoundScheme s;
    // An entry cut short is dropped whole: a file that promises 3 schemes and ends inside the
    // third gives at most 2 and leaves complete false.
    if (!in.string(&s.name) || !in.string(&s.click) || !in.string(&s.double_click) || !in.string(&s.key))
      return schemes;
    if (!s.name.empty() && s.name.find('\0') == std::string::npos && usable_sound_name(s.click) &&
        usable_sound_name(s.double_click) && usable_sound_name(s.key))
      schemes.push_back(std::move(s));
  }
  if (complete) *complete = true;
  return schemes;
}

SoundLists LoadSoundLists() {
  SoundLists lists;
  std::vector<uint8_t> bytes;
  bool complete = true;
  if (read_list_file(kCustomSoundsFile, &bytes)) {
    lists.custom_paths = read_custom_sounds(bytes, &complete);
    if (!complete) platform::log_line("sound\\ops.dat is damaged; the files before the damage are kept");
  }
  bytes.clear();
  if (read_list_file(kSchemesFile, &bytes)) {
    lists.schemes = read_sound_schemes(bytes, &complete);
    if (!complete) platform::log_line("sound\\ssc.dat is damaged; the schemes before the damage are kept");
  }
  return lists;
}

bool SaveSoundLists(const SoundLists& lists) {
  // Both results are taken before they are combined, so a failed first file does not keep the
  // second from being written.
  const bool a = write_list_file(kCustomSoundsFile, write_custom_sounds(lists.custom_paths));
  const bool b = write_list_file(kSchemesFile, write_sound_schemes(lists.schemes));
  return a && b;
}

std::vector<std::string> ProgramSoundFiles() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const fs::path& base : {platform::user_data_folder(), platform::GetAppFolder()}) {
    for (fs::directory_iterator it(base / "sound", ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (name.size() > 4 && lower(name.substr(name.size() - 4)) == ".wav" && it->is_regular_file(ec))
        names.push_back(name);
    }
    ec.clear();
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// With two program sounds and one custom file the items are 0 mute, 1 and 2 the program sounds,
// and 3 the custom file with data 0. Item 0 has data -1 as well, so code must rule out index 0
// before it reads -1 as a program sound.
SoundChoiceList::SoundChoiceList(std::string mute_text, const std::vector<std::string>& program_sounds,
                                 const std::vector<std::string>& custom_paths) {
  items_.push_back({std::move(mute_text), -1});
  for (const std::string& s : program_sounds) items_.push_back({s, -1});
  for (const std::string& p : custom_paths) {
    custom_.push_back(p);
    items_.push_back({fs::path(p).filename().string(), static_cast<int>(custom_.size() - 1)});
  }
}

// The search starts at 1, so a name equal to the mute text is not matched by item 0. The first
// match wins, which puts a program sound before a custom file of the same name.
int SoundChoiceList::Find(const std::string& name) const {
  if (name.empty()) return 0;
  for (size_t i = 1; i < items_.size(); ++i)
    if (items_[i].text == name) return static_cast<int>(i);
  return 0;
}

int SoundChoiceList::FindStored(const std::string& stored, const fs::path& project_folder) const {
  if (const int listed = Find(stored)) return listed;
  std::error_code ec;
  if (!is_plain_file_name(stored) || project_folder.empty() || !fs::is_regular_file(project_folder / stored, ec))
    return 0;
  for (size_t i = 1; i < items_.size(); ++i) {
    const fs::path listed(items_[i].text);
    const std::string stem = listed.stem().string(), ext = listed.extension().string();
    // For a listed ding.wav and a stored ding12.wav the stem is ding, the extension .wav and the
    // number 12. The length test (10 against 8) guarantees at least one character between them, so
    // number[0] below exists.
    if (stored.size() <= stem.size() + ext.size() || stored.compare(0, stem.size(), stem) != 0 ||
        stored.compare(stored.size() - ext.size(), ext.size(), ext) != 0)
      continue;
    const std::string number = stored.substr(stem.size(), stored.size() - stem.size() - ext.size());
    // CopyIntoProject counts from 1 and writes no leading zeros, so ding0.wav or ding01.wav cannot
    // be one of its copies.
    if (number[0] == '0' || !std::all_of(number.begin(), number.end(), [](unsigned char c) { return std::isdigit(c); }))
      continue;
    const fs::path source = Resolve(items_[i].text);
    if (!source.empty() && same_content(source, project_folder / stored)) return static_cast<int>(i);
  }
  return 0;
}

fs::path SoundChoiceList::Resolve(const std::string& name) const {
  const int i = Find(name);
  if (i == 0 || !is_plain_file_name(name)) return {};
  if (items_[size_t(i)].data < 0) {
    // When find_data_file finds nothing, the program folder's path is returned untested, so a
    // non-empty result does not prove that the file exists.
    fs::path p = platform::find_data_file("sound\\" + name);
    return p.empty() ? platform::GetAppFolder() / "sound" / name : p;
  }
  for (const std::string& p : custom_)
    if (fs::path(p).filename() == name) return p;
  return {};
}

int SoundChoiceList::AddCustom(const fs::path& file, bool* added) {
  const std::string name = file.filename().string();
  *added = false;
  // Comparing without letter case keeps Ding.wav from being added beside ding.wav; the file passed
  // in is then ignored and the listed one stands for it.
  for (size_t i = 1; i < items_.size(); ++i)
    if (lower(items_[i].text) == lower(name)) return static_cast<int>(i);
  custom_.push_back(file.string());
  items_.push_back({name, static_cast<int>(custom_.size() - 1)});
  *added = true;
  return static_cast<int>(items_.size() - 1);
}

void ObjectRemover::RemoveObjects(vistrel& movie, const std::function<bool(const timeline_object&)>& doomed) {
  auto& list = movie.objects.objects();
  // erase returns the following iterator, so the loop steps on by itself only when it keeps the
  // object. Groups are tested as whole objects; their children are not visited.
  for (auto it = list.begin(); it != list.end();)
    it = doomed(**it) ? list.erase(it) : std::next(it);
}

void RemakeMouseSounds(vistrel& movie, ObjectRemover& remover) {
  remover.RemoveObjects(movie, [](const timeline_object& o) {
    auto* s = dynamic_cast<const sound_object*>(&o);
    return s && s->generated;
  });
  movie.make_mouse_sounds();
}

// Names are compared with letter case. Generated sounds do not count, because RemakeMouseSounds
// replaces them from the track names.
bool ProjectFileInUse(const vistrel& movie, const std::string& name, int skip_event) {
  if (name.empty()) return false;
  const std::string* track[3] = {&movie.track.click_sound, &movie.track.double_click_sound, &movie.track.key_sound};
  for (int i = 0; i < 3; ++i)
    if (i != skip_event && *track[i] == name) return true;
  if (movie.sound_file_name() == name) return true;
  bool used = false;
  for (const auto& o : movie.objects.objects())
    for_each_sound(*o, [&](const sound_object& s) { used = used || (!s.generated && s.wav_name == name); });
  return used;
}

std::string CopyIntoProject(const fs::path& source, const fs::path& project_folder, const std::string& name) {
  std::error_code ec;
  if (!is_plain_file_name(name) || !fs::is_regular_file(source, ec)) return {};
  const fs::path n(name);
  const std::string stem = n.stem().string(), ext = n.extension().string();
  // If ding.wav exists with other bytes, ding1.wav is tried next, then ding2.wav and so on up to
  // ding999.wav; after that the result is empty.
  for (int i = 0; i < 1000; ++i) {
    const std::string candidate = i == 0 ? name : stem + std::to_string(i) + ext;
    const fs::path target = project_folder / candidate;
    if (fs::exists(target, ec)) {
      if (fs::equivalent(source, target, ec) || same_content(source, target)) return candidate;
      continue;
    }
    // With none, copy_file reports an error if the target has appeared since the exists test,
    // instead of replacing it.
    fs::copy_file(source, target, fs::copy_options::none, ec);
    if (ec) {
      platform::log_line("cannot copy " + source.string() + " into the project: " + ec.message());
      return {};
    }
    return candidate;
  }
  return {};
}

void ApplyTrackSounds(vistrel& movie, const std::string (&chosen)[3], const SoundChoiceList& sounds,
                      ObjectRemover& remover) {
  std::string* track[3] = {&movie.track.click_sound, &movie.track.double_click_sound, &movie.track.key_sound};
  const fs::path folder(movie.folder);
  for (int i = 0; i < 3; ++i) {
    if (chosen[i] == *track[i]) continue;
    const std::string old = *track[i];
    // Another event may take the same file in this OK.
    bool kept = false;
    // Say click goes from a.wav to b.wav while double click goes to a.wav. The track does not show
    // the second change until its own turn, so the chosen names are searched too; otherwise a.wav
    // could be deleted on the first pass.
    for (int j = 0; j < 3; ++j)
      if (j != i && chosen[j] == old) kept = true;
    std::string stored = chosen[i];
    if (!chosen[i].empty()) {
      const fs::path source = sounds.Resolve(chosen[i]);
      const std::string copied = source.empty() || folder.empty() ? std::string() : CopyIntoProject(source, folder, chosen[i]);
      if (!copied.empty()) stored = copied;
    }
    *track[i] = stored;
    // The track already holds the new name here, so ProjectFileInUse counts it. If ding1.wav was
    // stored and ding.wav is chosen, CopyIntoProject may find the same bytes in ding1.wav and
    // return that name again; this test then keeps the file.
    if (!kept && is_plain_file_name(old) && !folder.empty() && !ProjectFileInUse(movie, old)) {
      std::error_code ec;
      const fs::path doomed = folder / old;
      // weakly_canonical resolves links, so an entry that links into another folder has a
      // different parent and is left alone.
      if (fs::weakly_canonical(doomed, ec).parent_path() == fs::weakly_canonical(folder, ec))
        fs::remove(doomed, ec);
    }
  }
  RemakeMouseSounds(movie, remover);
}

MouseSoundChoice ReadMouseSoundChoice(const vistrel& movie) {
  MouseSoundChoice c;
  for (const auto& o : movie.objects.objects()) {
    auto* s = dynamic_cast<const sound_object*>(o.get());
    if (!s) continue;
    if (s->sound_kind == SOUND_CLICK) {
      if (s->wav_name != kDefaultClickSound) {
        c.click = 2;
        c.click_file = s->wav_name;
      } else {
        c.click = 1;
      }
    } else if (s->sound_kind == SOUND_KEY) {
      if (s->wav_name != kDefaultKeySound) {
        c.key = 2;
        c.key_file = s->wav_name;
      } else {
        c.key = 1;
      }
    }
  }
  return c;
}

void ApplyMouseSoundChoice(vistrel& movie, const MouseSoundChoice& choice, ObjectRemover& remover) {
  // This has to precede the appending below, since the new objects carry the same marks and would
  // be removed with the old ones.
  remover.RemoveObjects(movie, [](const timeline_object& o) {
    auto* s = dynamic_cast<const sound_object*>(&o);
    return s && (s->sound_kind == SOUND_CLICK || s->sound_kind == SOUND_KEY);
  });
  const fs::path folder(movie.folder);
  auto file_of = [&](int kind, const char* default_name, const std::string& custom) -> std::string {
    if (kind == 2) return is_plain_file_name(custom) ? custom : std::string();
    if (kind != 1) return {};
    const fs::path source = platform::find_data_file(default_name);
    const std::string copied = folder.empty() ? std::string() : CopyIntoProject(source, folder, default_name);
    // If the copy fails or the movie has no folder, the default name is still used, so the sound
    // objects are made anyway.
    return copied.empty() ? std::string(default_name) : copied;
  };
  const std::string click = file_of(choice.click, kDefaultClickSound, choice.click_file);
  const std::string key = file_of(choice.key, kDefaultKeySound, choice.key_file);
  // Times are gathered under the track's lock and the objects are appended after it is released. A
  // press whose sound name is empty gets no entry and so no object.
  std::vector<std::pair<uint32_t, bool>> points;
  {
    ConstTrackLock t(&movie.track.record);
    for (const auto& p : t->points) {
      if ((p.kind == TRACK_CLICK || p.kind == TRACK_DOUBLE_CLICK) && !click.empty()) points.push_back({p.time_ms, false});
      if (p.kind == TRACK_KEY && !key.empty()) points.push_back({p.time_ms, true});
    }
  }
  for (const auto& [time, is_key] : points) {
    auto* sound = new sound_object(time, time);
    sound->wav_name = is_key ? key : click;
    sound->sound_kind = is_key ? SOUND_KEY : SOUND_CLICK;
    movie.objects.append_object(ObjectPtr(sound));
  }
}
