/*
 * Asks a borrowed property set which EAX generations it answers. An id passes only when
 * QuerySupport succeeds and reports both get and set. Generations 2 and 3 check fixed id lists,
 * and 4 checks a context, four slots and a source. Each check stops at the first id that fails.
 * The pointer is never owned or released here.
 */
#include "sound/EaxSupport.h"

namespace loadprobe::sound {

namespace {

constexpr uint32_t kEax2Ids[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
// In this order; 13 and 16 are not asked.
constexpr uint32_t kEax3Ids[] = {0,  1, 5, 6, 7,  24, 8,  9,  10, 11, 12, 14,
                                 15, 2, 3, 4, 21, 22, 23, 17, 18, 19, 20, 25};
constexpr uint32_t kEax4ContextId = 1;
constexpr uint32_t kEax4SlotId = 0x10001;
constexpr uint32_t kEax4SourceId = 1;

// Both bits are required; get alone or set alone fails.
constexpr uint32_t kGetAndSet = api::kSupportGet | api::kSupportSet;

}  // namespace

bool EaxSupport::passes(const Guid& set, uint32_t id) {
    uint32_t support = 0;
    const api::Result result = propertySet_->QuerySupport(set, id, support);
    return !api::failed(result) && (support & kGetAndSet) == kGetAndSet;
}

template <size_t N>
bool EaxSupport::allPass(const Guid& set, const uint32_t (&ids)[N]) {
    // passes itself does not check for null, so every caller tests propertySet_ first.
    if (!propertySet_) return false;
    for (uint32_t id : ids) {
        if (!passes(set, id)) return false;
    }
    return true;
}

bool EaxSupport::ProbeEax1() {
    if (!propertySet_) return false;
    // EAX 1 drivers that answer a success code other than 0 do not really implement it.
    uint32_t support = 0;
    const api::Result result = propertySet_->QuerySupport(api::kEax1Reverb, 0, support);
    // Stricter than passes: only exactly kOk counts, not any success code.
    return result == api::kOk && (support & kGetAndSet) == kGetAndSet;
}

bool EaxSupport::ProbeEax2() {
    return allPass(api::kEax2Listener, kEax2Ids);
}

bool EaxSupport::ProbeEax3() {
    return allPass(api::kEax3Listener, kEax3Ids);
}

bool EaxSupport::ProbeEax4() {
    if (!propertySet_) return false;
    // Order: the context, then each slot, then the source; the && and early returns stop at the
    // first miss.
    if (!passes(api::kEax4Context, kEax4ContextId)) return false;
    for (const Guid& slot : {api::kEax4Slot0, api::kEax4Slot1, api::kEax4Slot2, api::kEax4Slot3}) {
        if (!passes(slot, kEax4SlotId)) return false;
    }
    return passes(api::kEax4Source, kEax4SourceId);
}

void EaxSupport::SetEnvironment(uint32_t value) {
    if (!propertySet_) return;
    // No instance data (nullptr, 0). The value is passed by address with its size, and the
    // returned result is discarded.
    propertySet_->Set(api::kEax2Listener, api::kEax2EnvironmentId, nullptr, 0, &value,
                      sizeof value);
}

}  // namespace loadprobe::sound
