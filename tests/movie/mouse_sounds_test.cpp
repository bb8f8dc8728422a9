// The pointer set and the mouse-event sounds without a window: the three
// files the program writes (bytes laid out by hand, read back by python's
// struct module), hostile copies of them, the pointer folder's copy rules,
// and what the sound page's and the sound dialog's OK do to a project.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "items/sound_object.h"
#include "movie/mouse_sounds.h"
#include "movie/pointer_set.h"
#include "movie/vistrel.h"
#include "platform/app_folder.h"
#include "pointer_files.h"
#include "test_support.h"

namespace fs = std::filesystem;
using testsupport::Le;
using Bytes = std::vector<uint8_t>;

namespace {

// The program folder and the user's data folder of one test.
struct Folders {
  // Declared first because program and user_home are built from it, and members are initialised in
  // the order of declaration.
  testsupport::TempDir tmp;
  fs::path program = tmp / "program", user_home = tmp / "xdg";
  // Empty stands for a variable that was not set, and the destructor then removes it again.
  std::string old_xdg;
  // Moves both folders into the temporary one. The environment and the app folder belong to the
  // whole process, so only one Folders should live at a time, and it must exist before the code
  // under test looks up a path.
  Folders() {
    if (const char* x = std::getenv("XDG_DATA_HOME")) old_xdg = x;
    setenv("XDG_DATA_HOME", user_home.c_str(), 1);
    fs::create_directories(program / "mouse");
    fs::create_directories(program / "sound");
    platform::set_app_folder(program);
  }
  ~Folders() {
    platform::set_app_folder({});
    if (old_xdg.empty())
      unsetenv("XDG_DATA_HOME");
    else
      setenv("XDG_DATA_HOME", old_xdg.c_str(), 1);
  }
  // Asks the platform instead of using user_home, so the tests look exactly where the program
  // itself reads and writes.
  fs::path user() const { return platform::user_data_folder(); }
};

// Makes the parent folders too, so a test can write into a folder that does not exist yet.
void put(const fs::path& p, const Bytes& b) {
  fs::create_directories(p.parent_path());
  testsupport::write_file(p, b);
}

// Appends a string as the files hold it: a 32-bit length, then the bytes without a terminator.
// "hand.png" becomes 8 and eight bytes. Returning le allows further calls in a chain.
Le& str(Le& le, const std::string& s) {
  le.u32(uint32_t(s.size()));
  le.b.insert(le.b.end(), s.begin(), s.end());
  return le;
}

// python3 decodes a set file with struct and prints "x,y,name;" per entry.
std::string python_decode_pointers(const fs::path& file) {
  // The '<' formats read little-endian values without padding, which checks the layout
  // independently of the C++ reader. The assert makes python exit with an error when bytes are
  // left over after the last entry.
  const std::string script =
      "import struct,sys\n"
      "d=open(sys.argv[1],'rb').read();n,=struct.unpack_from('<i',d,0);o=4;r=''\n"
      "for _ in range(n):\n"
      "  x,y,l=struct.unpack_from('<iiI',d,o);o+=12;r+='%d,%d,%s;'%(x,y,d[o:o+l].decode());o+=l\n"
      "assert o==len(d)\n"
      "print(r,end='')\n";
  const fs::path py = file.parent_path() / "decode.py";
  std::ofstream(py) << script;
  std::string out;
  EXPECT_EQ(testsupport::run("python3 " + py.string() + " " + file.string(), &out), 0);
  return out;
}

}  // namespace

