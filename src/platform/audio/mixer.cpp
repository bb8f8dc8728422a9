/*
 * Presents the recording-input selector of ALSA's "default" card as a mixer with one destination
 * line, a source line per selector item and one list control for choosing among them. mixer_open
 * goes through the current provider, the ALSA one unless a caller has set another; opening finds
 * the selector and hands it to an AlsaMixer. An item's position in items_ serves as its source
 * line id, its place in the list control and ALSA's item number.
 */
#include "platform/audio/mixer.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <cctype>

namespace platform::audio {
namespace {

// Source line ids are item positions counted from 0, so this high value stays clear of them.
constexpr uint32_t kDestinationLineId = 0xFFFF0000u;
constexpr uint32_t kMuxControlId = 1;

MMResult alsa_result(int err) { return kAlsaError + static_cast<MMResult>(-err); }

// The ALSA simple mixer of "default", reduced to its first enumerated
// capture element: the wave-in destination and its input selector.
class AlsaMixer final : public Mixer {
 public:
  AlsaMixer(snd_mixer_t* mixer, snd_mixer_elem_t* selector) : mixer_(mixer), selector_(selector) {
    const int n = snd_mixer_selem_get_enum_items(selector_);
    for (int i = 0; i < n; ++i) {
      char name[128] = {};
      if (snd_mixer_selem_get_enum_item_name(selector_, static_cast<unsigned>(i), sizeof name - 1, name) < 0)
        name[0] = 0;
      // An item whose name cannot be read is still added, empty, because skipping it would shift
      // the positions of those after it.
      items_.emplace_back(name);
    }
  }
  // Closing also frees the selector element, which belongs to the mixer.
  ~AlsaMixer() override { snd_mixer_close(mixer_); }

  uint32_t destination_count() override { return 1; }

  MMResult destination_line(uint32_t index, MixerLine* line) override {
    if (index != 0) return MIXERR_INVALLINE;
    line->line_id = kDestinationLineId;
    line->component_type = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
    line->channels = 1;
    line->connections = static_cast<uint32_t>(items_.size());
    line->name = snd_mixer_selem_get_name(selector_);
    return MMSYSERR_NOERROR;
  }

  MMResult source_line(uint32_t destination, uint32_t connection, MixerLine* line) override {
    if (destination != 0 || connection >= items_.size()) return MIXERR_INVALLINE;
    line->line_id = connection;
    line->component_type = mixer_source_type_for_name(items_[connection]);
    line->channels = 1;
    line->connections = 0;
    line->name = items_[connection];
    return MMSYSERR_NOERROR;
  }

  MMResult control_by_type(uint32_t line_id, uint32_t control_type, MixerControl* control) override {
    if (line_id != kDestinationLineId || control_type != MIXERCONTROL_CONTROLTYPE_MUX) return MIXERR_INVALCONTROL;
    control->control_id = kMuxControlId;
    control->control_type = control_type;
    control->items = static_cast<uint32_t>(items_.size());
    return MMSYSERR_NOERROR;
  }

  MMResult list_values(uint32_t control_id, uint32_t channels, uint32_t items,
                       std::vector<int32_t>* values) override {
    if (control_id != kMuxControlId || items != items_.size()) return MIXERR_INVALCONTROL;
    unsigned selected = 0;
    const int err = snd_mixer_selem_get_enum_item(selector_, SND_MIXER_SCHN_MONO, &selected);
    if (err < 0) return alsa_result(err);
    // One row per channel, with the mono reading repeated in each. With 2 channels, 3 items and
    // item 1 selected, the list is 0,1,0,0,1,0.
    values->assign(static_cast<size_t>(channels) * items, 0);
    for (uint32_t c = 0; c < channels; ++c)
      if (selected < items) (*values)[c * items + selected] = 1;
    return MMSYSERR_NOERROR;
  }

  MMResult list_texts(uint32_t control_id, uint32_t items, std::vector<std::string>* texts) override {
    if (control_id != kMuxControlId || items != items_.size()) return MIXERR_INVALCONTROL;
    *texts = items_;
    return MMSYSERR_NOERROR;
  }

  MMResult set_list_values(uint32_t control_id, uint32_t channels, uint32_t items,
                           const std::vector<int32_t>& values) override {
    if (control_id != kMuxControlId || items != items_.size() || values.size() < items || channels == 0)
      return MIXERR_INVALCONTROL;
    // a selector always has one item chosen: clearing them all keeps it
    const auto it = std::find_if(values.begin(), values.begin() + items, [](int32_t v) { return v != 0; });
    if (it == values.begin() + items) return MMSYSERR_NOERROR;
    // Only the first channel's row is searched, and its first nonzero entry wins: 0,0,1 chooses
    // item 2.
    const auto item = static_cast<unsigned>(it - values.begin());
    // The mono channel must accept the item; other channels are set when the element has them, and
    // their errors are passed over.
    for (int ch = 0; ch <= SND_MIXER_SCHN_LAST; ++ch) {
      const auto channel = static_cast<snd_mixer_selem_channel_id_t>(ch);
      if (ch != SND_MIXER_SCHN_MONO && !snd_mixer_selem_has_capture_channel(selector_, channel)) continue;
      const int err = snd_mixer_selem_set_enum_item(selector_, channel, item);
      if (err < 0 && ch == SND_MIXER_SCHN_MONO) return alsa_result(err);
    }
    return MMSYSERR_NOERROR;
  }

