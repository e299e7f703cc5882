#include "platform/Terminal.h"

#include <unistd.h>

namespace loadprobe::platform {

bool isTerminal(std::FILE* stream) {
    return ::isatty(::fileno(stream)) == 1;
}

}  // namespace loadprobe::platform
