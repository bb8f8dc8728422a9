#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/app_folder.h"
#include "recorder/hook_binding.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr unsigned long kWindow = 0x2A00007;

// A stand-in library, opened a second time by the test to read its counters
// (the same file, so the same loaded object as the binding's).
class Fake {
 public:
  explicit Fake(const fs::path& file) : handle_(dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    EXPECT_NE(handle_, nullptr) << dlerror();
  }
  ~Fake() {
    if (handle_) dlclose(handle_);
  }
  int installs() { return call<int>("fake_installs"); }
  int removes() { return call<int>("fake_removes"); }
  unsigned long last_target() { return call<unsigned long>("fake_last_target"); }
  void set_install_result(int r) { reinterpret_cast<void (*)(int)>(dlsym(handle_, "fake_set_install_result"))(r); }
  HookInputInfo* info() { return call<HookInputInfo*>("RnGetInputInfo"); }

 private:
  template <class R>
  R call(const char* name) {
    auto fn = reinterpret_cast<R (*)()>(dlsym(handle_, name));
    EXPECT_NE(fn, nullptr) << name;
    return fn ? fn() : R{};
  }
  void* handle_;
};

bool mapped(const fs::path& file) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.size() >= file.native().size() && line.compare(line.size() - file.native().size(), std::string::npos,
                                                            file.native()) == 0)
      return true;
  return false;
}

class HookBinding : public testing::Test {
 protected:
  void SetUp() override { cwd_ = fs::current_path(); }
  void TearDown() override {
    UnloadHookLibrary();
    fs::current_path(cwd_);
  }
  // Puts a stand-in ("full" or "partial") into a folder as libtarnhook.so.
  static fs::path install_fake(const fs::path& folder, const char* kind) {
    const fs::path target = folder / "libtarnhook.so";
    fs::copy_file(fs::path(FAKE_HOOK_DIR) / (std::string("fake_") + kind) / "libtarnhook.so", target,
                  fs::copy_options::overwrite_existing);
    return target;
  }
  fs::path cwd_;
};

TEST_F(HookBinding, TheLibraryComesFromTheProgramFolderByAbsolutePathOnly) {
  testsupport::TempDir app, elsewhere;
  platform::set_app_folder(app.path());
  EXPECT_EQ(hook_library_path(), app.path() / "libtarnhook.so");
  EXPECT_TRUE(hook_library_path().is_absolute());

  // A library of that name in the current folder is never taken.
  const fs::path planted = install_fake(elsewhere.path(), "full");
  fs::current_path(elsewhere.path());
  EXPECT_EQ(LoadHookLibrary(kWindow), 1);
  EXPECT_EQ(hook_input_info(), nullptr);
  EXPECT_FALSE(mapped(planted));
  UnloadHookLibrary();

  // The program folder's copy is, and only it.
  const fs::path real = install_fake(app.path(), "full");
  ASSERT_EQ(LoadHookLibrary(kWindow), 6);
  EXPECT_TRUE(mapped(real));
  EXPECT_FALSE(mapped(planted));
  {
    Fake fake(real);
    EXPECT_EQ(fake.installs(), 1);
    EXPECT_EQ(fake.last_target(), kWindow);
    EXPECT_EQ(hook_input_info(), fake.info());
  }
  UnloadHookLibrary();
  EXPECT_FALSE(mapped(real));

  // A program folder given relatively still loads by absolute path.
  fs::current_path(app.path().parent_path());
  platform::set_app_folder(app.path().filename());
  EXPECT_EQ(hook_library_path(), app.path() / "libtarnhook.so");
  EXPECT_EQ(LoadHookLibrary(kWindow), 6);
  EXPECT_TRUE(mapped(real));
}

TEST_F(HookBinding, ResultCodesAndTheInputRecordFollowTheLibrary) {
  testsupport::TempDir app;
  platform::set_app_folder(app.path());
  EXPECT_EQ(hook_library_error_text(), "Can't load \"libtarnhook.so\"");
  EXPECT_FALSE(IsNative64BitSystem());

  const fs::path lib = install_fake(app.path(), "full");
  Fake fake(lib);
  HookInputInfo got{};

  // Installation refused: 3, the record is known, and unbinding still removes.
  fake.set_install_result(0);
  EXPECT_EQ(LoadHookLibrary(kWindow), 3);
  EXPECT_EQ(hook_input_info(), fake.info());
  UnloadHookLibrary();
  EXPECT_EQ(fake.removes(), 1);
  EXPECT_EQ(hook_input_info(), nullptr);
  EXPECT_FALSE(read_hook_input_info(&got));

  // Hooked: the record reads through, until cleared or unbound.
  fake.set_install_result(1);
  ASSERT_EQ(LoadHookLibrary(kWindow), 6);
  fake.info()->event_cursor = 77;
  fake.info()->event_x = 640;
  fake.info()->event_y = -3;
  fake.info()->event_tick = 123456;
  ASSERT_TRUE(read_hook_input_info(&got));
  EXPECT_EQ(got.event_cursor, 77u);
  EXPECT_EQ(got.event_x, 640);
  EXPECT_EQ(got.event_y, -3);
  EXPECT_EQ(got.event_tick, 123456u);
  clear_hook_input_info();
  EXPECT_EQ(hook_input_info(), nullptr);
  EXPECT_FALSE(read_hook_input_info(&got));

  // Binding again without unbinding first removes the earlier hooks: one
  // recording never has two installations.
  const int removes = fake.removes();
  ASSERT_EQ(LoadHookLibrary(kWindow + 1), 6);
  EXPECT_EQ(fake.removes(), removes + 1);
  EXPECT_EQ(fake.last_target(), kWindow + 1);
  UnloadHookLibrary();
  EXPECT_EQ(fake.removes(), removes + 2);
  // Unbinding twice calls nothing more.
  UnloadHookLibrary();
  EXPECT_EQ(fake.removes(), removes + 2);
}

TEST_F(HookBinding, ALibraryWithoutRemoveIsRefused) {
  testsupport::TempDir app;
  platform::set_app_folder(app.path());
  const fs::path lib = install_fake(app.path(), "partial");
  EXPECT_EQ(LoadHookLibrary(kWindow), 2);
  Fake fake(lib);
  EXPECT_EQ(fake.installs(), 0);
  EXPECT_EQ(hook_input_info(), fake.info());
  UnloadHookLibrary();
  EXPECT_EQ(hook_input_info(), nullptr);
}

}  // namespace
