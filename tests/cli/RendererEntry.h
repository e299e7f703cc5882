#pragma once

// Where the software renderer is in loadprobe-cli --list-devices.

#include <sstream>
#include <string>

namespace loadprobe::testing {

// The renderer's index in a device listing, empty where it is not listed.
inline std::string softwareRendererIndex(const std::string& listing) {
    std::istringstream in(listing);
    std::string found;
    for (std::string line; std::getline(in, line);) {
        if (line.find("\tSoftware renderer (no output)") != std::string::npos) {
            found = line.substr(0, line.find('\t'));
        }
    }
    return found;
}

}  // namespace loadprobe::testing
