/*
 * Fills the slots in circular order after the oldest, at (head_ + count_) modulo the slot count,
 * and splits a period into kSlotFrames chunks. pop moves head_ on. A ring asked for zero slots
 * still gets one.
 */
#include "record/PeriodRing.h"

#include <algorithm>

namespace loadprobe::record {

PeriodRing::PeriodRing(size_t slots) : slots_(std::max<size_t>(slots, 1)) {
    for (Slot& slot : slots_) slot.samples.resize(kSlotFrames * 2);
}

uint64_t PeriodRing::put(std::span<const int16_t> stereoFrames, uint32_t rate) {
    size_t frames = stereoFrames.size() / 2;
    while (frames > 0 && count_ < slots_.size()) {
        Slot& slot = slots_[(head_ + count_) % slots_.size()];
        slot.frames = std::min(frames, kSlotFrames);
        slot.rate = rate;
        std::copy_n(stereoFrames.begin(), slot.frames * 2, slot.samples.begin());
        stereoFrames = stereoFrames.subspan(slot.frames * 2);
        frames -= slot.frames;
        ++count_;
    }
    // Nonzero only once every slot is full; the recording counts these frames as dropped.
    return frames;
}

void PeriodRing::pop() {
    if (count_ == 0) return;
    head_ = (head_ + 1) % slots_.size();
    --count_;
}

}  // namespace loadprobe::record
