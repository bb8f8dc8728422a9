/*
 * Gives the recorder tests a sound setup of their own, on any machine. Both classes work by
 * changing environment variables of the test process, which ALSA and the PulseAudio client then
 * read, and they put the old values back at destruction. One rewrites an ALSA configuration file
 * and makes ALSA read it again after each change; the other runs a PulseAudio child process and
 * waits until it answers. The environment belongs to the whole process, so objects that change the
 * same variable have to be destroyed in reverse order of creation.
 */
#include "sound_fixture.h"

#include <alsa/asoundlib.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace {
// Unset and empty are different states, so had is kept beside the value; put_back needs it to
// choose between setenv and unsetenv.
void remember(const char* name, std::string* value, bool* had) {
  const char* v = std::getenv(name);
  *had = v != nullptr;
  if (v) *value = v;
}
void put_back(const char* name, const std::string& value, bool had) {
  if (had)
    setenv(name, value.c_str(), 1);
  else
    unsetenv(name);
}
}  // namespace

SoundFixture::SoundFixture() {
  remember("XDG_CONFIG_HOME", &saved_xdg_, &had_xdg_);
  remember("PULSE_SERVER", &saved_pulse_server_, &had_pulse_server_);
  remember("PULSE_CLIENTCONFIG", &saved_pulse_config_, &had_pulse_config_);
  // An ofstream does not create folders, so this comes before write_config opens its file.
  std::filesystem::create_directories(dir_ / "config/alsa");
  std::ofstream(dir_ / "client.conf") << "autospawn = no\n";
  setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
  // Nothing here creates this socket, and autospawn = no above keeps the client library from
  // starting a server for it.
  setenv("PULSE_SERVER", ("unix:" + (dir_ / "no-server").string()).c_str(), 1);
  setenv("PULSE_CLIENTCONFIG", (dir_ / "client.conf").c_str(), 1);
  write_config("type null");
}

SoundFixture::~SoundFixture() {
  put_back("XDG_CONFIG_HOME", saved_xdg_, had_xdg_);
  put_back("PULSE_SERVER", saved_pulse_server_, had_pulse_server_);
  put_back("PULSE_CLIENTCONFIG", saved_pulse_config_, had_pulse_config_);
  // Comes after the variables are back, so that the next use of ALSA reads its configuration under
  // the restored environment.
  snd_config_update_free_global();
}

void SoundFixture::write_config(const std::string& pcm) {
  std::ofstream(dir_ / "config/alsa/asoundrc")
      << "pcm.!default { " << pcm << " }\nctl.!default { type hw card 99 }\n";
  // ALSA reads its configuration once; make it read ours now
  snd_config_update_free_global();
}

void SoundFixture::use_input(const std::vector<uint8_t>& raw) {
  testsupport::write_file(dir_ / "input.raw", raw);
  write_config("type file slave.pcm null file \"/dev/null\" infile \"" + (dir_ / "input.raw").string() +
               "\" format raw");
}

void SoundFixture::use_output_file(const std::filesystem::path& raw) {
  write_config("type file slave.pcm null file \"" + raw.string() + "\" format raw");
}

void SoundFixture::use_no_device() { write_config("type hw card 99"); }

// A linear congruential generator with a fixed start: equal sizes give equal bytes, and a shorter
// result is the beginning of a longer one. The first x is 3554416254; shifted by 16 that is 54236,
// whose low byte is 220.
std::vector<uint8_t> counting_samples(uint32_t frames, uint32_t block_align) {
  std::vector<uint8_t> out(static_cast<size_t>(frames) * block_align);
  uint32_t x = 12345;
  for (auto& b : out) {
    x = x * 1103515245u + 12345u;
    // Bits 16 to 23 are used because the lowest bits of such a generator repeat after very few
    // steps.
    b = static_cast<uint8_t>(x >> 16);
  }
  return out;
}

std::string sox_info(const std::string& option, const std::filesystem::path& file) {
  std::string out;
  if (testsupport::run("sox --i " + option + " '" + file.string() + "' 2>/dev/null", &out) != 0) return "";
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

SoundServer::SoundServer(const std::filesystem::path& folder, uint32_t rate, uint16_t channels) {
  const auto home = folder / "server";
  std::filesystem::create_directories(home / "run");
  std::filesystem::permissions(home / "run", std::filesystem::perms::owner_all);
  address_ = "unix:" + (home / "socket").string();
  std::ofstream(home / "default.pa") << "load-module module-null-sink sink_name=orv_test rate=" << rate
                                     << " channels=" << channels << "\nset-default-sink orv_test\n"
                                     << "load-module module-native-protocol-unix auth-anonymous=1 socket="
                                     << (home / "socket").string() << "\n";
  // The strings are built before the fork and stay alive in the child, since putenv stores the
  // pointer and not a copy.
  const std::string home_env = "HOME=" + home.string();
  const std::string run_env = "XDG_RUNTIME_DIR=" + (home / "run").string();
  const std::string config_env = "XDG_CONFIG_HOME=" + home.string();
  const std::string script = (home / "default.pa").string();
  const std::string log = (home / "server.log").string();
  pid_ = fork();
  if (pid_ == 0) {
    if (!freopen(log.c_str(), "w", stderr)) _exit(126);
    putenv(const_cast<char*>(home_env.c_str()));
    putenv(const_cast<char*>(run_env.c_str()));
    putenv(const_cast<char*>(config_env.c_str()));
    execlp("pulseaudio", "pulseaudio", "-n", "-F", script.c_str(), "--daemonize=no", "--use-pid-file=no",
           "--exit-idle-time=-1", "--log-target=stderr", "--log-level=0", static_cast<char*>(nullptr));
    // Reached only when execlp fails. _exit skips the exit handlers and stream flushing inherited
    // from the test process.
    _exit(127);
  }
  // Without a child the environment is untouched, and the destructor's test of pid_ skips the
  // restoring as well.
  if (pid_ < 0) return;
  remember("PULSE_SERVER", &saved_address_, &had_address_);
  setenv("PULSE_SERVER", address_.c_str(), 1);
  // At most 100 tries with 50 ms between them, so about 5 s plus the time pactl itself takes;
  // after that running() stays false.
  for (int i = 0; i < 100 && !ready_; ++i) {
    ready_ = testsupport::run("pactl info >/dev/null 2>&1") == 0;
    if (!ready_) usleep(50000);
  }
}

SoundServer::~SoundServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    // Waiting reaps the child, so no zombie is left and the server is gone before the caller
    // removes its folder.
    waitpid(pid_, &status, 0);
    put_back("PULSE_SERVER", saved_address_, had_address_);
  }
}
