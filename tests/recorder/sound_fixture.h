#pragma once
// Points ALSA's "default" at a device of the test's choosing (the null
// device, the file plugin reading known input, or no device at all) through
// a private $XDG_CONFIG_HOME/alsa/asoundrc, and keeps the sound server of the
// machine out of reach. Restores the environment at destruction.
#include <cstdint>
#include <string>
#include <vector>

#include "test_support.h"

class SoundFixture {
 public:
  SoundFixture();  // "default" is the null device
  ~SoundFixture();
  SoundFixture(const SoundFixture&) = delete;
  SoundFixture& operator=(const SoundFixture&) = delete;

  // "default" records the bytes of raw (then silence) through ALSA's file
  // plugin.
  void use_input(const std::vector<uint8_t>& raw);
  // "default" writes what is played to `raw` (16-bit stereo as the player
  // gave it) through ALSA's file plugin; the file is complete once the
  // device is closed.
  void use_output_file(const std::filesystem::path& raw);
  // "default" names a card that does not exist.
  void use_no_device();
  const testsupport::TempDir& dir() const { return dir_; }

 private:
  void write_config(const std::string& pcm);
  testsupport::TempDir dir_;
  std::string saved_xdg_, saved_pulse_server_, saved_pulse_config_;
  bool had_xdg_ = false, had_pulse_server_ = false, had_pulse_config_ = false;
};

// Pseudo-random sample bytes, so that a block out of place shows.
std::vector<uint8_t> counting_samples(uint32_t frames, uint32_t block_align);

// What `sox --i <option>` says of a file, without the line end; "" when
// sox fails.
std::string sox_info(const std::string& option, const std::filesystem::path& file);

// A sound server of the test's own (PulseAudio with a null sink as the
// default output, so its monitor hears what is played to it), reached
// through $PULSE_SERVER while this lives. Stopped at destruction.
class SoundServer {
 public:
  SoundServer(const std::filesystem::path& folder, uint32_t rate, uint16_t channels);
  ~SoundServer();
  SoundServer(const SoundServer&) = delete;
  SoundServer& operator=(const SoundServer&) = delete;
  bool running() const { return ready_; }
  const std::string& address() const { return address_; }

 private:
  int pid_ = -1;
  bool ready_ = false;
  std::string address_, saved_address_;
  bool had_address_ = false;
};
