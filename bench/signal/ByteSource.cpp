/*
 * Implements the two byte sources behind the RIFF reader. The file source reads through stdio and
 * remembers where the stream stands, so consecutive reads skip the seek and use stdio's buffering.
 * The memory source copies out of a span the caller keeps alive. Both report a short count at the
 * end of their bytes.
 */
#include "signal/ByteSource.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <utility>

#include "platform/RegularFile.h"

namespace loadprobe::signal {
namespace {

class FileSource final : public ByteSource {
public:
    explicit FileSource(platform::RegularFile file)
        : file_(std::move(file.file)), size_(file.size) {}

    std::optional<size_t> readAt(uint64_t offset, std::span<uint8_t> destination) override {
        // A failed or impossible seek is reported as zero bytes, which the reader treats as the
        // end of the source.
        if (offset != position_ && !seek(offset)) return 0;
        const size_t got = std::fread(destination.data(), 1, destination.size(), file_.get());
        position_ = offset + got;
        // A short read without a stream error is the end of the file. With an error, the error
        // flag is cleared so that later reads can try again, and the unknown position forces a
        // seek on the next read.
        if (got < destination.size() && std::ferror(file_.get())) {
            std::clearerr(file_.get());
            position_ = kUnknownPosition;
            return std::nullopt;
        }
        return got;
    }

    // The size at opening; later growth or shrinking of the file does not change it.
    uint64_t size() const override { return size_; }

private:
    static constexpr uint64_t kUnknownPosition = std::numeric_limits<uint64_t>::max();

    // Offsets beyond what the C library can seek to lie past the end of any file we can read.
    bool seek(uint64_t offset) {
        // Offsets above what fseek can take are refused without touching the stream.
        if (offset > static_cast<uint64_t>(std::numeric_limits<long>::max())) return false;
        if (std::fseek(file_.get(), static_cast<long>(offset), SEEK_SET) != 0) {
            position_ = kUnknownPosition;
            return false;
        }
        position_ = offset;
        return true;
    }

    platform::ReadFile file_;
    uint64_t size_ = 0;
    uint64_t position_ = 0;
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    std::optional<size_t> readAt(uint64_t offset, std::span<uint8_t> destination) override {
        // An offset at or past the end gives 0. Otherwise the count is clipped: with 10 bytes,
        // offset 8 and a 4-byte destination, 2 bytes are copied.
        if (offset >= bytes_.size()) return 0;
        const auto available = bytes_.subspan(static_cast<size_t>(offset));
        const size_t count = std::min(available.size(), destination.size());
        std::copy_n(available.begin(), count, destination.begin());
        return count;
    }

    uint64_t size() const override { return bytes_.size(); }

private:
    std::span<const uint8_t> bytes_;
};

}  // namespace

std::unique_ptr<ByteSource> openFileSource(const std::string& path) {
    // stdio gives the buffered reads that the chunk walk's many small reads want.
    platform::RegularFile file = platform::openRegularFile(path);
    if (!file.file) return nullptr;
    return std::make_unique<FileSource>(std::move(file));
}

std::unique_ptr<ByteSource> memorySource(std::span<const uint8_t> bytes) {
    return std::make_unique<MemorySource>(bytes);
}

}  // namespace loadprobe::signal
