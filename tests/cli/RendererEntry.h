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

// The line a run says first when the device it measures is device 0 and that is the renderer:
// no sound server answered. Empty for any other index.
inline std::string rendererNoteFor(const std::string& index) {
    return index == "0" ? "loadprobe-cli: no sound server answered: device 0 is the software "
                          "renderer, which mixes but plays nothing\n"
                        : "";
}

}  // namespace loadprobe::testing
