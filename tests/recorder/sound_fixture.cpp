#include "sound_fixture.h"

#include <alsa/asoundlib.h>

#include <cstdlib>
#include <fstream>

namespace {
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
  std::filesystem::create_directories(dir_ / "config/alsa");
  std::ofstream(dir_ / "client.conf") << "autospawn = no\n";
  setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
  setenv("PULSE_SERVER", ("unix:" + (dir_ / "no-server").string()).c_str(), 1);
  setenv("PULSE_CLIENTCONFIG", (dir_ / "client.conf").c_str(), 1);
  write_config("type null");
}

SoundFixture::~SoundFixture() {
  put_back("XDG_CONFIG_HOME", saved_xdg_, had_xdg_);
  put_back("PULSE_SERVER", saved_pulse_server_, had_pulse_server_);
  put_back("PULSE_CLIENTCONFIG", saved_pulse_config_, had_pulse_config_);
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

void SoundFixture::use_no_device() { write_config("type hw card 99"); }

std::vector<uint8_t> counting_samples(uint32_t frames, uint32_t block_align) {
  std::vector<uint8_t> out(static_cast<size_t>(frames) * block_align);
  uint32_t x = 12345;
  for (auto& b : out) {
    x = x * 1103515245u + 12345u;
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
