/*
 * Decides where a run's files go and guards that folder against a second run. claimRunFolder holds
 * the working folder and, when it is busy, asks who holds it so that busyFolderLine can name that
 * process. namesRunFile lets the front ends refuse paths that would overwrite the run log or a
 * results file. chooseRunFolder tests the started folder first and then a folder under home, and
 * enterRunFolder changes to the one chosen.
 */
#include "app/RunFolder.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <string_view>

#include "engine/Texts.h"
#include "platform/Folders.h"
#include "platform/Format.h"

namespace loadprobe::app {

namespace {

constexpr const char* kHere = ".";

// Maps holdFolder's result: no error means Held, EWOULDBLOCK (another holder) means Busy, and any
// other error means Unheld.
FolderClaim::State claimState(int error) {
    switch (error) {
        case platform::kNoError:
            return FolderClaim::State::Held;
        case EWOULDBLOCK:
            return FolderClaim::State::Busy;
        default:
            return FolderClaim::State::Unheld;
    }
}

// VL3D_<date>_<time>.xml or Batch_VL3D_<date>_<time>.xml: the date has the names of the day
// and the month, so letters, digits and underscores between.
bool isResultsName(const std::string& name) {
    constexpr std::string_view kSuffix = ".xml";
    for (const std::string_view prefix : {"VL3D_", "Batch_VL3D_"}) {
        // Both prefixes are tried in turn. "Batch_VL3D_a_1.xml" fails the first and matches the
        // second, leaving the stamp "a_1".
        if (!name.starts_with(prefix) || !name.ends_with(kSuffix)) continue;
        const std::string_view stamp = std::string_view(name).substr(
            prefix.size(), name.size() - prefix.size() - kSuffix.size());
        // An empty stamp, as in "VL3D_.xml", does not make a results name.
        if (!stamp.empty() && std::ranges::all_of(stamp, [](char c) {
                return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
            })) {
            return true;
        }
    }
    return false;
}

}  // namespace

FolderClaim claimRunFolder(platform::Platform& platform) {
    FolderClaim claim{claimState(platform.holdFolder(kHere)), std::nullopt};
    if (claim.state != FolderClaim::State::Busy) return claim;
    claim.holder = platform.folderHolder(kHere);
    // No holder to name: it ended meanwhile, and the folder may be free now.
    if (!claim.holder) claim.state = claimState(platform.holdFolder(kHere));
    return claim;
}

std::string busyFolderLine(const FolderClaim& claim, const std::string& folder) {
    if (!claim.holder) return format(engine::text::kFolderHeld, folder.c_str());
    if (claim.holder->program == engine::text::kWindowCommand) {
        return format(engine::text::kFolderHeldByWindow, claim.holder->pid);
    }
    return format(engine::text::kFolderHeldByRun, folder.c_str(), claim.holder->pid);
}

bool namesRunFile(const std::string& path) {
    if (platform::sameFile(path, engine::text::kRunLogName)) return true;
    const std::filesystem::path name(path);
    // A bare name has no parent, so it is compared with the working folder itself.
    const std::filesystem::path folder = name.parent_path().empty() ? kHere : name.parent_path();
    return isResultsName(name.filename()) && platform::sameFile(folder, kHere);
}

namespace {

int writableStartedFolder(const std::string& started) {
    return started.empty() ? ENOENT : platform::canCreateFilesIn(started);
}

int writableHomeFolder(const std::string& folder) {
    if (folder.empty()) return ENOENT;
    const int made = platform::makeFolder(folder);
    // A failed creation reports its own error; otherwise the folder must also accept new files.
    return made != platform::kNoError ? made : platform::canCreateFilesIn(folder);
}

}  // namespace

RunFolderChoice chooseRunFolder(const std::string& started, const std::string& home) {
    RunFolderChoice choice;
    if (!home.empty()) {
        // Computed even when the started folder wins, so the caller can still show it. An empty
        // home leaves it empty, and writableHomeFolder then gives ENOENT.
        choice.homeFolder = (std::filesystem::path(home) / kHomeRunFolder).lexically_normal();
    }
    // When the started folder is chosen, homeFolderError stays 0 because the home folder is never
    // tried.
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
    // None keeps the current folder and counts as success.
    if (choice.kind == RunFolderChoice::Kind::None) return platform::kNoError;
    return platform::changeFolder(choice.folder);
}

}  // namespace loadprobe::app
