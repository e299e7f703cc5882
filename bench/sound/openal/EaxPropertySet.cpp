/*
 * Serves EAX listener properties for a device's one reverb. QuerySupport grants get and set only
 * for properties eaxPropertyKnown accepts. Set edits a copy of the device's EAX state under the
 * context lock.
 */
#include "sound/openal/EaxPropertySet.h"

#include "sound/openal/EaxProperties.h"

namespace loadprobe::sound::openal {

using api::Result;

Result EaxPropertySet::QuerySupport(const Guid& set, uint32_t id, uint32_t& support) {
    support = 0;
    if (!device_->reverbSupported() || !eaxPropertyKnown(set, id)) return api::kErrUnsupported;
    support = api::kSupportGet | api::kSupportSet;
    return api::kOk;
}

// Instance data is not used by the listener sets.
Result EaxPropertySet::Set(const Guid& set, uint32_t id, const void*, uint32_t, const void* data,
                           uint32_t dataBytes) {
    if (!device_->reverbSupported()) return api::kErrUnsupported;
    AlLock lock(device_->context());
    // Working on a copy means a rejected property leaves the device's state unchanged.
    EaxListenerState state = device_->eax();
    if (const Result r = applyEaxProperty(state, set, id, data, dataBytes); r != api::kOk) return r;
    return device_->applyEax(state);
}

}  // namespace loadprobe::sound::openal
