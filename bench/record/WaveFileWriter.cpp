#include "record/WaveFileWriter.h"

#include <algorithm>
#include <cerrno>
#include <new>

#include "record/WaveFormat.h"

namespace loadprobe::record {
namespace {

// Enough to keep the number of writes small (a few a second at the usual rates) without holding
// much sound in memory should the disk fail.
constexpr size_t kWriteBytes = 64 * 1024;
// The header of a recording that never received a period.
constexpr uint32_t kRateOfAnEmptyRecording = 44100;

void appendLittleEndian(std::string& bytes, std::span<const int16_t> samples) {
    const size_t start = bytes.size();
    bytes.resize(start + samples.size() * 2);
    char* out = bytes.data() + start;
    for (const int16_t sample : samples) {
        const auto value = static_cast<uint16_t>(sample);
        *out++ = static_cast<char>(value & 0xFF);
        *out++ = static_cast<char>(value >> 8);
    }
}

}  // namespace

WaveFileWriter::WaveFileWriter(platform::PendingFile& file, uint64_t maxDataBytes)
    : file_(file),
      maxDataBytes_(std::min(maxDataBytes, kLargestDataBytes) / kBytesPerFrame * kBytesPerFrame) {
    held_.reserve(2 * kWriteBytes);
}

// Memory runs out only for a huge period resampled up; that ends the recording as a failed write
// would, not the run.
WaveFileWriter::Outcome WaveFileWriter::add(std::span<const int16_t> stereoFrames, uint32_t rate) {
    try {
        return addPeriod(stereoFrames, rate);
    } catch (const std::bad_alloc&) {
        error_ = ENOMEM;
        return Outcome::Failed;
    }
}

WaveFileWriter::Outcome WaveFileWriter::addPeriod(std::span<const int16_t> stereoFrames,
                                                  uint32_t rate) {
    if (error_ != 0) return Outcome::Failed;
    if (cut_) return Outcome::SizeLimitReached;
    if (rate_ == 0) begin(rate);
    if (rate != periodRate_) {
        if (const Outcome ended = endResampling(); ended != Outcome::Going) return ended;
        changeRate(rate);
    }
    Outcome outcome = Outcome::Going;
    if (resampling_) {
        resampled_.clear();
        resampler_.process(stereoFrames, resampled_);
        outcome = take(resampled_);
    } else {
        outcome = take(stereoFrames);
    }
    if (outcome == Outcome::Going && held_.size() >= kWriteBytes && writeHeld() != 0) {
        return Outcome::Failed;
    }
    return outcome;
}

int WaveFileWriter::complete() {
    if (error_ != 0) return error_;
    if (rate_ == 0) begin(kRateOfAnEmptyRecording);
    if (!cut_) endResampling();
    if (writeHeld() != 0) return error_;
    return patchSizes();
}

// The header goes first, with the sizes of the longest recording allowed: a file gets its real
// sizes at the end, and a reader of a FIFO, which cannot be gone back over, reads on to the end.
void WaveFileWriter::begin(uint32_t rate) {
    rate_ = rate;
    const auto header = waveHeader(rate, static_cast<uint32_t>(maxDataBytes_));
    held_.append(header.data(), header.size());
}

// Each stretch at another rate is resampled from its own first frame: the renderer changes
// rate only between modes, and nothing joins the two sides.
void WaveFileWriter::changeRate(uint32_t rate) {
    periodRate_ = rate;
    resampling_ = rate != rate_;
    if (!resampling_) return;
    resampler_.reset(rate, rate_);
    if (std::find(resampledRates_.begin(), resampledRates_.end(), rate) == resampledRates_.end()) {
        resampledRates_.push_back(rate);
    }
}

WaveFileWriter::Outcome WaveFileWriter::endResampling() {
    if (!resampling_) return Outcome::Going;
    resampling_ = false;
    resampled_.clear();
    resampler_.flush(resampled_);
    return take(resampled_);
}

// Takes whole frames up to the size limit; the first frame that does not fit ends the file.
WaveFileWriter::Outcome WaveFileWriter::take(std::span<const int16_t> stereoFrames) {
    const uint64_t offered = stereoFrames.size() / 2;
    const uint64_t room = (maxDataBytes_ - dataBytes_) / kBytesPerFrame;
    const uint64_t taken = std::min(offered, room);
    appendLittleEndian(held_, stereoFrames.first(taken * 2));
    dataBytes_ += taken * kBytesPerFrame;
    if (taken < offered) {
        cut_ = true;
        return Outcome::SizeLimitReached;
    }
    return Outcome::Going;
}

int WaveFileWriter::writeHeld() {
    if (held_.empty()) return 0;
    error_ = file_.append(held_);
    held_.clear();
    return error_;
}

int WaveFileWriter::patchSizes() {
    if (!file_.rewritable()) return 0;
    const auto dataBytes = static_cast<uint32_t>(dataBytes_);
    const auto riffSize = littleEndian32(kHeaderBytes - 8 + dataBytes);
    const auto dataSize = littleEndian32(dataBytes);
    error_ = file_.writeAt(kRiffSizeOffset, bytesOf(riffSize));
    if (error_ == 0) error_ = file_.writeAt(kDataSizeOffset, bytesOf(dataSize));
    return error_;
}

}  // namespace loadprobe::record
