#include "app/RunFolder.h"

#include <cerrno>

#include "engine/Texts.h"

namespace loadprobe::app {

FolderClaim claimRunFolder(platform::Platform& platform) {
    switch (platform.holdFile(engine::text::kRunLogName)) {
        case platform::kNoError:
            return FolderClaim::Held;
        case EWOULDBLOCK:
            return FolderClaim::Busy;
        default:
            return FolderClaim::Unheld;
    }
}

}  // namespace loadprobe::app
