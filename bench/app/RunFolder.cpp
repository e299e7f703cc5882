#include "app/RunFolder.h"

#include <cerrno>
#include <filesystem>

#include "engine/Texts.h"
#include "platform/Folders.h"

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

namespace {

int writableStartedFolder(const std::string& started) {
    return started.empty() ? ENOENT : platform::canCreateFilesIn(started);
}

int writableHomeFolder(const std::string& folder) {
    if (folder.empty()) return ENOENT;
    const int made = platform::makeFolder(folder);
    return made != platform::kNoError ? made : platform::canCreateFilesIn(folder);
}

}  // namespace

RunFolderChoice chooseRunFolder(const std::string& started, const std::string& home) {
    RunFolderChoice choice;
    if (!home.empty()) {
        choice.homeFolder = (std::filesystem::path(home) / kHomeRunFolder).lexically_normal();
    }
    choice.startedError = writableStartedFolder(started);
    if (choice.startedError == platform::kNoError) {
        choice.kind = RunFolderChoice::Kind::Started;
        choice.folder = started;
        return choice;
    }
    choice.homeFolderError = writableHomeFolder(choice.homeFolder);
    if (choice.homeFolderError == platform::kNoError) {
        choice.kind = RunFolderChoice::Kind::Home;
        choice.folder = choice.homeFolder;
    }
    return choice;
}

int enterRunFolder(const RunFolderChoice& choice) {
    if (choice.kind == RunFolderChoice::Kind::None) return platform::kNoError;
    return platform::changeFolder(choice.folder);
}

}  // namespace loadprobe::app
