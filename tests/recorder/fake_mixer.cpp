/*
 * Answers mixer calls from the public fields of a FakeMixer. A caller goes from destination to
 * source lines to the selector control, then reads or writes its list, passing back the ids and
 * counts it was given; mismatches come back as MIXERR codes. Devices keep no state of their own,
 * so a field changed by a test takes effect at the next call.
 */
#include "fake_mixer.h"

using namespace platform::audio;

namespace {

class FakeMixerDevice final : public platform::audio::Mixer {
 public:
  // The device reads through this plain pointer, so the FakeMixer has to outlive each device it
  // opened.
  explicit FakeMixerDevice(FakeMixer* owner) : m_(owner) {}
  uint32_t destination_count() override { return m_->wave_in_first_has_one_line ? 3 : 2; }
  MMResult destination_line(uint32_t index, MixerLine* line) override {
    // Index 0 is the speakers either way. The main wave-in destination is index 1 (line id 101),
    // or index 2 (line id 102) when a one-line wave-in takes index 1.
    const uint32_t wave_in = m_->wave_in_first_has_one_line ? 2 : 1;
    if (index >= destination_count()) return MIXERR_INVALLINE;
    line->line_id = 100 + index;
    line->name = "Destination " + std::to_string(index);
    line->channels = m_->channels;
    if (index == wave_in) {
      line->component_type = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
      line->connections = static_cast<uint32_t>(m_->sources.size());
    } else if (index == 1) {
      line->component_type = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
      line->connections = 1;
    } else {
      line->component_type = 4;  // speakers
      line->connections = 3;
    }
    return MMSYSERR_NOERROR;
  }
  MMResult source_line(uint32_t destination, uint32_t connection, MixerLine* line) override {
    const uint32_t wave_in = m_->wave_in_first_has_one_line ? 2 : 1;
    if (destination != wave_in) {
      line->line_id = 500 + connection;
      line->component_type = MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE;
      line->name = "elsewhere";
      return MMSYSERR_NOERROR;
    }
    if (connection >= m_->sources.size()) return MIXERR_INVALLINE;
    line->line_id = 200 + connection;
    line->component_type = m_->sources[connection].type;
    line->name = m_->sources[connection].name;
    line->channels = 1;
    return MMSYSERR_NOERROR;
  }
  MMResult control_by_type(uint32_t line_id, uint32_t type, MixerControl* control) override {
    const uint32_t wave_in = m_->wave_in_first_has_one_line ? 2 : 1;
    if (line_id != 100 + wave_in || type != MIXERCONTROL_CONTROLTYPE_MUX) return MIXERR_INVALCONTROL;
    control->control_id = 7;
    control->control_type = type;
    // With items_reported at 1025 and two real items, the list calls reject the count reported
    // here.
    control->items = m_->items_reported ? m_->items_reported : static_cast<uint32_t>(m_->items.size());
    return MMSYSERR_NOERROR;
  }
  MMResult list_values(uint32_t id, uint32_t channels, uint32_t items, std::vector<int32_t>* values) override {
    if (id != 7 || items != m_->items.size() || channels != m_->channels) return MIXERR_INVALCONTROL;
    *values = m_->values;
    return MMSYSERR_NOERROR;
  }
  MMResult list_texts(uint32_t id, uint32_t items, std::vector<std::string>* texts) override {
    if (id != 7 || items != m_->items.size()) return MIXERR_INVALCONTROL;
    *texts = m_->items;
    return MMSYSERR_NOERROR;
  }
  MMResult set_list_values(uint32_t id, uint32_t channels, uint32_t items,
                           const std::vector<int32_t>& values) override {
    if (id != 7 || items != m_->items.size() || channels != m_->channels || values.size() != items * channels)
      return MIXERR_INVALCONTROL;
    // Only the first channel's values are checked, and a refusal returns before anything is
    // stored, so the old selection stays.
    for (uint32_t i = 0; i < items; ++i)
      if (values[i] && m_->refuse.count(m_->items[i])) return MMSYSERR_ERROR;
    // a selector keeps one item: all cleared changes nothing
    bool any = false;
    for (uint32_t i = 0; i < items; ++i) any = any || values[i];
    // Reports success without adding to writes.
    if (!any) return MMSYSERR_NOERROR;
    m_->values = values;
    m_->writes.push_back(m_->selected());
    return MMSYSERR_NOERROR;
  }

 private:
  FakeMixer* m_;
};

}  // namespace

FakeMixer::FakeMixer(std::vector<Source> s, std::vector<std::string> i) : sources(std::move(s)), items(std::move(i)) {
  if (items.empty())
    for (const Source& src : sources) items.push_back(src.name);
  // channels is still 1 here; a test that raises it later has to fill values itself.
  values.assign(items.size() * channels, 0);
  if (!items.empty()) values[0] = 1;
  previous = set_mixer_provider(this);
}

// Fakes alive together must end in reverse order of construction, or a destroyed provider would be
// put back.
FakeMixer::~FakeMixer() { set_mixer_provider(previous); }

MMResult FakeMixer::open(uint32_t device, std::unique_ptr<platform::audio::Mixer>* mixer) {
  if (device >= devices) return MMSYSERR_BADDEVICEID;
  *mixer = std::make_unique<FakeMixerDevice>(this);
  return MMSYSERR_NOERROR;
}

std::string FakeMixer::selected() const {
  // Looks at the first channel only, and needs at least one value per item.
  for (size_t i = 0; i < items.size(); ++i)
    if (values[i]) return items[i];
  return "";
}
