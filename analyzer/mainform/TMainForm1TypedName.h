#pragma once

// The file that a name typed in the open dialog stands for. The dialog's default suffix is "XML",
// the benchmark writes its files as ".xml", and on Linux the two are different files: a typed
// "normal" has to find normal.xml.

#include <filesystem>
#include <string_view>

namespace loadscope::ui {

// A name whose file name holds a '.' stands for itself. A name without one stands for the
// existing file named like it plus "." and a suffix equal to defaultSuffix in any letter case
// (normal.xml, normal.XML, normal.Xml for "normal" and "XML"): the one with defaultSuffix as
// given if it exists, else the first in byte order. Without such a file the name gets
// "." + defaultSuffix.
std::filesystem::path fileForTypedName(const std::filesystem::path& typed,
                                       std::string_view defaultSuffix);

}  // namespace loadscope::ui
