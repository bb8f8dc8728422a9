#pragma once
// The recording mixer as the sound recorder sees it: devices with
// destination lines, source lines connected to them and list controls (the
// input selector, a MUX) whose items can be read and set. The stand-in maps
// the ALSA simple mixer of "default" onto it: an enumerated capture element
// ("Capture Source", "Input Source") is the wave-in line's MUX, each of its
// items one source line whose kind is told by its name. Tests install a
// provider of their own.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/wave_in.h"

namespace platform::audio {

enum : uint32_t {
  MIXERLINE_COMPONENTTYPE_DST_WAVEIN = 7,
  MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED = 0x1000,
  MIXERLINE_COMPONENTTYPE_SRC_DIGITAL = 0x1001,
  MIXERLINE_COMPONENTTYPE_SRC_LINE = 0x1002,
  MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE = 0x1003,
  MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER = 0x1004,
  MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC = 0x1005,
  MIXERLINE_COMPONENTTYPE_SRC_TELEPHONE = 0x1006,
  MIXERLINE_COMPONENTTYPE_SRC_PCSPEAKER = 0x1007,
  MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT = 0x1008,
  MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY = 0x1009,
  MIXERLINE_COMPONENTTYPE_SRC_ANALOG = 0x100A,
  MIXERCONTROL_CONTROLTYPE_MUX = 0x70010001,
};
enum : MMResult { MIXERR_INVALLINE = 1024, MIXERR_INVALCONTROL = 1025 };

struct MixerLine {
  uint32_t line_id = 0;
  uint32_t component_type = 0;
  uint32_t channels = 0;
  uint32_t connections = 0;
  std::string name;
};

struct MixerControl {
  uint32_t control_id = 0;
  uint32_t control_type = 0;
  uint32_t items = 0;
};

// An open mixer device; used by one thread at a time.
class Mixer {
 public:
  virtual ~Mixer() = default;
  virtual uint32_t destination_count() = 0;
  virtual MMResult destination_line(uint32_t index, MixerLine* line) = 0;
  virtual MMResult source_line(uint32_t destination, uint32_t connection, MixerLine* line) = 0;
  virtual MMResult control_by_type(uint32_t line_id, uint32_t control_type, MixerControl* control) = 0;
  // values[c * items + i]: item i of channel c, nonzero when selected.
  virtual MMResult list_values(uint32_t control_id, uint32_t channels, uint32_t items,
                               std::vector<int32_t>* values) = 0;
  virtual MMResult list_texts(uint32_t control_id, uint32_t items, std::vector<std::string>* texts) = 0;
  virtual MMResult set_list_values(uint32_t control_id, uint32_t channels, uint32_t items,
                                   const std::vector<int32_t>& values) = 0;
};

class MixerProvider {
 public:
  virtual ~MixerProvider() = default;
  virtual uint32_t device_count() = 0;
  virtual MMResult open(uint32_t device, std::unique_ptr<Mixer>* mixer) = 0;
};

uint32_t mixer_device_count();
MMResult mixer_open(uint32_t device, std::unique_ptr<Mixer>* mixer);
// Replaces the ALSA provider (null restores it); returns the previous one.
MixerProvider* set_mixer_provider(MixerProvider* provider);

// The source-line kind an ALSA capture item stands for, by its name.
uint32_t mixer_source_type_for_name(const std::string& item_name);

}  // namespace platform::audio
