#pragma once

// A bounded queue of mixed periods between the mixing thread and the writer, all of its memory
// taken up front: putting a period in only copies it into a free slot. It does no locking of its
// own; its owner holds one lock around every call.

#include <cstdint>
#include <span>
#include <vector>

namespace loadprobe::record {

class PeriodRing {
public:
    // The longest stretch one slot holds; a longer period takes several slots.
    static constexpr size_t kSlotFrames = 4096;

    struct Slot {
        std::vector<int16_t> samples;  // kSlotFrames frames, allocated once
        size_t frames = 0;
        uint32_t rate = 0;
        std::span<const int16_t> stereoFrames() const { return {samples.data(), frames * 2}; }
    };

    explicit PeriodRing(size_t slots);

    // Copies as much of the period as there are free slots for; answers the frames left out.
    uint64_t put(std::span<const int16_t> stereoFrames, uint32_t rate);

    bool empty() const { return count_ == 0; }
    size_t size() const { return count_; }
    // The oldest slot; it stays unchanged until pop(), so it may be read without the lock.
    const Slot& front() const { return slots_[head_]; }
    void pop();

private:
    std::vector<Slot> slots_;
    size_t head_ = 0;
    size_t count_ = 0;
};

}  // namespace loadprobe::record
