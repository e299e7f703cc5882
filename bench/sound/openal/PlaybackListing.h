#pragma once

// One listing of OpenAL Soft's playback devices: which of its backends serves them, the name
// OpenAL opens each by, the name a user sees and the identifier that finds the same device
// again. A listing is kept for the process until the next one (OpenAL Soft's own backends keep
// the names of their last listing the same way, and open devices by those names), so opening a
// listed device never lists the devices again.

#include <string>
#include <vector>

#include "sound/api/Types.h"

namespace loadprobe::sound::openal {

struct ListedDevice {
    std::string openName;  // OpenAL Soft's, what alcOpenDevice takes
    // What a user sees. OpenAL Soft numbers the sinks that share a description ("Twin",
    // "Twin #2") from the default sink on, so its names swap when the default changes; here
    // they are numbered in the server's own order, so that a name stays with its sink.
    std::string name;
    Guid guid;
};

struct PlaybackListing {
    // The backend OpenAL Soft plays through, where it can be told: "pipewire" for PipeWire's
    // PulseAudio server, "pulse" for PulseAudio itself, "jack", "alsa"; "openal" where the
    // user's own ALSOFT_DRIVERS leaves it unknown.
    const char* backend = "openal";
    std::vector<ListedDevice> devices;  // the system's default first
};

// Lists the devices now and keeps the listing.
PlaybackListing listPlaybackDevices();
// The kept listing; lists the devices when none is kept yet.
PlaybackListing keptPlaybackDevices();

}  // namespace loadprobe::sound::openal