TEST(PointerSetFile, GoldenBytesAndRoundTrip) {
  EXPECT_EQ(write_pointer_records({}), (Bytes{0, 0, 0, 0}));
  Le one;
  // One entry, then its hot spot; y is negative to show that the coordinates are signed.
  one.i32(1).i32(3).i32(-2);
  str(one, "hand.png");
  EXPECT_EQ(write_pointer_records({{3, -2, "hand.png"}}), one.b);

  Folders f;
  PointerSet set;
  set.folder = f.user() / "mouse";
  set.path = f.user() / "mouse" / "arrow.dat";
  // The test does not make the mouse folder beforehand, so Save has to cope without it. An empty
  // set still writes its count of zero.
  ASSERT_TRUE(set.Save());
  EXPECT_EQ(testsupport::read_file(set.path), (Bytes{0, 0, 0, 0}));
  put(set.folder / "a.tga", pointerfix::tga(4, 6, 0xFF102030));
  ASSERT_NE(set.Add("a.tga", 1, 2), nullptr);
  ASSERT_NE(set.Add("b c.png", 7, 0), nullptr);  // listed without a picture
  EXPECT_EQ(set.Add("a.tga", 5, 5), nullptr);    // names are unique
  ASSERT_TRUE(set.Save());
  EXPECT_EQ(python_decode_pointers(set.path), "1,2,a.tga;7,0,b c.png;");

  PointerSet back;
  EXPECT_TRUE(back.Load(set.path, set.folder));
  ASSERT_EQ(back.entries.size(), 2u);
  EXPECT_EQ(back.entries[0]->name, "a.tga");
  EXPECT_EQ(back.entries[0]->hot_y, 2);
  ASSERT_TRUE(back.entries[0]->image);
  EXPECT_EQ(back.entries[0]->image->height, 6);
  EXPECT_EQ(back.entries[0]->image->bits, 32);
  EXPECT_FALSE(back.entries[1]->image);
  // An entry whose picture is missing stays in the list and reports a height of 0 instead of
  // failing.
  EXPECT_EQ(back.entries[1]->ImageHeight(), 0);
}

TEST(PointerSetFile, DamagedFilesKeepWhatIsSound) {
  // Appends one record with y fixed at 0 and returns the buffer, so a case can go on to add a
  // broken record by hand.
  auto entry = [](Le& le, int x, const std::string& name) -> Le& { return str(le.i32(x).i32(0), name); };
  // names is what must survive, and complete tells whether the reader got through the number of
  // entries the file promised. A count of 0x7FFFFFFF followed by one record gives that record and
  // complete false.
  struct Case {
    const char* what;
    Bytes bytes;
    std::vector<std::string> names;
    bool complete;
  } cases[] = {
      {"empty file", {}, {}, false},
      {"count only, no entries", Le().i32(0).b, {}, true},
      {"negative count", Le().i32(-5).b, {}, false},
      {"huge count", [&] { Le l; l.u32(0x7FFFFFFF); entry(l, 1, "a.png"); return l.b; }(), {"a.png"}, false},
      {"truncated name", [&] { Le l; l.i32(2); entry(l, 1, "a.png").i32(1).i32(1).u32(9).u8('x'); return l.b; }(),
       {"a.png"}, false},
      {"name length 2^31", [&] { Le l; l.i32(2); entry(l, 1, "a.png").i32(1).i32(1).u32(0x80000000u); return l.b; }(),
       {"a.png"}, false},
      {"unsafe names skipped",
       [&] {
         Le l;
         // All six records are well formed, so the file counts as complete although five of them
         // are dropped for their names.
         l.i32(6);
         entry(l, 1, "../up.png");
         entry(l, 1, "/etc/x.png");
         entry(l, 1, "a/b.png");
         entry(l, 1, "..");
         // The explicit length of 6 keeps the zero byte inside the name; without it the string
         // would end after "n".
         entry(l, 1, std::string("n\0.png", 6));
         entry(l, 1, "ok.tga");
         return l.b;
       }(),
       {"ok.tga"}, true},
  };
  for (const auto& c : cases) {
    // Starts as the opposite of the expected value, so a reader that never sets it fails the
    // check.
    bool complete = !c.complete;
    std::vector<std::string> names;
    for (auto& r : read_pointer_records(c.bytes, &complete)) names.push_back(r.name);
    EXPECT_EQ(names, c.names) << c.what;
    EXPECT_EQ(complete, c.complete) << c.what;
  }
}

