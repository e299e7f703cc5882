// Arbitrary bytes as the test wave file, through the whole load: the chunk walk, the format
// checks, the bound on the claimed size and the sample read. Beyond not crashing, a load must
// keep what it promises: loaded means samples no larger than the input (whatever the data
// chunk claims, up to the real bound of 256 MB) and no message box; refused means nothing
// kept and at most one message. The allocation follows the input, never the claim, so the
// claims of hundreds of megabytes are fuzzed at the input's own cost (scripts/fuzz.sh also
// caps single allocations to catch a claim that slips through).

#include <cstdint>
#include <cstdlib>
#include <span>

#include "signal/WaveFile.h"
#include "support/RecordingHost.h"
#include "support/RecordingTextLog.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace loadprobe;
    signal::WaveData wave;
    testing::RecordingTextLog log;
    testing::RecordingHost host;
    const bool loaded = signal::LoadWaveBytes(std::span(data, size), "fuzz.wav", wave, log, host);

    require(loaded == wave.loaded);
    if (loaded) {
        require(wave.samples.size() == wave.bytes);
        require(wave.bytes <= size);
        require(wave.samples.capacity() <= size);
        require(wave.sampleRate != 0);
        require(host.messages.empty());
    } else {
        require(wave.samples.empty() && wave.bytes == 0 && wave.sampleRate == 0);
        require(host.messages.size() <= 1);
    }
    require(log.lines.size() >= 2);
    return 0;
}
