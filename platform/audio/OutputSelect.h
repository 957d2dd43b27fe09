// Opening OpenAL Soft's output. OpenAL Soft reads its configuration and picks its backend
// once per process, at the first ALC call, and does not fall back when the chosen
// backend's device does not open. So the first open writes a private configuration (the
// mixing period, and the null backend when no device would open) before that call.
#pragma once

#include <AL/alc.h>

#include "platform/audio/Audio.h"

namespace plat::audio::detail {

// Opens the device for options.output; Loopback opens OpenAL Soft's loopback device.
Result OpenOutputDevice(const InitOptions& options, ALCdevice** device);

// True when the device is OpenAL Soft's null output.
bool IsNullDevice(ALCdevice* device);

} // namespace plat::audio::detail
