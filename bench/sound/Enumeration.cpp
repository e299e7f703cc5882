/*
 * Fills the DeviceList from the system's device walk. For each GUID, DeviceVisitor resets the next
 * slot and names it. It then opens the device, reads its caps and output info, and probes EAX
 * through a throwaway 3D buffer. count rises only for a listed device, so a skipped device's slot
 * is reused by the next one. EndWalk ends the whole walk, and an exception marks the list broken
 * with count -1.
 */
#include "sound/Enumeration.h"

#include <algorithm>
#include <string>

#include "platform/Format.h"
#include "sound/DirectSoundError.h"
#include "sound/EaxSupport.h"
#include "sound/Texts.h"

namespace loadprobe::sound {

namespace {

constexpr size_t kMaxNameLength = 255;

std::string cut(std::string text) {
    if (text.size() > kMaxNameLength) text.resize(kMaxNameLength);
    return text;
}

// One device of the walk; answers whether the walk goes on.
class DeviceVisitor {
public:
    DeviceVisitor(api::SoundSystem& system, platform::TextLog& log, DeviceList& list)
        : system_(system), log_(log), list_(list) {}

    bool operator()(const Guid* guid, const char* description, const char* module) {
        // The default entry duplicates a real device; it is only passed over at the start.
        if (!guid) return list_.count == 0;
        if (list_.count >= kMaxDevices) return false;
        const int32_t index = list_.count;
        DeviceInfo& info = list_.entries[static_cast<size_t>(index)];
        // The slot may still hold a skipped device's data, so it is reset first.
        info = DeviceInfo{};
        info.guid = *guid;
        // The number is logged before probing, so a skipped device's number reappears for the next
        // device.
        log_.logLine(format(text::kDeviceNumber, index));
        const char* desc = description ? description : "";
        info.displayName = cut(format(text::kDisplayName, desc, module ? module : ""));
        info.description = cut(desc);
        info.module = cut(module ? module : "");

        const Outcome outcome = probe(*guid, info);
        // Skipped continues the walk (true); EndWalk stops it (false).
        if (outcome != Outcome::Listed) return outcome == Outcome::Skipped;
        log_.logLine(info.displayName);
        log_.logLine(format(text::kDeviceSummary, static_cast<int>(info.buffers),
                            static_cast<int>(info.buffers3d), info.haveEAX2 ? 1 : 0));
        log_.logLine(text::kLineEnd);
        ++list_.count;
        return true;
    }

private:
    enum class Outcome { Listed, Skipped, EndWalk };

    Outcome probe(const Guid& guid, DeviceInfo& info) {
        std::unique_ptr<api::SoundDevice> device;
        if (failed(system_.Create(&guid, device), text::kLabelEnumerateCreate)) {
            return Outcome::Skipped;
        }
        info.caps = DeviceCaps{};
        if (failed(device->GetCaps(info.caps), text::kLabelEnumerateCaps)) return Outcome::Skipped;
        // Clamped to kMaxBuffers: a device with 200 free buffers is listed with 128.
        info.buffers = std::min(info.caps.dwFreeHwMixingAllBuffers, kMaxBuffers);
        info.buffers3d = std::min(info.caps.dwFreeHw3DAllBuffers, kMaxBuffers);
        info.minSampleRate = info.caps.dwMinSecondarySampleRate;
        info.maxSampleRate = info.caps.dwMaxSecondarySampleRate;
        // Not every device can tell; its figures then stay unknown (0).
        device->GetOutputInfo(info.output);
        // The probe buffer takes a 3D voice: a device without a free one is listed without EAX.
        if (info.caps.dwFreeHw3DAllBuffers == 0) return Outcome::Listed;

        std::unique_ptr<api::SoundBuffer> probeBuffer;
        if (failed(device->CreateSoundBuffer(kEaxProbeBufferDesc, probeBuffer),
                   text::kLabelCreateDummy)) {
            // A failed probe buffer ends the whole walk, not just this device, and this device
            // stays unlisted.
            return Outcome::EndWalk;
        }
        std::unique_ptr<api::PropertySet> propertySet;
        if (failed(probeBuffer->QueryPropertySet(propertySet), text::kLabelQueryPropertySet)) {
            return Outcome::EndWalk;
        }

        EaxSupport eax(propertySet.get());
        // All four probes share one property set, which stays alive until the resets below.
        info.haveEAX2 = eax.ProbeEax2();
        info.haveEAX3 = eax.ProbeEax3();
        info.haveEAX1 = eax.ProbeEax1();
        info.haveEAX4 = eax.ProbeEax4();

        // Released in the reverse order of creation: property set, buffer, then device.
        propertySet.reset();
        probeBuffer.reset();
        device.reset();
        return Outcome::Listed;
    }

    bool failed(api::Result result, const char* label) {
        if (!api::failed(result)) return false;
        LogDirectSoundError(log_, label, result);
        return true;
    }

    api::SoundSystem& system_;
    platform::TextLog& log_;
    DeviceList& list_;
};

}  // namespace

void EnumerateDevices(api::SoundSystem& system, platform::TextLog& log, platform::Host& host,
                      DeviceList& list) {
    log.logLine(text::kEnumerating);
    try {
        DeviceVisitor visitor(system, log, list);
        const api::Result result = system.Enumerate(
            [&visitor](const Guid* guid, const char* description, const char* module) {
                return visitor(guid, description, module);
            });
        // Any result other than kOk is logged, including other success codes.
        if (result != api::kOk) LogDirectSoundError(log, text::kLabelEnumerate, result);
    } catch (...) {
        log.logLine(text::kEnumerationException);
        host.beep(1000, 10);
        // Entries written before the exception stay in the array, but count -1 hides them from
        // find.
        list.count = -1;
    }
    // Written even after an exception.
    log.logLine(text::kEnumerateOk);
}

}  // namespace loadprobe::sound
