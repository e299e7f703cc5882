#pragma once

// Where the RIFF reader gets its bytes: a file opened for reading, or a block already in memory
// (tests and fuzzing). Reads are positioned, so a source never keeps a cursor of its own that
// could disagree with the reader's.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace loadprobe::signal {

class ByteSource {
public:
    virtual ~ByteSource() = default;

    // Copies the bytes from offset on into destination: fewer (down to none) where the source
    // ends, nullopt when the source cannot be read.
    virtual std::optional<size_t> readAt(uint64_t offset, std::span<uint8_t> destination) = 0;

    // Bytes the source holds (a file's size when it was opened): what a chunk claiming more
    // can really deliver.
    virtual uint64_t size() const = 0;
};

// The file opened for buffered reading; null when it is missing, unreadable or not a regular
// file (a FIFO or a device is never opened for reading). Closed when destroyed.
std::unique_ptr<ByteSource> openFileSource(const std::string& path);

// A view of bytes that must outlive the source.
std::unique_ptr<ByteSource> memorySource(std::span<const uint8_t> bytes);

}  // namespace loadprobe::signal