TEST(PointerSetFile, PicturesByEndingAndTheProgramWideSetFromTheUsersCopy) {
  Folders f;
  const uint8_t red[4] = {255, 0, 0, 128};
  put(f.program / "mouse" / "BIG.PNG", pointerfix::png(5, 7, red));
  // The content is a good PNG, but the ending is not one the set accepts, so the entry loads
  // without a picture.
  put(f.program / "mouse" / "p.jpg", pointerfix::png(5, 7, red));
  put(f.program / "mouse" / "t.tga", pointerfix::tga(3, 3, 0x80FFFFFF));
  Le file;
  file.i32(3);
  str(file.i32(1).i32(1), "BIG.PNG");
  str(file.i32(0).i32(0), "p.jpg");
  str(file.i32(2).i32(2), "t.tga");
  put(f.program / "mouse" / "arrow.dat", file.b);

  // The user's folder has no set file yet, so the one in the program folder is read.
  LoadPointerSet();
  PointerSet& set = GlobalPointerSet();
  ASSERT_EQ(set.entries.size(), 3u);
  ASSERT_TRUE(set.entries[0]->image);  // the ending is compared lower-cased
  EXPECT_EQ(set.entries[0]->image->height, 7);
  EXPECT_FALSE(set.entries[1]->image);
  EXPECT_TRUE(set.entries[2]->image);
  EXPECT_EQ(set.entries[2]->folder, f.program / "mouse");

  // Saving goes to the user's copy, which is read first from then on.
  set.entries[2]->hot_x = 9;
  ASSERT_TRUE(set.Save());
  // The program's own copy must stay byte for byte as it was after the save.
  EXPECT_EQ(testsupport::read_file(f.program / "mouse" / "arrow.dat"), file.b);
  LoadPointerSet();
  ASSERT_EQ(GlobalPointerSet().entries.size(), 3u);
  EXPECT_EQ(GlobalPointerSet().entries[2]->hot_x, 9);
  // The list now comes from the user's copy while the picture still lies in the program folder, so
  // loading has to find it there.
  EXPECT_TRUE(GlobalPointerSet().entries[2]->image);
  // The global set outlives this test, while the folder its entries point to is removed with f.
  GlobalPointerSet().Clear();
}

TEST(PointerSetFile, AddingAFileNeverOverwrites) {
  Folders f;
  PointerSet set;
  set.folder = f.user() / "mouse";
  set.path = set.folder / "arrow.dat";
  // Two different pictures that share a file name below, so the contents show whether anything was
  // overwritten.
  const Bytes mine = pointerfix::tga(2, 2, 0xFF0000FF), other = pointerfix::tga(2, 2, 0xFF00FF00);
  put(f.tmp / "a" / "hand.tga", mine);
  put(f.tmp / "b" / "hand.tga", other);
  put(f.tmp / "b" / "taken.tga", other);
  // This file lies in the set's folder without being listed in the set, which is a different
  // refusal from a name already listed.
  put(set.folder / "taken.tga", mine);

  AddPointerRefusal why = AddPointerRefusal::none;
  PointerEntry* e = AddPointerFile(set, f.tmp / "a" / "hand.tga", 1, 1, &why);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(testsupport::read_file(set.folder / "hand.tga"), mine);
  EXPECT_TRUE(e->image);
  struct Case {
    const char* what;
    fs::path file;
    AddPointerRefusal why;
  } refused[] = {
      {"a name already in the set, from another folder", f.tmp / "b" / "hand.tga", AddPointerRefusal::name_in_set},
      {"another file of that name in the set's folder", f.tmp / "b" / "taken.tga", AddPointerRefusal::other_file_there},
      {"no file name", f.tmp / "..", AddPointerRefusal::unusable_name},
  };
  // Each refusal must give its own reason and leave both the files and the list alone, as the
  // checks after the loop confirm.
  for (const auto& c : refused) {
    EXPECT_EQ(AddPointerFile(set, c.file, 5, 5, &why), nullptr) << c.what;
    EXPECT_EQ(why, c.why) << c.what;
  }
  EXPECT_EQ(testsupport::read_file(set.folder / "hand.tga"), mine);
  EXPECT_EQ(testsupport::read_file(set.folder / "taken.tga"), mine);
  EXPECT_EQ(set.entries.size(), 1u);
  // The same bytes under the same name are the same picture.
  put(f.tmp / "c" / "taken.tga", mine);
  // The file already there has equal bytes, so nothing would be lost, and the entry is added under
  // the existing name.
  EXPECT_NE(AddPointerFile(set, f.tmp / "c" / "taken.tga", 0, 0), nullptr);
}

