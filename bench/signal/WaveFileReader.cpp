/*
 * Reads a RIFF WAVE image through RiffReader. Open descends into the outer RIFF chunk, checks its
 * WAVE form, reads 16 bytes of the "fmt " chunk, then finds the data chunk and stops at its first
 * byte. From there Read and ReadRest take the samples, and both count down remaining_ from
 * dataSize_. Every failure calls Close, so isOpen is false after any refusal or short read. A read
 * on a closed reader counts as a source failure and is reported with -1.
 */
#include "signal/WaveFileReader.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/Format.h"
#include "signal/Texts.h"

namespace loadprobe::signal {
namespace {

constexpr FourCC kWaveForm = makeFourCC('W', 'A', 'V', 'E');
constexpr FourCC kFormatId = makeFourCC('f', 'm', 't', ' ');
constexpr FourCC kDataId = makeFourCC('d', 'a', 't', 'a');
// Only the PCM fields are parsed; the rest of a longer fmt chunk is skipped by the ascend in
// readFormat.
constexpr size_t kFormatBytes = 16;

uint16_t word16(std::span<const uint8_t> b, size_t at) {
    // Little-endian: bytes 0x44, 0xAC give 0xAC44. b[at + 1] is promoted to int, so the shift
    // keeps the high byte.
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}
uint32_t word32(std::span<const uint8_t> b, size_t at) {
    return word16(b, at) | static_cast<uint32_t>(word16(b, at + 2)) << 16;
}

WaveFormat parseFormat(std::span<const uint8_t, kFormatBytes> b) {
    // The field order follows WaveFormat: tag, channels, rate, byte rate, block align, bits.
    return {word16(b, 0), word16(b, 2), word32(b, 4), word32(b, 8), word16(b, 12), word16(b, 14)};
}

}  // namespace

WaveFileReader::WaveFileReader(platform::Host& host) : host_(host) {}

bool WaveFileReader::Open(const std::string& path) {
    auto source = openFileSource(path);
    if (!source) {
        host_.consoleText(loadprobe::format(text::kCannotFindFile, path.c_str()));
        return false;
    }
    return Open(std::move(source));
}

bool WaveFileReader::Open(std::unique_ptr<ByteSource> source) {
    // Dropping any earlier file first means a reopened reader never keeps the previous source
    // after a failure.
    Close();
    if (!source) return fail(text::kCannotReadFile);
    file_.emplace(std::move(source));
    const auto riff = file_->descend();
    if (!riff) return fail(text::kCannotReadFile);
    if (riff->id != kRiffId || riff->formType != kWaveForm) return fail(text::kBadWaveFormat);
    // The format is read first because findChunk only searches forward. A data chunk that lies
    // before "fmt " is stepped over and then never found. The && stops at the first step that
    // fails, and that step has already closed the reader.
    return readFormat(*riff) && findData(*riff) && checkPlayable();
}

bool WaveFileReader::readFormat(const RiffChunk& riff) {
    const auto chunk = file_->findChunk(kFormatId, riff);
    if (!chunk) return fail(text::kBadRiffFormat);
    // A chunk shorter than 16 bytes is read on into what follows it, as the classic reader
    // did; only a failing source is an error.
    std::array<uint8_t, kFormatBytes> bytes{};
    // A short count is accepted. The array starts zeroed, so fields past the end of the file stay
    // 0.
    if (!file_->read(bytes)) return fail(text::kBadRiffFormat);
    format_ = parseFormat(bytes);
    // Moving to the padded end lets the data search start at the next chunk header.
    file_->ascend(*chunk);
    return true;
}

bool WaveFileReader::findData(const RiffChunk& riff) {
    const auto chunk = file_->findChunk(kDataId, riff);
    if (!chunk) return refuseBadFormat();
    // A claim of 0x80000000 or more turns negative here; the load refuses negative sizes.
    dataSize_ = static_cast<int32_t>(chunk->size);
    remaining_ = dataSize_;
    return true;
}

// Samples without a channel or a rate cannot be played at all.
bool WaveFileReader::checkPlayable() {
    // This runs after the data is found, so an unplayable format gets the same message box as a
    // missing data chunk.
    if (format_.channels == 0 || format_.samplesPerSecond == 0) return refuseBadFormat();
    return true;
}

bool WaveFileReader::refuseBadFormat() {
    Close();
    host_.messageBox(text::kBadFormatInWave, text::kWaveLoadTitle, platform::MessageIcon::Error);
    return false;
}

bool WaveFileReader::fail(const char* text) {
    Close();
    host_.consoleText(text);
    return false;
}

bool WaveFileReader::Read(std::span<uint8_t> destination) {
    auto wanted = static_cast<int64_t>(destination.size());
    // For example, remaining 10 and a 16-byte destination: all 16 bytes are zeroed, 10 are read,
    // and the last 6 stay zero. A negative remaining reads nothing.
    if (remaining_ < wanted) {
        std::ranges::fill(destination, uint8_t{0});
        wanted = std::max<int64_t>(remaining_, 0);
    }
    const auto count = static_cast<size_t>(wanted);
    // A closed reader yields nullopt, which is reported like a failing source.
    const auto delivered = file_ ? file_->read(destination.first(count)) : std::nullopt;
    if (!delivered || *delivered < count) {
        reportShortRead(delivered ? static_cast<int>(*delivered) : -1);
        return false;
    }
    remaining_ -= static_cast<int32_t>(count);
    return true;
}

std::vector<uint8_t> WaveFileReader::ReadRest() {
    const auto wanted = static_cast<uint64_t>(std::max<int32_t>(remaining_, 0));
    // The allocation is bounded by what the source holds. A 200 MB claim over a 1 KB file
    // allocates at most 1 KB.
    const uint64_t present = file_ ? std::min(wanted, file_->bytesLeft()) : 0;
    std::vector<uint8_t> block(static_cast<size_t>(present));
    const auto delivered = file_ ? file_->read(block) : std::nullopt;
    block.resize(delivered.value_or(0));
    // The short block is still returned, but remaining_ is left as it was.
    if (block.size() < wanted) {
        reportShortRead(delivered ? static_cast<int>(block.size()) : -1);
        return block;
    }
    remaining_ -= static_cast<int32_t>(block.size());
    return block;
}

// Read errors show as -1, the count the classic reader gave for them.
void WaveFileReader::reportShortRead(int delivered) {
    host_.consoleText(loadprobe::format(text::kReadResult, delivered));
    host_.consoleText(text::kReadFailed);
    // Closing makes every later Read or ReadRest fail.
    Close();
}

}  // namespace loadprobe::signal
