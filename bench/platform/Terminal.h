#pragma once

#include <cstdio>

namespace loadprobe::platform {

// Whether the stream writes to a terminal (where progress can be redrawn in place).
bool isTerminal(std::FILE* stream);

}  // namespace loadprobe::platform
