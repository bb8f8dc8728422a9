/*
 * Counts a format as supported only when the wave-in query returns MMSYSERR_NOERROR.
 */
#include "recorder/wave_in.h"

#include "platform/audio/wave.h"

bool WaveDevice::IsInputFormatSupported(const CWave& wave) const {
  return platform::audio::wave_in_query(device_, wave.GetFormat()) == platform::audio::MMSYSERR_NOERROR;
}