TEST(SoundListFiles, GoldenBytesRoundTripAndDamage) {
  Le ops;
  ops.i32(2);
  str(ops, "/home/u/a.wav");
  str(ops, "/x/doubleclick.wav");
  const std::vector<std::string> paths = {"/home/u/a.wav", "/x/doubleclick.wav"};
  EXPECT_EQ(write_custom_sounds(paths), ops.b);
  EXPECT_EQ(read_custom_sounds(ops.b), paths);
  Le ssc;
  ssc.i32(1);
  // The file puts the scheme's name first, then click, double click and key, while the struct
  // below holds the name last.
  for (const char* s : {"Soft", "c.wav", "", "k.wav"}) str(ssc, s);
  const std::vector<SoundScheme> schemes = {{"c.wav", "", "k.wav", "Soft"}};
  EXPECT_EQ(write_sound_schemes(schemes), ssc.b);
  EXPECT_EQ(read_sound_schemes(ssc.b), schemes);

  // paths and schemes are the numbers of entries that must survive. Cutting 3 bytes from the path
  // list breaks its second path and leaves 1; cutting 1 byte from the scheme list breaks its only
  // scheme and leaves 0.
  struct Case {
    const char* what;
    Bytes ops, ssc;
    size_t paths, schemes;
  } cases[] = {
      {"truncated", Bytes(ops.b.begin(), ops.b.end() - 3), Bytes(ssc.b.begin(), ssc.b.end() - 1), 1, 0},
      {"huge counts", [&] { Le l; l.u32(0x7FFFFFFF); str(l, "/a.wav"); return l.b; }(),
       [&] { Le l; l.u32(0x7FFFFFFF); for (const char* s : {"A", "a.wav", "", ""}) str(l, s); return l.b; }(), 1, 1},
      {"string length 2^31", Le().i32(1).u32(0x80000000u).b, Le().i32(1).u32(0x80000000u).b, 0, 0},
      {"unsafe names skipped",
       [&] { Le l; l.i32(3); str(l, "rel/a.wav"); str(l, "/x/../etc/b.wav"); str(l, "/ok/c.wav"); return l.b; }(),
       [&] {
         // One unusable file name drops the whole scheme, whichever field holds it, so "Up" and
         // "Abs" both go. Empty names are allowed, and "Fine" stays.
         Le l;
         l.i32(3);
         for (const char* s : {"Up", "../x.wav", "", ""}) str(l, s);
         for (const char* s : {"Abs", "", "/etc/passwd", ""}) str(l, s);
         for (const char* s : {"Fine", "", "", "k.wav"}) str(l, s);
         return l.b;
       }(),
       1, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_custom_sounds(c.ops).size(), c.paths) << c.what;
    EXPECT_EQ(read_sound_schemes(c.ssc).size(), c.schemes) << c.what;
  }

  Folders f;
  put(f.program / "sound" / "ssc.dat", ssc.b);
  // There is no list of custom paths in either folder; that gives an empty list and does not stop
  // the schemes from loading.
  SoundLists lists = LoadSoundLists();
  EXPECT_EQ(lists.schemes, schemes);
  EXPECT_TRUE(lists.custom_paths.empty());
  lists.custom_paths = paths;
  ASSERT_TRUE(SaveSoundLists(lists));
  EXPECT_EQ(testsupport::read_file(f.user() / "sound" / "ops.dat"), ops.b);
  EXPECT_EQ(testsupport::read_file(f.user() / "sound" / "ssc.dat"), ssc.b);
  // Both lists are saved to the user's folder, and the shipped scheme file is not touched.
  EXPECT_EQ(testsupport::read_file(f.program / "sound" / "ssc.dat"), ssc.b);
}

