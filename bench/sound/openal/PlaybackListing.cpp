#include "sound/openal/PlaybackListing.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "sound/openal/AlCommon.h"
#include "sound/openal/BoundedCall.h"
#include "sound/openal/DeviceGuid.h"
#include "sound/openal/JackLibrary.h"
#include "sound/openal/PulseServer.h"

namespace loadprobe::sound::openal {

namespace {

constexpr const char* kDriversVariable = "ALSOFT_DRIVERS";
// The one device OpenAL Soft 1.19.1's jack backend lists.
constexpr const char* kJackDeviceName = "JACK Default";

enum class Backend { Jack, Pulse, Alsa, Unknown };

// OpenAL Soft uses the first of its backends that starts (jack, pulse, alsa, ...), and lists
// only that backend's devices. Its device names do not say which one that is: a sink may be
// described "JACK Default". So before OpenAL Soft starts (it reads ALSOFT_DRIVERS once, then),
// the servers are asked in its own order and OpenAL Soft is given only the backend of the
// first that answers, ALSA where none does: the devices listed are then that backend's, or
// none where its server went away in between. A list the user set in ALSOFT_DRIVERS stands,
// and the backend is then told from the devices (see recognise). Decided once per process.
Backend chooseBackend() {
    static const Backend chosen = [] {
        const char* user = std::getenv(kDriversVariable);
        if (user != nullptr && *user != '\0') return Backend::Unknown;
        Backend backend = Backend::Alsa;
        if (jackServerAnswers()) {
            backend = Backend::Jack;
        } else if (queryPulseServer().answered) {
            backend = Backend::Pulse;
        }
        const char* drivers = backend == Backend::Jack    ? "jack"
                              : backend == Backend::Pulse ? "pulse"
                                                          : "alsa";
        ::setenv(kDriversVariable, drivers, 1);
        return backend;
    }();
    return chosen;
}

// A list of names as OpenAL gives them: each ends in a null byte, the list in a second one.
std::vector<std::string> splitNames(const ALCchar* list) {
    std::vector<std::string> names;
    for (const ALCchar* p = list; p != nullptr && *p != '\0'; p += names.back().size() + 1) {
        names.emplace_back(p);
    }
    return names;
}

// The playback devices' names, the system's default first. Asking for them makes OpenAL Soft's
// backend list its devices afresh.
std::vector<std::string> askOpenAlDeviceNames() {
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
std::vector<std::string> openAlDeviceNames() {
    AlLock lock(nullptr);
    return boundedCall<std::vector<std::string>>(askOpenAlDeviceNames, soundCallBound())
        .value_or(std::vector<std::string>{});
}

bool sameServerState(const PulseServerState& a, const PulseServerState& b) {
    const auto sameSink = [](const PulseSink& x, const PulseSink& y) {
        return x.name == y.name && x.description == y.description;
    };
    return a.answered && b.answered && a.defaultSink == b.defaultSink &&
           std::equal(a.sinks.begin(), a.sinks.end(), b.sinks.begin(), b.sinks.end(), sameSink);
}

// The sink a stream that names none lands on: PULSE_SINK where the user set it, else the
// server's default.
std::string firstSink(const PulseServerState& state) {
    const char* chosen = std::getenv("PULSE_SINK");
    return chosen != nullptr && *chosen != '\0' ? chosen : state.defaultSink;
}

// OpenAL Soft's names for the server's sinks, taken while OpenAL Soft lists them: the server
// is asked just before and just after, and the names count only when both answers agree (a
// default sink changed in between would swap two sinks that share a description).
struct PulseNames {
    std::vector<std::string> openAl;
    std::optional<PulseServerState> server;  // empty when the answers disagreed
};

PulseNames listWithServer() {
    PulseNames listed;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const PulseServerState before = queryPulseServer();
        listed.openAl = openAlDeviceNames();
        const PulseServerState after = queryPulseServer();
        if (sameServerState(before, after)) {
            listed.server = after;
            return listed;
        }
        if (!after.answered) return listed;
    }
    return listed;
}

template <typename Matches>
const NamedSink* findNamed(const std::vector<NamedSink>& named, Matches matches) {
    const auto found = std::find_if(named.begin(), named.end(), matches);
    return found != named.end() ? &*found : nullptr;
}

const char* pulseModule(const std::optional<PulseServerState>& server) {
    return server && isPipeWireServer(server->serverName) ? "pipewire" : "pulse";
}

// A device of a PulseAudio server is identified by its sink's name, which stays when the
// default sink changes and tells apart two sinks of one description; elsewhere (and for a
// name the server's answers do not explain) by OpenAL Soft's name for it.
PlaybackListing identifySinks(const PulseNames& listed) {
    PlaybackListing listing;
    listing.backend = pulseModule(listed.server);
    std::vector<NamedSink> named, shown;
    if (listed.server) {
        named = openAlSinkNames(listed.server->sinks, firstSink(*listed.server));
        shown = openAlSinkNames(listed.server->sinks, {});
    }
    for (const std::string& name : listed.openAl) {
        const auto sink =
            findNamed(named, [&name](const NamedSink& s) { return s.displayName == name; });
        if (!sink) {
            listing.devices.push_back({name, name, guidForPlaybackDevice(name)});
            continue;
        }
        const auto seen =
            findNamed(shown, [&sink](const NamedSink& s) { return s.sinkName == sink->sinkName; });
        listing.devices.push_back(
            {name, seen ? seen->displayName : name, guidForSink(sink->sinkName)});
    }
    return listing;
}

PlaybackListing identifyByName(const std::vector<std::string>& names, const char* backend) {
    PlaybackListing listing;
    listing.backend = backend;
    for (const std::string& name : names) {
        listing.devices.push_back({name, name, guidForPlaybackDevice(name)});
    }
    return listing;
}

// With the user's ALSOFT_DRIVERS: JACK's one device while a JACK server answers, the sinks of
// a PulseAudio server when its answers name exactly the devices listed; else unknown.
PlaybackListing recognise() {
    const PulseNames listed = listWithServer();
    const std::vector<std::string>& names = listed.openAl;
    if (names == std::vector<std::string>{kJackDeviceName} && jackServerAnswers()) {
        return identifyByName(names, "jack");
    }
    if (listed.server && !names.empty()) {
        const std::vector<NamedSink> named =
            openAlSinkNames(listed.server->sinks, firstSink(*listed.server));
        const bool allSinks =
            named.size() == names.size() &&
            std::all_of(names.begin(), names.end(), [&](const std::string& n) {
                return std::any_of(named.begin(), named.end(),
                                   [&n](const NamedSink& s) { return s.displayName == n; });
            });
        if (allSinks) return identifySinks(listed);
    }
    return identifyByName(names, "openal");
}

PlaybackListing listNow() {
    switch (chooseBackend()) {
        case Backend::Jack:
            return identifyByName(openAlDeviceNames(), "jack");
        case Backend::Pulse:
            return identifySinks(listWithServer());
        case Backend::Alsa:
            return identifyByName(openAlDeviceNames(), "alsa");
        case Backend::Unknown:
            break;
    }
    return recognise();
}

std::mutex listingMutex;
std::optional<PlaybackListing> kept;

}  // namespace

PlaybackListing listPlaybackDevices() {
    std::lock_guard<std::mutex> lock(listingMutex);
    kept = listNow();
    return *kept;
}

PlaybackListing keptPlaybackDevices() {
    std::lock_guard<std::mutex> lock(listingMutex);
    if (!kept) kept = listNow();
    return *kept;
}

}  // namespace loadprobe::sound::openal
