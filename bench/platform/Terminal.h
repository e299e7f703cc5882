#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace loadprobe::platform {

// Whether the stream writes to a terminal (where progress can be redrawn in place).
bool isTerminal(std::FILE* stream);

// A text that did not come from the program (a device's name, a processor's line, a file's
// name, a mode's text from a results file) as the command-line programs print it: tab, line
// feed, carriage return and backslash become \t, \n, \r and \\, the other control characters
// (C0, DEL, and C1 in UTF-8, U+0080 to U+009F) become \xHH for each of their bytes. Every
// other byte, printable UTF-8 included, is kept, so that a name can neither move the cursor,
// retitle or clear the terminal, nor start a line of its own.
std::string escapeControls(std::string_view text);

// The length in bytes of the control character (C0, DEL, or C1 in UTF-8) that starts at
// text[at]: 1 or 2, or 0 when the byte there starts none. For the formats that show a control
// character in a way of their own.
size_t controlLength(std::string_view text, size_t at);

// The same for a message of several lines: each line is escaped and the line feeds between
// them are kept. Only for the program's own texts, whose line feeds are part of them.
std::string escapeControlsInLines(std::string_view text);

}  // namespace loadprobe::platform
