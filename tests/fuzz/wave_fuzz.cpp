// Arbitrary bytes as the test wave file, through the whole load: the chunk walk, the format
// checks, the allocation and the sample read. Beyond not crashing, a load must keep what it
// promises: loaded means samples of the claimed size and no message, refused means nothing
// kept and at most one message.

#include <cstdint>
#include <cstdlib>
#include <span>

#include "signal/WaveFile.h"
#include "support/RecordingHost.h"
#include "support/RecordingTextLog.h"

namespace {

// Small, so that inputs claiming big data chunks cost little; the refusal path is the same.
constexpr uint32_t kFuzzMaxBytes = 64 * 1024;

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace loadprobe;
    signal::WaveData wave;
    testing::RecordingTextLog log;
    testing::RecordingHost host;
    const bool loaded =
        signal::LoadWaveBytes(std::span(data, size), "fuzz.wav", wave, log, host, kFuzzMaxBytes);

    require(loaded == wave.loaded);
    if (loaded) {
        require(wave.samples.size() == wave.bytes);
        require(wave.bytes <= kFuzzMaxBytes);
        require(host.messages.empty());
    } else {
        require(wave.samples.empty() && wave.bytes == 0 && wave.sampleRate == 0);
        require(host.messages.size() <= 1);
    }
    require(log.lines.size() >= 2);
    return 0;
}
