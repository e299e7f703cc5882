/*
 * Escapes control bytes in outside text one byte at a time. escapeControls turns a C1 pair into
 * two \xHH escapes and sends every other byte through appendEscaped. escapeControlsInLines splits
 * the text on line feeds, escapes each line on its own and puts the feeds back. controlLength uses
 * the same two tests, so it agrees with the escaping on what counts as a control.
 */
#include "platform/Terminal.h"

#include <unistd.h>

#include <algorithm>

namespace loadprobe::platform {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// The lead byte of a C1 control in UTF-8; its second byte is 0x80 to 0x9f.
constexpr unsigned char kC1Lead = 0xc2;

bool isC0OrDelete(unsigned char byte) {
    return byte < 0x20 || byte == 0x7f;
}

bool isC1At(std::string_view text, size_t at) {
    // The bounds test comes before the second byte is read, so a 0xc2 at the very end of the text
    // is no C1 control and is kept as it is.
    return static_cast<unsigned char>(text[at]) == kC1Lead && at + 1 < text.size() &&
           static_cast<unsigned char>(text[at + 1]) >= 0x80 &&
           static_cast<unsigned char>(text[at + 1]) <= 0x9f;
}

void appendHex(std::string& out, unsigned char byte) {
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xf];
}

void appendEscaped(std::string& out, unsigned char byte) {
    switch (byte) {
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            if (isC0OrDelete(byte)) {
                appendHex(out, byte);
            } else {
                out += static_cast<char>(byte);
            }
    }
}

}  // namespace

bool isTerminal(std::FILE* stream) {
    return ::isatty(::fileno(stream)) == 1;
}

size_t controlLength(std::string_view text, size_t at) {
    if (isC1At(text, at)) return 2;
    return isC0OrDelete(static_cast<unsigned char>(text[at])) ? 1 : 0;
}

std::string escapeControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size(); ++at) {
        if (isC1At(text, at)) {
            appendHex(out, static_cast<unsigned char>(text[at]));
            // The pre-increment uses up the second byte so the loop does not escape it again: 0xc2
            // 0x9b becomes \xc2\x9b.
            appendHex(out, static_cast<unsigned char>(text[++at]));
        } else {
            appendEscaped(out, static_cast<unsigned char>(text[at]));
        }
    }
    return out;
}

std::string escapeControlsInLines(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // start may equal the size so the empty line after a final feed is still visited: "a\n" gives
    // "a", the feed, then nothing.
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        out += escapeControls(text.substr(start, end - start));
        if (end == text.size()) break;
        out += '\n';
        start = end + 1;
    }
    return out;
}

}  // namespace loadprobe::platform
