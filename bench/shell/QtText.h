#pragma once

// Our texts are UTF-8 bytes; Qt's are QString.

#include <QString>
#include <string_view>

namespace loadprobe::shell {

inline QString qtText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace loadprobe::shell
