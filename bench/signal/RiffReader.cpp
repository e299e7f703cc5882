/*
 * Walks RIFF chunks in a ByteSource with a single position of its own. descend reads a chunk's
 * eight-byte header, and for RIFF and LIST chunks also their form type. findChunk steps across
 * sibling chunks, using ascend to jump each one's padded end, until an id matches. Every read
 * advances the position only by the bytes actually delivered.
 */
#include "signal/RiffReader.h"

#include <array>
#include <utility>

namespace loadprobe::signal {
namespace {

constexpr uint64_t kHeaderBytes = 8;

bool hasFormType(FourCC id) {
    return id == kRiffId || id == kListId;
}

}  // namespace

RiffReader::RiffReader(std::unique_ptr<ByteSource> source) : source_(std::move(source)) {}

std::optional<uint32_t> RiffReader::readWord() {
    std::array<uint8_t, 4> bytes{};
    const auto got = read(bytes);
    if (!got || *got != bytes.size()) return std::nullopt;
    // Little-endian: bytes 10 00 00 00 give 16. A short read gives nullopt, and the position still
    // moves by the bytes that were read.
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

std::optional<RiffChunk> RiffReader::descend() {
    RiffChunk chunk;
    const auto id = readWord();
    const auto size = readWord();
    if (!id || !size) return std::nullopt;
    chunk.id = *id;
    chunk.size = *size;
    // Recorded before the form type is read, so for RIFF and LIST the form type is the first word
    // of the data and the position ends four bytes past dataOffset.
    chunk.dataOffset = position_;
    if (hasFormType(chunk.id)) {
        const auto form = readWord();
        if (!form) return std::nullopt;
        chunk.formType = *form;
    }
    return chunk;
}

std::optional<RiffChunk> RiffReader::findChunk(FourCC id, const RiffChunk& parent) {
    // Every step moves past at least one header, and a header past the end of the source
    // cannot be read, so the search ends even when sizes claim gigabytes.
    while (position_ + kHeaderBytes <= parent.end()) {
        const auto chunk = descend();
        if (!chunk) return std::nullopt;
        // A match is returned with the position at its data, after the form type if it has one.
        if (chunk->id == id) return chunk;
        ascend(*chunk);
    }
    return std::nullopt;
}

std::optional<size_t> RiffReader::read(std::span<uint8_t> destination) {
    const auto got = source_->readAt(position_, destination);
    if (got) position_ += *got;
    return got;
}

uint64_t RiffReader::bytesLeft() const {
    const uint64_t size = source_->size();
    return size > position_ ? size - position_ : 0;
}

// Jumps to the padded end however much of the chunk's data was read.
void RiffReader::ascend(const RiffChunk& chunk) {
    position_ = chunk.paddedEnd();
}

}  // namespace loadprobe::signal
