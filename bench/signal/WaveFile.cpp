#include "signal/WaveFile.h"

#include <optional>
#include <stdexcept>
#include <utility>

#include "platform/Format.h"
#include "signal/ByteSource.h"
#include "signal/WaveFileReader.h"

namespace loadprobe::signal {
namespace {

struct Refusal {
    const char* message;
    const char* logLine;  // nullptr: the message box only
};

// The first rule the format breaks, checked in the order the user is told about them.
std::optional<Refusal> refusalOf(const WaveFormat& format) {
    if (format.channels > 1) return Refusal{text::kStereoNotSupported, text::kStereoLogLine};
    if (format.formatTag != kPcmFormatTag) return Refusal{text::kCompressedNotSupported, nullptr};
    if (format.bitsPerSample != 16) return Refusal{text::kSixteenBitOnly, nullptr};
    return std::nullopt;
}

// The least data a source buffer is created with: two 16-bit mono sample frames.
constexpr size_t kLeastSourceBytes = 4;

// Negative claims (2 GiB and more) and claims past the bound end the load as a failed
// allocation would, before anything is read.
void requireWithinBound(int32_t size, uint32_t maxBytes) {
    if (size < 0 || static_cast<uint32_t>(size) > maxBytes) {
        throw std::length_error("wave data chunk too large");
    }
}

template <typename OpenReader>
bool load(const std::string& path, OpenReader open, uint32_t maxBytes, WaveData& wave,
          platform::TextLog& log, platform::Host& host) {
    log.logLine(format(text::kAttemptLoad, path.c_str()));
    try {
        WaveFileReader reader(host);
        log.logLine(text::kLoadingHeader);
        if (!open(reader)) {
            log.logLine(format(text::kFileNotFound, path.c_str()));
            return false;
        }
        if (const auto refusal = refusalOf(reader.format())) {
            host.messageBox(refusal->message, text::kErrorTitle, platform::MessageIcon::Error);
            if (refusal->logLine != nullptr) log.logLine(refusal->logLine);
            return false;
        }
        requireWithinBound(reader.dataSize(), maxBytes);
        log.logLine(format(text::kLoadingData, reader.dataSize()));
        // A data chunk that claims more than the file holds keeps what is there and still
        // counts as loaded: the sources play the real samples, not megabytes of silence.
        wave.samples = reader.ReadRest();
        // Data that cannot fill the smallest source buffer (which holds whole frames of mono
        // 16-bit samples, the one format accepted) cannot be played: refused as a bad format,
        // whether the chunk claims that little or the file ends that soon.
        if (wave.samples.size() < kLeastSourceBytes) {
            wave.samples = {};
            host.messageBox(text::kBadFormatInWave, text::kWaveLoadTitle,
                            platform::MessageIcon::Error);
            log.logLine(format(text::kFileNotFound, path.c_str()));
            return false;
        }
        wave.bytes = static_cast<uint32_t>(wave.samples.size());
        wave.sampleRate = reader.format().samplesPerSecond;
        wave.loaded = true;
        return true;
    } catch (const std::exception&) {
        host.messageBox(text::kLoadFatalError, text::kErrorTitle, platform::MessageIcon::Error);
        return false;
    }
}

}  // namespace

bool LoadWaveFile(const std::string& path, WaveData& wave, platform::TextLog& log,
                  platform::Host& host) {
    const auto open = [&path](WaveFileReader& reader) { return reader.Open(path); };
    return load(path, open, kMaxWaveBytes, wave, log, host);
}

bool LoadWaveBytes(std::span<const uint8_t> bytes, const std::string& name, WaveData& wave,
                   platform::TextLog& log, platform::Host& host, uint32_t maxBytes) {
    const auto open = [bytes](WaveFileReader& reader) { return reader.Open(memorySource(bytes)); };
    return load(name, open, maxBytes, wave, log, host);
}

}  // namespace loadprobe::signal
