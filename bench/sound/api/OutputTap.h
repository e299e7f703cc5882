#pragma once

// The output of a software mixer, handed on as it is mixed: to a recording, or to a test that
// listens to what was played.

#include <cstdint>
#include <span>

namespace loadprobe::sound::api {

class OutputTap {
public:
    virtual ~OutputTap() = default;
    // One period of interleaved 16-bit stereo frames (left, right), mixed at `rate` Hz. Called
    // on the mixing thread, which must not be held up: copy what is kept and return.
    virtual void mixed(std::span<const int16_t> stereoFrames, uint32_t rate) noexcept = 0;
};

}  // namespace loadprobe::sound::api
