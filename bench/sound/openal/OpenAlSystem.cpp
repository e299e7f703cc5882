#include "sound/openal/OpenAlSystem.h"

#include <algorithm>
#include <string>

#include "sound/openal/DeviceGuid.h"
#include "sound/openal/OpenAlDevice.h"
#include "sound/openal/PlaybackListing.h"
#include "sound/openal/RendererTap.h"

namespace loadprobe::sound::openal {

namespace {

constexpr const char* kRendererModule = "renderer";
constexpr const char* kSoftwareRendererName = "Software renderer (no output)";

class OpenAlSystem final : public api::SoundSystem {
public:
    api::Result Enumerate(const EnumerateCallback& callback) override;
    api::Result Create(const Guid* guid, std::unique_ptr<api::SoundDevice>& out) override;
};

// Lists the devices afresh; the devices then opened (probed, or played) are found in this
// listing, without listing them again.
api::Result OpenAlSystem::Enumerate(const EnumerateCallback& callback) {
    const PlaybackListing listing = listPlaybackDevices();
    const bool none = listing.devices.empty();
    const std::string defaultName = none ? kSoftwareRendererName : listing.devices.front().name;
    if (!callback(nullptr, defaultName.c_str(), none ? kRendererModule : listing.backend)) {
        return api::kOk;
    }
    for (const ListedDevice& device : listing.devices) {
        if (!callback(&device.guid, device.name.c_str(), listing.backend)) return api::kOk;
    }
    const Guid renderer = softwareRendererGuid();
    callback(&renderer, kSoftwareRendererName, kRendererModule);
    return api::kOk;
}

// The default entry opens the system's default device, and the software renderer where that
// does not open: the default is wherever sound can be mixed on this machine. A listed device
// opens as itself or not at all.
api::Result OpenAlSystem::Create(const Guid* guid, std::unique_ptr<api::SoundDevice>& out) {
    const PlaybackListing listing = keptPlaybackDevices();
    if (guid == nullptr || *guid == api::kNullGuid) {
        if (!listing.devices.empty() &&
            openPlaybackDevice(listing.devices.front().openName, out) == api::kOk) {
            return api::kOk;
        }
        return openSoftwareRenderer(out);
    }
    if (*guid == softwareRendererGuid()) return openSoftwareRenderer(out);
    const auto found = std::find_if(listing.devices.begin(), listing.devices.end(),
                                    [guid](const ListedDevice& d) { return d.guid == *guid; });
    if (found == listing.devices.end()) return api::kErrNoDriver;
    return openPlaybackDevice(found->openName, out);
}

}  // namespace

// Enumerate names the default entry after the renderer exactly when no playback device is
// listed; Create then opens the renderer for it.
bool isSoftwareRendererEntry(const Guid* guid) {
    if (guid == nullptr || *guid == api::kNullGuid) return keptPlaybackDevices().devices.empty();
    return *guid == softwareRendererGuid();
}

std::unique_ptr<api::SoundSystem> makeOpenAlSoundSystem() {
    return std::make_unique<OpenAlSystem>();
}

}  // namespace loadprobe::sound::openal
