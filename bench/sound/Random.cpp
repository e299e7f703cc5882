/*
 * Advances the calling thread's state and returns its bits 16 to 30.
 */
#include "sound/Random.h"

namespace loadprobe::sound {

int32_t NextRandom() {
    thread_local uint32_t state = 1;
    state = state * 214013u + 2531011u;
    return static_cast<int32_t>((state >> 16) & kRandomMax);
}

}  // namespace loadprobe::sound
