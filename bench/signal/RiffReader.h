#pragma once

// A walker over RIFF chunks with the descend / find / ascend rules of the classic multimedia
// file functions: a chunk is an id and a 32-bit size followed by its data, padded to an even
// length; RIFF and LIST chunks start their data with a form type. Positions are 64-bit, so a
// size near 4 GiB can neither wrap a search back to an earlier chunk nor cut it short; reads
// past the end of the source come back short, never out of bounds.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "signal/ByteSource.h"

namespace loadprobe::signal {

using FourCC = uint32_t;

constexpr FourCC makeFourCC(char a, char b, char c, char d) {
    return static_cast<uint8_t>(a) | static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

inline constexpr FourCC kRiffId = makeFourCC('R', 'I', 'F', 'F');
inline constexpr FourCC kListId = makeFourCC('L', 'I', 'S', 'T');

struct RiffChunk {
    FourCC id = 0;
    uint32_t size = 0;        // as the header claims it; may run past the parent or the file
    FourCC formType = 0;      // RIFF and LIST only; counted in size
    uint64_t dataOffset = 0;  // first byte after the id and size

    uint64_t end() const { return dataOffset + size; }
    uint64_t paddedEnd() const { return end() + (size & 1u); }
};

class RiffReader {
public:
    explicit RiffReader(std::unique_ptr<ByteSource> source);

    // The chunk whose header starts at the current position; moves to its data (past the form
    // type of RIFF and LIST). nullopt when the header cannot be read whole.
    std::optional<RiffChunk> descend();

    // Searches for id from the current position up to the end of parent, stepping over other
    // chunks whole (padding included), and moves into the chunk found like descend. A chunk
    // behind the current position is never seen.
    std::optional<RiffChunk> findChunk(FourCC id, const RiffChunk& parent);

    // The next bytes from the current position, unbounded by any chunk: the count delivered
    // (short at the end of the source), nullopt when the source fails.
    std::optional<size_t> read(std::span<uint8_t> destination);

    // Moves to the end of chunk, padding included. Only moves: a chunk claiming more than the
    // source holds leaves the position past the end, where the next read or search finds nothing.
    void ascend(const RiffChunk& chunk);

    uint64_t position() const { return position_; }
    // Bytes the source holds from the current position on.
    uint64_t bytesLeft() const;

private:
    std::optional<uint32_t> readWord();

    std::unique_ptr<ByteSource> source_;
    uint64_t position_ = 0;
};

}  // namespace loadprobe::signal
