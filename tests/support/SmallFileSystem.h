#pragma once

// Real file-system faults for the tests: a tiny tmpfs that fills up, or a read-only one,
// mounted on a fresh folder and unmounted when the object goes. Mounting needs root; a test
// that cannot mount skips with the reason.

#include <sys/mount.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace loadprobe::testing {

class SmallFileSystem {
public:
    enum class Kind {
        Full,      // 64 KiB, filled up to its last byte
        ReadOnly,  // read-only
        Small,     // 64 KiB, empty: fills up as it is written into
    };
    // Files put there before it fills up or turns read-only: name and bytes.
    using Files = std::map<std::string, std::string>;

    SmallFileSystem(const std::filesystem::path& folder, Kind kind, const Files& files = {})
        : path_(folder) {
        std::filesystem::create_directories(path_);
        const bool readOnly = kind == Kind::ReadOnly;
        mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=64k") == 0;
        if (!mounted_) {
            reason_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
            return;
        }
        for (const auto& [name, bytes] : files) {
            std::ofstream(path_ / name, std::ios::binary) << bytes;
        }
        if (kind == Kind::Full) {
            fill();
        } else if (readOnly &&
                   ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
            reason_ = std::string("cannot remount the tmpfs read-only: ") + std::strerror(errno);
        }
    }
    ~SmallFileSystem() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    // False (with the reason) when the fault could not be set up.
    bool mounted() const { return mounted_ && reason_.empty(); }
    const std::string& reason() const { return reason_; }
    const std::filesystem::path& path() const { return path_; }

    // Names in the folder, besides the filler.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            if (entry.path().filename() != kFiller) names.push_back(entry.path().filename());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    static constexpr const char* kFiller = "filler";

    // Writes until the file system refuses another byte.
    void fill() {
        std::FILE* filler = std::fopen((path_ / kFiller).c_str(), "wb");
        if (filler == nullptr) return;
        std::setvbuf(filler, nullptr, _IONBF, 0);
        const std::string block(512, 'x');
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
        }
        while (std::fputc('x', filler) != EOF) {
        }
        std::fclose(filler);
    }

    std::filesystem::path path_;
    bool mounted_ = false;
    std::string reason_;
};

}  // namespace loadprobe::testing
