#pragma once

// Reads a RIFF WAVE file: Open finds the format and the sample data, Read hands out the
// samples. What goes wrong is printed on standard output, except a missing data chunk, which
// the user is shown in a message box.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/Host.h"
#include "signal/ByteSource.h"
#include "signal/RiffReader.h"

namespace loadprobe::signal {

inline constexpr uint16_t kPcmFormatTag = 1;

// The first 16 bytes of the "fmt " chunk; fields the file does not reach stay zero.
struct WaveFormat {
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t samplesPerSecond = 0;
    uint32_t averageBytesPerSecond = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
};

class WaveFileReader {
public:
    explicit WaveFileReader(platform::Host& host);

    // Opens the file and stops at its first sample byte; false when it is missing, not a
    // regular file, or not a wave file with a format and a data chunk that can play (no
    // channels or a rate of 0 are refused like a missing data chunk); closed again then.
    bool Open(const std::string& path);
    // The same over a source already open.
    bool Open(std::unique_ptr<ByteSource> source);

    // Fills destination with the next sample bytes. Past the end of the data chunk the
    // destination is cleared first and only what is left of the chunk is read. A read that
    // delivers less closes the file; false.
    bool Read(std::span<uint8_t> destination);

    // What is left of the data chunk, but never more than the file holds: a chunk claiming
    // more is a short read as in Read (told on standard output, file closed), and the block
    // holds only the bytes that were there. The size of the block follows the file, not the
    // header, so a lying header cannot make it large.
    std::vector<uint8_t> ReadRest();

    bool isOpen() const { return file_.has_value(); }
    const WaveFormat& format() const { return format_; }
    // Signed, as the chunk size is kept: a claim of 2 GiB or more is negative.
    int32_t dataSize() const { return dataSize_; }
    int32_t remaining() const { return remaining_; }

private:
    bool readFormat(const RiffChunk& riff);
    bool findData(const RiffChunk& riff);
    bool checkPlayable();
    bool refuseBadFormat();
    bool fail(const char* text);
    void reportShortRead(int delivered);
    void Close() { file_.reset(); }

    platform::Host& host_;
    std::optional<RiffReader> file_;
    WaveFormat format_;
    int32_t dataSize_ = 0;
    int32_t remaining_ = 0;
};

}  // namespace loadprobe::signal