TEST(SoundChoices, NamesResolveExactly) {
  Folders f;
  put(f.program / "sound" / "click.wav", pointerfix::wav(1));
  put(f.program / "sound" / "clack.wav", pointerfix::wav(2));
  put(f.program / "sound" / "notes.txt", {});
  // Only the .wav files are listed, sorted by name, whatever order they were created in.
  EXPECT_EQ(ProgramSoundFiles(), (std::vector<std::string>{"clack.wav", "click.wav"}));
  SoundChoiceList list("Mute", ProgramSoundFiles(), {"/x/doubleclick.wav", "/y/click2.wav"});
  // Item 0 is the mute text, 1 and 2 are the program's files, 3 and 4 the custom paths, shown by
  // file name only.
  ASSERT_EQ(list.items().size(), 5u);
  EXPECT_EQ(list.items()[3].text, "doubleclick.wav");
  EXPECT_EQ(list.items()[3].data, 0);
  // Find needs the whole name in the same letters. "click" must not match "click.wav", nor be
  // found inside "doubleclick.wav". Anything unknown falls back to item 0, the mute item, with an
  // empty path.
  struct Case {
    std::string name;
    int item;
    fs::path file;
  } cases[] = {
      {"click.wav", 2, f.program / "sound" / "click.wav"},
      {"doubleclick.wav", 3, "/x/doubleclick.wav"},
      {"click", 0, {}},
      {"CLICK.WAV", 0, {}},
      {"", 0, {}},
      {"../x.wav", 0, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(list.Find(c.name), c.item) << c.name;
    EXPECT_EQ(list.Resolve(c.name), c.file) << c.name;
  }
  bool added = true;
  // Adding ignores upper and lower case, although Find does not, so this gives the item of the
  // shipped click.wav and adds nothing.
  EXPECT_EQ(list.AddCustom("/z/Click.WAV", &added), 2);  // the same name in other letters
  EXPECT_FALSE(added);
  // A new name goes to the end: five items were there, so its index is 5.
  EXPECT_EQ(list.AddCustom("/z/new.wav", &added), 5);
  EXPECT_TRUE(added);
  EXPECT_EQ(list.custom_paths().back(), "/z/new.wav");
}

namespace {

// A project with a click, a move, a key press, a double click and another key press. The move at
// 550 is there to show that it gets no sound.
std::unique_ptr<vistrel> Project(const fs::path& folder) {
  auto m = std::make_unique<vistrel>();
  m->init();
  m->folder = folder.string();
  m->name = "demo";
  fs::create_directories(folder);
  TrackLock(&m->track.record)->points = {{0, 0, 0, TRACK_CLICK, 500},
                                         {0, 0, 0, TRACK_MOVE, 550},
                                         {0, 0, 0, TRACK_KEY, 600},
                                         {0, 0, 0, TRACK_DOUBLE_CLICK, 700},
                                         {0, 0, 0, TRACK_KEY, 800}};
  return m;
}

// (start, file, kind, generated) of every sound object.
std::vector<std::tuple<uint32_t, std::string, uint32_t, int>> Sounds(const vistrel& m) {
  // Other kinds of object are passed over by the cast. The order is that of the object list, which
  // the expected vectors below rely on.
  std::vector<std::tuple<uint32_t, std::string, uint32_t, int>> out;
  for (auto& o : m.objects.objects())
    if (auto* s = dynamic_cast<const sound_object*>(o.get())) out.emplace_back(s->start_ms, s->wav_name, s->sound_kind, s->generated);
  return out;
}

}  // namespace

TEST(SoundPageOk, ProjectFilesAreCopiedAndDeletedSafely) {
  Folders f;
  testsupport::RecordingMessages quiet;
  const Bytes shipped = pointerfix::wav(1), narration = pointerfix::wav(9), outside = pointerfix::wav(5);
  put(f.program / "sound" / "click.wav", shipped);
  put(f.program / "sound" / "key.wav", pointerfix::wav(2));
  const fs::path dir = f.tmp / "proj";
  auto m = Project(dir);
  // The narration is "click.wav" too, a different file.
  put(dir / "click.wav", narration);
  // Makes the project's own click.wav the narration, so the shipped file of that name cannot
  // simply be copied over it.
  m->set_sound_file("click.wav");
  put(dir / "old.wav", pointerfix::wav(3));
  put(f.tmp / "x.wav", outside);
  m->track.click_sound = "old.wav";
  m->track.double_click_sound = "old.wav";
  // This name leads out of the project folder to a file that really exists, so a careless delete
  // would be noticed.
  m->track.key_sound = "../x.wav";
  // Creates the sound objects for the old names, so that applying the choices has something to
  // replace.
  m->make_mouse_sounds();
  SoundChoiceList list("Mute", ProgramSoundFiles(), {});
  ObjectRemover direct;

  // Click and double click share the file; only the click changes.
  std::string chosen[3] = {"click.wav", "old.wav", "key.wav"};
  ApplyTrackSounds(*m, chosen, list, direct);
  // click.wav is taken by other bytes, so the shipped sound is copied under the next free name,
  // and the track records that name.
  EXPECT_EQ(m->track.click_sound, "click1.wav");  // the narration keeps its name
  EXPECT_EQ(testsupport::read_file(dir / "click.wav"), narration);
  EXPECT_EQ(testsupport::read_file(dir / "click1.wav"), shipped);
  // The click no longer uses the file but the double click still does, so it must not be deleted
  // yet.
  EXPECT_TRUE(fs::exists(dir / "old.wav"));
  EXPECT_EQ(m->track.key_sound, "key.wav");
  EXPECT_EQ(testsupport::read_file(f.tmp / "x.wav"), outside);  // never deleted outside the project
  using S = std::tuple<uint32_t, std::string, uint32_t, int>;
  EXPECT_EQ(Sounds(*m), (std::vector<S>{{500, "click1.wav", 0, 1}, {600, "key.wav", 0, 1},
                                       {700, "old.wav", 0, 1}, {800, "key.wav", 0, 1}}));

  // Mute for the double click: nothing uses old.wav any more.
  chosen[1] = "";
  ApplyTrackSounds(*m, chosen, list, direct);
  EXPECT_FALSE(fs::exists(dir / "old.wav"));
  EXPECT_EQ(m->track.double_click_sound, "");
  // The narration's name as a track name is never deleted.
  m->track.click_sound = "click.wav";
  chosen[0] = "";
  ApplyTrackSounds(*m, chosen, list, direct);
  EXPECT_EQ(testsupport::read_file(dir / "click.wav"), narration);
  // A file a sound object of the author uses stays too.
  m->objects.append_object(ObjectPtr([] { auto* s = new sound_object(0, 0); s->wav_name = "key.wav"; return s; }()));
  chosen[2] = "";
  ApplyTrackSounds(*m, chosen, list, direct);
  EXPECT_TRUE(fs::exists(dir / "key.wav"));
  // All sounds made from the track are gone, and only the author's object at time 0 is left.
  EXPECT_EQ(Sounds(*m), (std::vector<S>{{0, "key.wav", 0, 0}}));
}

TEST(MouseSoundDialogOk, MarkedObjectsAreReplacedNotAdded) {
  Folders f;
  testsupport::RecordingMessages quiet;
  put(f.program / "defclick.wav", pointerfix::wav(1));
  put(f.program / "defkey.wav", pointerfix::wav(2));
  const fs::path dir = f.tmp / "proj";
  auto m = Project(dir);
  ObjectRemover direct;
  // Without marked sound objects the dialog starts from the default choice.
  EXPECT_EQ(ReadMouseSoundChoice(*m), MouseSoundChoice{});

  // The numbers are the modes for click and key: 0 is no sound, 1 the default sound, 2 the named
  // file. Here clicks use the default and keys use typing.wav.
  const MouseSoundChoice choice{1, 2, "", "typing.wav"};
  ApplyMouseSoundChoice(*m, choice, direct);
  const auto first = Sounds(*m);
  ApplyMouseSoundChoice(*m, choice, direct);
  // Applying the same choice again first removes the marked objects, so the list stays at four
  // instead of growing to eight.
  EXPECT_EQ(Sounds(*m), first);
  using S = std::tuple<uint32_t, std::string, uint32_t, int>;
  // Kind 1000 marks click sounds and 1001 key sounds. A double click gets the click sound, and the
  // generated flag stays 0, unlike the sounds the track makes.
  EXPECT_EQ(first, (std::vector<S>{{500, "defclick.wav", 1000, 0}, {600, "typing.wav", 1001, 0},
                                   {700, "defclick.wav", 1000, 0}, {800, "typing.wav", 1001, 0}}));
  EXPECT_EQ(testsupport::read_file(dir / "defclick.wav"), pointerfix::wav(1));
  // The default key sound was not chosen, so its file is not copied into the project.
  EXPECT_FALSE(fs::exists(dir / "defkey.wav"));
  EXPECT_EQ(ReadMouseSoundChoice(*m), choice);

  // A later marked object wins when the dialog opens.
  static_cast<sound_object*>(std::next(m->objects.objects().begin(), 2)->get())->wav_name = "other.wav";
  EXPECT_EQ(ReadMouseSoundChoice(*m), (MouseSoundChoice{2, 2, "other.wav", "typing.wav"}));

  // Only a double click and a key press; default click sound, no key sound.
  TrackLock(&m->track.record)->points = {{0, 0, 0, TRACK_DOUBLE_CLICK, 900}, {0, 0, 0, TRACK_KEY, 950}};
  ApplyMouseSoundChoice(*m, {1, 0, "", ""}, direct);
  // The four objects of the earlier track are replaced by one: the double click gets the default
  // sound and the key press gets none.
  EXPECT_EQ(Sounds(*m), (std::vector<S>{{900, "defclick.wav", 1000, 0}}));

  // Another "defclick.wav" of the author's is neither overwritten nor played
  // for the default: the copy takes the next name, which the dialog then
  // shows as a custom sound.
  put(dir / "defclick.wav", pointerfix::wav(7));
  ApplyMouseSoundChoice(*m, {1, 0, "", ""}, direct);
  EXPECT_EQ(Sounds(*m), (std::vector<S>{{900, "defclick1.wav", 1000, 0}}));
  EXPECT_EQ(testsupport::read_file(dir / "defclick.wav"), pointerfix::wav(7));
  EXPECT_EQ(testsupport::read_file(dir / "defclick1.wav"), pointerfix::wav(1));
  // The choice is read back from the file name alone, and defclick1.wav is not the default's name,
  // so the mode becomes 2.
  EXPECT_EQ(ReadMouseSoundChoice(*m), (MouseSoundChoice{2, 0, "defclick1.wav", ""}));
}

// What the build puts into the program folder: sox reads every sound (short,
// not silent) and every pointer of the set loads with its hot spot inside.
TEST(ShippedMouseData, SoundsAndPointersAreSound) {
  const fs::path program = ORV_PROGRAM_DIR;
  ASSERT_TRUE(fs::exists(program / "mouse" / "arrow.dat")) << "the build makes the program folder's mouse data";
  std::vector<fs::path> sounds = {program / "defclick.wav", program / "defkey.wav"};
  for (const auto& e : fs::directory_iterator(program / "sound"))
    if (e.path().extension() == ".wav") sounds.push_back(e.path());
  // The two default sounds are always in the list, so this asks for at least three more in the
  // sound folder.
  ASSERT_GE(sounds.size(), 5u);
  // Without sox the length and loudness checks are left out, while the pointer and scheme checks
  // below still run.
  if (testsupport::have_tool("sox")) {
    for (const fs::path& s : sounds) {
      std::string out;
      // sox prints its statistics on the error stream, so that is joined to the output read here.
      ASSERT_EQ(testsupport::run("sox " + s.string() + " -n stat 2>&1", &out), 0) << s;
      // Finds the label and reads the number after the next colon. A missing label gives -1, which
      // fails the lower bounds below.
      const auto value = [&](const std::string& key) {
        const size_t at = out.find(key);
        return at == std::string::npos ? -1.0 : std::atof(out.c_str() + out.find(':', at) + 1);
      };
      const double length = value("Length (seconds)"), peak = value("Maximum amplitude");
      EXPECT_GT(length, 0.01) << s;
      EXPECT_LT(length, 0.5) << s;
      EXPECT_GT(peak, 0.1) << s;
    }
  }
  PointerSet set;
  ASSERT_TRUE(set.Load(program / "mouse" / "arrow.dat", program / "mouse"));
  ASSERT_GE(set.entries.size(), 4u);
  for (const auto& e : set.entries) {
    ASSERT_TRUE(e->image) << e->name;
    EXPECT_EQ(e->image->bits, 32) << e->name;
    // The hot spot must lie on a pixel: in a picture 32 wide, x may be 0 to 31.
    EXPECT_TRUE(e->hot_x >= 0 && e->hot_x < e->image->width && e->hot_y >= 0 && e->hot_y < e->image->height) << e->name;
  }
  // The shipped schemes name shipped sounds.
  std::vector<uint8_t> ssc = testsupport::read_file(program / "sound" / "ssc.dat");
  bool complete = false;
  const auto schemes = read_sound_schemes(ssc, &complete);
  EXPECT_TRUE(complete);
  ASSERT_FALSE(schemes.empty());
  // An empty name means the scheme has no sound for that event, so only names that are given need
  // a file.
  for (const SoundScheme& s : schemes)
    for (const std::string* name : {&s.click, &s.double_click, &s.key})
      EXPECT_TRUE(name->empty() || fs::exists(program / "sound" / *name)) << s.name << ": " << *name;
}
