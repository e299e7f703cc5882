#pragma once

// Turns the mixed periods into the bytes of a wave file: the header, then the frames as 16-bit
// little-endian stereo at the rate of the first period (other rates resampled to it), kept in
// memory until a large piece can go to the file in one write, and never more data than the
// RIFF sizes can count.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/PendingFile.h"
#include "record/LinearResampler.h"
#include "record/WaveFormat.h"

namespace loadprobe::record {

class WaveFileWriter {
public:
    enum class Outcome { Going, SizeLimitReached, Failed };

    WaveFileWriter(platform::PendingFile& file, uint64_t maxDataBytes);

    // One period at its own rate. After SizeLimitReached or Failed nothing more is taken.
    Outcome add(std::span<const int16_t> stereoFrames, uint32_t rate);
    // Writes what is still held, then patches the sizes into the header where the file can go
    // back. Answers 0 or the errno.
    int complete();

    // The errno of the failed write.
    int error() const { return error_; }
    uint32_t rate() const { return rate_; }
    uint64_t frames() const { return dataBytes_ / kBytesPerFrame; }
    bool cutAtSizeLimit() const { return cut_; }
    const std::vector<uint32_t>& resampledRates() const { return resampledRates_; }

private:
    Outcome addPeriod(std::span<const int16_t> stereoFrames, uint32_t rate);
    void begin(uint32_t rate);
    void changeRate(uint32_t rate);
    Outcome endResampling();
    Outcome take(std::span<const int16_t> stereoFrames);
    int writeHeld();
    int patchSizes();

    platform::PendingFile& file_;
    uint64_t maxDataBytes_;
    uint32_t rate_ = 0;        // the file's
    uint32_t periodRate_ = 0;  // the last period's
    uint64_t dataBytes_ = 0;   // taken into the file, written or held
    bool cut_ = false;
    int error_ = 0;
    std::string held_;  // bytes not yet written
    LinearResampler resampler_;
    bool resampling_ = false;
    std::vector<int16_t> resampled_;
    std::vector<uint32_t> resampledRates_;
};

}  // namespace loadprobe::record
