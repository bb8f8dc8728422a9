#pragma once
// A recording mixer in memory: destinations with source lines, and one
// input selector (MUX) on the wave-in destination whose items are named
// like its source lines. Installed as the mixer provider while it lives.
#include <set>
#include <string>
#include <vector>

#include "platform/audio/mixer.h"

class FakeMixer final : public platform::audio::MixerProvider {
 public:
  struct Source {
    std::string name;
    uint32_t type;
  };
  explicit FakeMixer(std::vector<Source> sources, std::vector<std::string> items = {});
  ~FakeMixer() override;

  uint32_t device_count() override { return devices; }
  platform::audio::MMResult open(uint32_t device, std::unique_ptr<platform::audio::Mixer>* mixer) override;

  // The selected item's name ("" when none).
  std::string selected() const;

  uint32_t devices = 1;
  uint32_t channels = 1;
  uint32_t items_reported = 0;  // nonzero: the item count the control reports
  bool wave_in_first_has_one_line = false;  // a one-line wave-in destination ahead of the real one
  std::vector<Source> sources;
  std::vector<std::string> items;
  std::vector<int32_t> values;    // channels x items
  std::set<std::string> refuse;   // selecting these items fails
  std::vector<std::string> writes;  // item chosen by each successful write
  platform::audio::MixerProvider* previous;
};
