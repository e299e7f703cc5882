// The escaping both command-line programs print foreign texts through: nothing in a name can
// reach the terminal as a control, and everything printable comes through as it was.

#include "platform/Terminal.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace loadprobe::platform {
namespace {

// name labels each case in the trace output when it fails.
struct EscapeCase {
    const char* name;
    std::string text;
    std::string escaped;
};

// C0 controls, DEL and the two-byte C1 sequences C2 80 to C2 9F become lowercase \xNN escapes,
// while tab, newline, carriage return and backslash get short escapes. Doubling the backslash
// keeps every escape unambiguous. A lone C2 byte at the end is no C1 sequence, so it stays as it
// is.
TEST(EscapeControls, EveryControlBecomesVisibleAndPrintableTextStays) {
    const EscapeCase cases[] = {
        {"plain UTF-8", "St\xC3\xA9r\xC3\xA9o \xE2\x80\x94 \xF0\x9F\x8E\xB5",
         "St\xC3\xA9r\xC3\xA9o \xE2\x80\x94 \xF0\x9F\x8E\xB5"},
        {"the TSV four", "a\tb\nc\rd\\e", "a\\tb\\nc\\rd\\\\e"},
        {"title sequence", "\x1B]0;title\x07", "\\x1b]0;title\\x07"},
        {"clear screen", "\x1B[2J", "\\x1b[2J"},
        {"NUL and DEL", std::string("a\0b\x7F", 4), "a\\x00b\\x7f"},
        {"C1 CSI in UTF-8",
         "\xC2\x9B"
         "31m",
         "\\xc2\\x9b31m"},
        {"C1 edges", "\xC2\x80\xC2\x9F", "\\xc2\\x80\\xc2\\x9f"},
        // U+00A0 and U+00A9 share the lead byte but are printable.
        {"Latin-1 after C1", "\xC2\xA0\xC2\xA9", "\xC2\xA0\xC2\xA9"},
        {"lead byte at the end", "x\xC2", "x\xC2"},
        {"forged message line", "a.xml\nloadscope-cli: other.xml: bad",
         "a.xml\\nloadscope-cli: other.xml: bad"},
        {"empty", "", ""},
    };
    for (const EscapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(escapeControls(c.text), c.escaped);
    }
}

TEST(EscapeControls, AControlIsOneByteOrTheTwoOfAC1) {
    const std::string text = std::string("\0a\x1F\x7F\xC2\x85\xC2\xA0\xC3\xA9\xC2", 11);
    // The result is 1 at a C0 byte or DEL and 2 at the lead byte of a C1 pair, and 0 elsewhere: at
    // the pair's second byte, at printable C2 and C3 pairs, and at a trailing lone C2.
    const size_t lengths[] = {1, 0, 1, 1, 2, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(text.size(), std::size(lengths));
    for (size_t at = 0; at < text.size(); ++at) {
        EXPECT_EQ(controlLength(text, at), lengths[at]) << "at " << at;
    }
}

// Newlines are kept as line breaks, while carriage returns, tabs and escape sequences within each
// line are still escaped.
TEST(EscapeControls, AMessageKeepsItsOwnLinesAndEscapesTheRestOfEach) {
    EXPECT_EQ(escapeControlsInLines("Error during tests.\nSee the \x1B[2Jlog.\n"),
              "Error during tests.\nSee the \\x1b[2Jlog.\n");
    EXPECT_EQ(escapeControlsInLines("one\r\ttwo"), "one\\r\\ttwo");
    EXPECT_EQ(escapeControlsInLines("\n\n"), "\n\n");
    EXPECT_EQ(escapeControlsInLines(""), "");
}

}  // namespace
}  // namespace loadprobe::platform
