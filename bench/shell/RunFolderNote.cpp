/*
 * Builds the window's texts about where run files go: a status line with folders under home
 * shortened to ~, and, unless the started folder was used, a full-path error line.
 * describeRunFolder calls note twice, once with shortened folders and once with full ones, and
 * note picks the message by the choice's kind.
 */
#include "shell/RunFolderNote.h"

#include <filesystem>

#include "platform/Format.h"
#include "shell/Texts.h"

namespace loadprobe::shell {

namespace {

using Kind = app::RunFolderChoice::Kind;

// A folder in the home folder as ~/..., the home folder itself as ~.
std::string shortName(const std::string& folder, const std::string& home) {
    std::string base = std::filesystem::path(home).lexically_normal().string();
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    // An empty or root home would match every absolute folder, so nothing is shortened then.
    if (base.empty() || base == "/" || !folder.starts_with(base)) return folder;
    if (folder.size() == base.size()) return "~";
    // With home /home/u/, base is /home/u: /home/u/runs becomes ~/runs, while /home/ux stays whole
    // because the next character is not a slash.
    return folder[base.size()] == '/' ? "~" + folder.substr(base.size()) : folder;
}

// The status line's text with the folders as given.
std::string note(const app::RunFolderChoice& choice, const std::string& started,
                 const std::string& homeFolder) {
    switch (choice.kind) {
        case Kind::Started:
            return format(text::kFilesSavedIn, started.c_str());
        case Kind::Home:
            return format(text::kSavedInHomeInstead, started.c_str(), homeFolder.c_str());
        case Kind::None:
            break;
    }
    if (choice.homeFolder.empty()) return format(text::kNoHomeFolder, started.c_str());
    return format(text::kNothingWritable, started.c_str(), homeFolder.c_str());
}

}  // namespace

RunFolderNote describeRunFolder(const app::RunFolderChoice& choice, const std::string& started,
                                const std::string& home) {
    const std::string named = started.empty() ? text::kRemovedStartFolder : started;
    RunFolderNote result;
    result.statusLine = note(choice, shortName(named, home), shortName(choice.homeFolder, home));
    if (choice.kind != Kind::Started) result.errorLine = note(choice, named, choice.homeFolder);
    return result;
}

}  // namespace loadprobe::shell
