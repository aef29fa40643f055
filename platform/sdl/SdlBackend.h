// The SDL backend as the program's entries choose it: the desktop's (and the page's) window system
// and sound card, handed to the application in its TPlatformConfig.
#pragma once

#include <memory>

#include "platform/audio/AudioDevice.h"
#include "platform/toolkit/Video.h"

namespace qv {

// The window system over SDL's video.
std::unique_ptr<IVideo> CreateSdlVideo(const TWindowOptions& options = {});

// The sound card over SDL's audio.
std::unique_ptr<IAudioDevice> CreateSdlAudioDevice();

} // namespace qv
