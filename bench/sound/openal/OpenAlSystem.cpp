#include "sound/openal/OpenAlSystem.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "sound/openal/AlCommon.h"
#include "sound/openal/BoundedCall.h"
#include "sound/openal/DeviceGuid.h"
#include "sound/openal/OpenAlDevice.h"
#include "sound/openal/RendererTap.h"

namespace loadprobe::sound::openal {

namespace {

constexpr const char* kModule = "openal";
constexpr const char* kSoftwareRendererName = "Software renderer (no output)";

// A list of names as OpenAL gives them: each ends in a null byte, the list in a second one.
std::vector<std::string> splitNames(const ALCchar* list) {
    std::vector<std::string> names;
    for (const ALCchar* p = list; p != nullptr && *p != '\0'; p += names.back().size() + 1) {
        names.emplace_back(p);
    }
    return names;
}

// The playback devices' names, the system's default first.
std::vector<std::string> listPlaybackDevices() {
    const bool all = alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT") == ALC_TRUE;
    std::vector<std::string> names =
        splitNames(alcGetString(nullptr, all ? ALC_ALL_DEVICES_SPECIFIER : ALC_DEVICE_SPECIFIER));
    const ALCchar* preferred = alcGetString(
        nullptr, all ? ALC_DEFAULT_ALL_DEVICES_SPECIFIER : ALC_DEFAULT_DEVICE_SPECIFIER);
    if (preferred == nullptr) return names;
    const auto found = std::find(names.begin(), names.end(), std::string(preferred));
    if (found != names.end()) std::rotate(names.begin(), found, found + 1);
    return names;
}

// Listing asks the sound server: none when it does not answer in time.
std::optional<std::vector<std::string>> playbackDeviceNames() {
    AlLock lock(nullptr);
    return boundedCall<std::vector<std::string>>(listPlaybackDevices, soundCallBound());
}

class OpenAlSystem final : public api::SoundSystem {
public:
    api::Result Enumerate(const EnumerateCallback& callback) override;
    api::Result Create(const Guid* guid, std::unique_ptr<api::SoundDevice>& out) override;
};

api::Result OpenAlSystem::Enumerate(const EnumerateCallback& callback) {
    const std::vector<std::string> names =
        playbackDeviceNames().value_or(std::vector<std::string>{});
    const std::string defaultName = names.empty() ? kSoftwareRendererName : names.front();
    if (!callback(nullptr, defaultName.c_str(), kModule)) return api::kOk;
    for (const std::string& name : names) {
        const Guid guid = guidForPlaybackDevice(name);
        if (!callback(&guid, name.c_str(), kModule)) return api::kOk;
    }
    const Guid renderer = softwareRendererGuid();
    callback(&renderer, kSoftwareRendererName, kModule);
    return api::kOk;
}

// The default entry opens the system's default device, and the software renderer where that
// does not open: the default is wherever sound can be mixed on this machine.
api::Result OpenAlSystem::Create(const Guid* guid, std::unique_ptr<api::SoundDevice>& out) {
    if (guid == nullptr || *guid == api::kNullGuid) {
        const std::optional<std::vector<std::string>> names = playbackDeviceNames();
        if (!names) return api::kErrNoDriver;
        if (!names->empty() && openPlaybackDevice(names->front(), out) == api::kOk) return api::kOk;
        return openSoftwareRenderer(out);
    }
    if (*guid == softwareRendererGuid()) return openSoftwareRenderer(out);
    for (const std::string& name : playbackDeviceNames().value_or(std::vector<std::string>{})) {
        if (guidForPlaybackDevice(name) == *guid) return openPlaybackDevice(name, out);
    }
    return api::kErrNoDriver;
}

}  // namespace

// Enumerate names the default entry after the renderer exactly when no playback device is
// listed; Create then opens the renderer for it.
bool isSoftwareRendererEntry(const Guid* guid) {
    if (guid == nullptr || *guid == api::kNullGuid) {
        const std::optional<std::vector<std::string>> names = playbackDeviceNames();
        return names && names->empty();
    }
    return *guid == softwareRendererGuid();
}

std::unique_ptr<api::SoundSystem> makeOpenAlSoundSystem() {
    return std::make_unique<OpenAlSystem>();
}

}  // namespace loadprobe::sound::openal
