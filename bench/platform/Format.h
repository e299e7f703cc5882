#pragma once

// printf-style formatting into a std::string, for the fixed formats of Texts.h.

#include <cstdio>
#include <string>

namespace loadprobe {

template <typename... Args>
std::string format(const char* fmt, Args... args) {
    const int size = std::snprintf(nullptr, 0, fmt, args...);
    if (size <= 0) return {};
    std::string out(static_cast<size_t>(size), '\0');
    std::snprintf(out.data(), out.size() + 1, fmt, args...);
    return out;
}

}  // namespace loadprobe