 private:
  snd_mixer_t* mixer_;
  snd_mixer_elem_t* selector_;
  std::vector<std::string> items_;
};

// On success the new AlsaMixer owns the handle; failures after the open close it here.
MMResult open_alsa_mixer(std::unique_ptr<Mixer>* out) {
  snd_mixer_t* m = nullptr;
  int err = snd_mixer_open(&m, 0);
  if (err < 0) return alsa_result(err);
  // Attach, register and load must run in this order, as there are no elements to search before
  // the load.
  if ((err = snd_mixer_attach(m, "default")) < 0 || (err = snd_mixer_selem_register(m, nullptr, nullptr)) < 0 ||
      (err = snd_mixer_load(m)) < 0) {
    snd_mixer_close(m);
    return alsa_result(err);
  }
  for (snd_mixer_elem_t* e = snd_mixer_first_elem(m); e; e = snd_mixer_elem_next(e)) {
    if (snd_mixer_selem_is_active(e) && snd_mixer_selem_is_enum_capture(e) && snd_mixer_selem_get_enum_items(e) > 0) {
      *out = std::make_unique<AlsaMixer>(m, e);
      return MMSYSERR_NOERROR;
    }
  }
  snd_mixer_close(m);
  return MMSYSERR_NODRIVER;
}

class AlsaProvider final : public MixerProvider {
 public:
  // Opens and closes a whole mixer to answer, so the count is 1 when device 0 could be opened at
  // that moment.
  uint32_t device_count() override {
    std::unique_ptr<Mixer> m;
    return open_alsa_mixer(&m) == MMSYSERR_NOERROR ? 1 : 0;
  }
  MMResult open(uint32_t device, std::unique_ptr<Mixer>* mixer) override {
    if (device != 0) return MMSYSERR_BADDEVICEID;
    return open_alsa_mixer(mixer);
  }
};

AlsaProvider alsa_provider;
// Never null, as set_mixer_provider puts the ALSA provider in place of null. The pointer is not
// owned: a provider must outlive its time here.
std::atomic<MixerProvider*> current_provider{&alsa_provider};

bool has_word(const std::string& lower, const char* word) { return lower.find(word) != std::string::npos; }

}  // namespace

uint32_t mixer_device_count() { return current_provider.load()->device_count(); }

MMResult mixer_open(uint32_t device, std::unique_ptr<Mixer>* mixer) {
  return current_provider.load()->open(device, mixer);
}

MixerProvider* set_mixer_provider(MixerProvider* provider) {
  MixerProvider* previous = current_provider.exchange(provider ? provider : &alsa_provider);
  // Null stands for the built-in provider both ways, so passing the result back restores what was
  // there.
  return previous == &alsa_provider ? nullptr : previous;
}

// The order of the tests decides names that match several words: "Microphone" also contains
// "phone", so the microphone test comes first, and "Line Mix" counts as wave output, not line. A
// name with no match, such as an empty one, gets the undefined type.
uint32_t mixer_source_type_for_name(const std::string& item_name) {
  std::string s(item_name);
  // tolower needs a nonnegative value, and a plain char may be negative for bytes above 127.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (has_word(s, "mic")) return MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE;
  // the card's own output looped back into recording
  if (has_word(s, "mix") || has_word(s, "what u hear") || has_word(s, "loopback") || has_word(s, "wave") ||
      has_word(s, "pcm") || has_word(s, "monitor"))
    return MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
  if (has_word(s, "line")) return MIXERLINE_COMPONENTTYPE_SRC_LINE;
  if (has_word(s, "cd")) return MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC;
  if (has_word(s, "aux")) return MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY;
  if (has_word(s, "phone")) return MIXERLINE_COMPONENTTYPE_SRC_TELEPHONE;
  if (has_word(s, "digital") || has_word(s, "iec958") || has_word(s, "spdif")) return MIXERLINE_COMPONENTTYPE_SRC_DIGITAL;
  if (has_word(s, "analog") || has_word(s, "video")) return MIXERLINE_COMPONENTTYPE_SRC_ANALOG;
  return MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED;
}

}  // namespace platform::audio
