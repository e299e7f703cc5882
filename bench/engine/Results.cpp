#include "engine/Results.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <utility>

#include "engine/Texts.h"
#include "platform/Format.h"

namespace loadprobe::engine {

namespace {

// ---------------------------------------------------------------------------------------------
// Calendar texts. The file name and "DateTime" are always US English, whatever the user's
// locale, so the names are ours rather than the C library's.

constexpr std::array<const char*, 7> kDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                  "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

// A reading outside the calendar gives an empty name instead of a read past the table.
const char* dayName(const platform::LocalTime& time) {
    return time.dayOfWeek < kDayNames.size() ? kDayNames[time.dayOfWeek] : "";
}

const char* monthName(const platform::LocalTime& time) {
    return time.month >= 1 && time.month <= kMonthNames.size() ? kMonthNames[time.month - 1] : "";
}

// "dddd<sep>dd<sep>MMMM<sep>yyyy": full day name, two-digit day, full month name, year.
std::string datePicture(const platform::LocalTime& time, char separator) {
    return format("%s%c%02d%c%s%c%04d", dayName(time), separator, int{time.day}, separator,
                  monthName(time), separator, int{time.year});
}

// ---------------------------------------------------------------------------------------------
// Escaping of text and attribute values: the file stays pure ASCII and every reference
// already in the text survives unchanged. Texts are UTF-8: a character beyond ASCII becomes
// one reference to its code point; a byte that is no part of a well-formed sequence becomes
// a reference of its own, as the byte it is.

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Length of the character reference "&#x<hex digits>;" starting at `at`, or 0 when there is
// none. Only a well-formed reference is copied unchanged: a "&#x" without its ";", or with
// other bytes before it, would otherwise carry '<' or raw 8-bit bytes into the file (or
// swallow the rest of the text), so its "&" is escaped like any other.
size_t referenceLength(std::string_view text, size_t at) {
    if (text.substr(at, 3) != "&#x") return 0;
    size_t end = at + 3;
    while (end < text.size() && isHexDigit(text[end])) ++end;
    if (end == at + 3 || end >= text.size() || text[end] != ';') return 0;
    return end + 1 - at;
}

// A character beyond ASCII and the bytes it takes.
struct Utf8Character {
    uint32_t code = 0;
    size_t length = 0;
};

// The character whose UTF-8 starts at `at`, when the bytes there are a well-formed sequence
// (shortest form, no surrogate, at most U+10FFFF) of a character that XML lets a reference
// name: U+FFFE and U+FFFF are none, and a reader would refuse the file for them.
std::optional<Utf8Character> utf8CharacterAt(std::string_view text, size_t at) {
    const auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    Utf8Character character;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        character = {lead & 0x1Fu, 2};
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        character = {lead & 0x0Fu, 3};
        if (lead == 0xE0) low = 0xA0;   // shorter forms
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        character = {lead & 0x07u, 4};
        if (lead == 0xF0) low = 0x90;   // shorter forms
        if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
    } else {
        return std::nullopt;
    }
    if (text.size() - at < character.length) return std::nullopt;
    for (size_t i = 1; i < character.length; ++i) {
        const unsigned char next = byte(at + i);
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return std::nullopt;
        character.code = (character.code << 6) | (next & 0x3Fu);
    }
    if (character.code == 0xFFFE || character.code == 0xFFFF) return std::nullopt;
    return character;
}

// "&#x<hex>;": upper-case hexadecimal digits, at least two, so that a byte, or a character
// below U+0100, reads as a one-byte code page wrote it.
void appendReference(std::string& out, uint32_t code) {
    out += format("&#x%02X;", static_cast<unsigned>(code));
}

void appendEscaped(std::string& out, std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (const size_t length = referenceLength(text, i); length != 0) {
            out.append(text.substr(i, length));
            i += length - 1;
            continue;
        }
        const auto byte = static_cast<unsigned char>(text[i]);
        switch (byte) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                if (byte >= 0x80) {
                    if (const std::optional<Utf8Character> c = utf8CharacterAt(text, i)) {
                        appendReference(out, c->code);
                        i += c->length - 1;
                        break;
                    }
                }
                if (byte < 32 || byte >= 127) {
                    appendReference(out, byte);
                } else {
                    out += static_cast<char>(byte);
                }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The printer. Every line ends in CR LF (the file's lines as a text-mode writer on the
// original platform produced them), four spaces of indentation per depth, and an element
// that holds only one text stays on one line.

class ResultsPrinter : public TiXmlVisitor {
public:
    const std::string& bytes() const { return out_; }

    bool Visit(const TiXmlDeclaration& declaration) override {
        std::string line = "<?xml ";
        appendPseudoAttribute(line, "version", declaration.Version());
        appendPseudoAttribute(line, "encoding", declaration.Encoding());
        appendPseudoAttribute(line, "standalone", declaration.Standalone());
        writeLine(line + "?>");
        return true;
    }

    // The stylesheet line: the library keeps what stood between '<' and '>'.
    bool Visit(const TiXmlUnknown& unknown) override {
        writeLine("<" + unknown.ValueStr() + ">");
        return true;
    }

    bool Visit(const TiXmlComment& comment) override {
        writeLine("<!--" + comment.ValueStr() + "-->");
        return true;
    }

    // Only reached for text beside other children; a lone text is printed with its element.
    bool Visit(const TiXmlText& text) override {
        std::string line;
        appendEscaped(line, text.ValueStr());
        writeLine(line);
        return true;
    }

    bool VisitEnter(const TiXmlElement& element, const TiXmlAttribute* attributes) override {
        std::string line = "<" + element.ValueStr();
        for (const TiXmlAttribute* a = attributes; a != nullptr; a = a->Next()) {
            line += " " + a->NameTStr() + "=\"";
            appendEscaped(line, a->ValueStr());
            line += "\"";
        }
        if (element.FirstChild() == nullptr) {
            writeLine(line + " />");
            return false;
        }
        line += ">";
        if (const TiXmlText* text = loneText(element)) {
            appendEscaped(line, text->ValueStr());
            writeLine(line + endTag(element));
            return false;
        }
        writeLine(line);
        ++depth_;
        return true;
    }

    bool VisitExit(const TiXmlElement& element) override {
        if (element.FirstChild() != nullptr && loneText(element) == nullptr) {
            --depth_;
            writeLine(endTag(element));
        }
        return true;
    }

private:
    static const TiXmlText* loneText(const TiXmlElement& element) {
        const TiXmlNode* child = element.FirstChild();
        return child == element.LastChild() ? child->ToText() : nullptr;
    }

    static std::string endTag(const TiXmlElement& element) {
        return "</" + element.ValueStr() + ">";
    }

    static void appendPseudoAttribute(std::string& line, const char* name, const char* value) {
        if (*value != '\0') line += format("%s=\"%s\" ", name, value);
    }

    void writeLine(const std::string& line) {
        out_.append(static_cast<size_t>(depth_) * 4, ' ');
        out_ += line;
        out_ += "\r\n";
    }

    int depth_ = 0;
    std::string out_;
};

// ---------------------------------------------------------------------------------------------
// Building the document.

template <size_t... I>
std::array<TiXmlElement, sizeof...(I)> emptySets(std::index_sequence<I...>) {
    return {((void)I, TiXmlElement(text::kResultsSet))...};
}

bool isSelected(const BenchSettings& settings, TestMode mode) {
    switch (mode) {
        case TestMode::DirectSound2D:
            return settings.test2D != 0;
        case TestMode::DirectSound3DSoftware:
            return settings.test3DSoftware != 0;
        case TestMode::DirectSound3DHardware:
            return settings.test3DHardware != 0;
        case TestMode::DirectSound3DEax:
            return settings.test3DEax != 0;
        case TestMode::Empty:
            break;
    }
    return true;
}

// The library reports a refused insertion with a null pointer; the save turns it into its
// exception message rather than writing a file with parts missing.
TiXmlNode& insertEnd(TiXmlNode& parent, const TiXmlNode& child) {
    TiXmlNode* inserted = parent.InsertEndChild(child);
    if (inserted == nullptr) throw std::runtime_error("results document: insertion refused");
    return *inserted;
}

TiXmlUnknown stylesheetNode() {
    const std::string_view line = text::kStylesheetLine;
    TiXmlUnknown node;
    node.SetValue(std::string(line.substr(1, line.size() - 2)));
    return node;
}

}  // namespace

ResultSets::ResultSets() : sets_{emptySets(std::make_index_sequence<kTestModeCount>{})} {}

void appendTextElement(TiXmlNode& parent, const char* name, const std::string& text) {
    TiXmlElement element(name);
    insertEnd(element, TiXmlText(text));
    insertEnd(parent, element);
}

std::string resultsFileName(const platform::LocalTime& time, bool inBatch) {
    const std::string timeText =
        format("%02d_%02d_%02d", int{time.hour}, int{time.minute}, int{time.second});
    return format(inBatch ? text::kBatchResultsName : text::kResultsName,
                  datePicture(time, '_').c_str(), timeText.c_str());
}

std::string resultsDateTime(const platform::LocalTime& time) {
    // "HH:mm ss tt": 24-hour clock, and still the AM/PM marker of the US convention.
    const std::string timeText = format("%02d:%02d %02d %s", int{time.hour}, int{time.minute},
                                        int{time.second}, time.hour < 12 ? "AM" : "PM");
    return format(text::kDateTimeFormat, datePicture(time, ',').c_str(), timeText.c_str());
}

TiXmlDocument buildResultsDocument(const BenchSettings& settings, const ResultSets& sets,
                                   bool useExternalWave, std::string_view cpuLine,
                                   const platform::LocalTime& time) {
    TiXmlDocument document;
    insertEnd(document, TiXmlDeclaration(text::kXmlVersion, "", ""));
    insertEnd(document, stylesheetNode());
    TiXmlNode& root = insertEnd(document, TiXmlElement(text::kTestResults));
    appendTextElement(root, text::kVersionElement, format(text::kVersionFormat, text::kVersion));
    appendTextElement(root, text::kDateTimeElement, resultsDateTime(time));
    appendTextElement(root, text::kCpuElement, std::string(cpuLine));
    appendTextElement(root, text::kWaveElement,
                      useExternalWave ? text::kExternalWave : text::kInternalPattern);
    insertEnd(root, sets[TestMode::Empty]);
    for (const TestMode mode : kSoundModes) {
        if (isSelected(settings, mode)) insertEnd(root, sets[mode]);
    }
    return document;
}

std::string printResultsDocument(const TiXmlDocument& document) {
    ResultsPrinter printer;
    document.Accept(&printer);
    return printer.bytes();
}

SavedResults saveResults(platform::Platform& platform, platform::Host& host,
                         std::string_view cpuLine, const BenchSettings& settings,
                         const ResultSets& sets, bool inBatch, bool useExternalWave) {
    using platform::MessageIcon;
    std::string name;
    const auto failed = [&name](const std::string& reason) {
        return SavedResults{{}, format(text::kCannotSaveBecause, name.c_str(), reason.c_str())};
    };
    try {
        // One reading, so that the name and "DateTime" never straddle a second.
        const platform::LocalTime time = platform.localTime();
        name = resultsFileName(time, inBatch);

        // A file saved earlier in the same second is replaced; one that cannot be removed
        // is left alone and this run's results are not written.
        if (const int error = platform.removeFile(name);
            error != platform::kNoError && error != ENOENT) {
            host.messageBox(platform.errorText(error), text::kErrorTitle, MessageIcon::Error);
            return failed(platform.errorText(error));
        }
        const TiXmlDocument document =
            buildResultsDocument(settings, sets, useExternalWave, cpuLine, time);
        if (const int error = platform.writeFile(name, printResultsDocument(document));
            error != platform::kNoError) {
            host.messageBox(format(text::kCannotSave, name.c_str()), text::kErrorTitle,
                            MessageIcon::Error);
            return failed(platform.errorText(error));
        }
        return {name, {}};
    } catch (...) {
        host.messageBox(text::kSaveException, text::kExceptionTitle, MessageIcon::Error);
    }
    return failed(text::kSaveException);
}

}  // namespace loadprobe::engine
