#include "mainform/TMainForm1TypedName.h"

#include <algorithm>
#include <optional>
#include <string>
#include <system_error>

namespace loadscope::ui {

namespace {

namespace fs = std::filesystem;

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, {}, lowerAscii, lowerAscii);
}

// name is stem + "." + a suffix that equals `suffix` in any letter case; the stem must match
// exactly, as the file system compares it.
bool isStemWithSuffix(std::string_view name, std::string_view stem, std::string_view suffix) {
    return name.size() == stem.size() + 1 + suffix.size() && name.starts_with(stem) &&
           name[stem.size()] == '.' && sameIgnoringCase(name.substr(stem.size() + 1), suffix);
}

std::optional<std::string> existingWithSuffix(const fs::path& directory, const std::string& stem,
                                              std::string_view suffix) {
    const std::string exact = stem + "." + std::string(suffix);
    std::optional<std::string> found;
    std::error_code error;
    // An unreadable folder has no file to offer; the name then gets the default suffix.
    for (fs::directory_iterator it(directory, error); !error && it != fs::directory_iterator();
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        if (!isStemWithSuffix(name, stem, suffix) || !it->is_regular_file(typeError)) {
            continue;
        }
        if (name == exact) {
            return name;
        }
        if (!found || name < *found) {
            found = name;
        }
    }
    return found;
}

}  // namespace

fs::path fileForTypedName(const fs::path& typed, std::string_view defaultSuffix) {
    const std::string stem = typed.filename().string();
    if (stem.empty() || stem.find('.') != std::string::npos) {
        return typed;
    }
    const fs::path directory = typed.has_parent_path() ? typed.parent_path() : fs::path(".");
    const std::optional<std::string> existing = existingWithSuffix(directory, stem, defaultSuffix);
    return typed.parent_path() / existing.value_or(stem + "." + std::string(defaultSuffix));
}

}  // namespace loadscope::ui
