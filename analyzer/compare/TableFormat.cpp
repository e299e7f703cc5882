#include "compare/TableFormat.h"

#include <array>
#include <charconv>
#include <cmath>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/Terminal.h"

namespace loadscope::compare {

namespace {

constexpr std::array<const char*, 11> kColumns = {
    "file",        "cpu",          "device",          "mode", "sources",
    "sample_rate", "samples_read", "samples_removed", "mean", "standard_deviation",
    "net"};
constexpr size_t kFirstNumberColumn = 4;

// The text of one row's cells before any format's escaping: texts as they are, numbers as the
// text formats print them.
struct Cell {
    std::string text;
    bool isText = false;
};

std::string fixed4(double value) {
    std::array<char, 400> text{};
    const auto end =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, 4)
            .ptr;
    return std::string(text.data(), end);
}

std::array<Cell, kColumns.size()> textCells(const CompareRow& row) {
    return {Cell{row.file, true},
            Cell{row.cpu, true},
            Cell{row.device, true},
            Cell{row.mode, true},
            Cell{std::to_string(row.sources)},
            Cell{std::to_string(row.sampleRate)},
            Cell{std::to_string(row.samplesRead)},
            Cell{std::to_string(row.samplesRemoved)},
            Cell{fixed4(row.mean)},
            Cell{fixed4(row.standardDeviation)},
            Cell{row.net ? fixed4(*row.net) : std::string()}};
}

// ---- tab-separated ----

// Tab, line feed, carriage return and backslash as \t, \n, \r and \\, the other control
// characters as \xHH: what both command-line programs print of a text.
std::string tsvField(const std::string& text) {
    return loadprobe::platform::escapeControls(text);
}

// ---- RFC 4180 ----

// A spreadsheet takes a cell that starts with one of these for a formula (tab and carriage
// return because some strip them first and read what follows).
bool startsFormula(const std::string& text) {
    return !text.empty() &&
           std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

// The quoting of RFC 4180 around a text that has its control characters escaped as in TSV, so
// that no field runs over lines; a text that a spreadsheet would run as a formula is guarded by
// a leading single quote, the common practice. Numbers are never guarded.
std::string csvField(const Cell& cell) {
    std::string text = cell.isText ? loadprobe::platform::escapeControls(cell.text) : cell.text;
    if (cell.isText && startsFormula(cell.text)) text.insert(0, 1, '\'');
    if (text.find_first_of(",\"") == std::string::npos) return text;
    std::string field = "\"";
    for (const char c : text) {
        if (c == '"') field += '"';
        field += c;
    }
    return field + '"';
}

// ---- Markdown ----

// A control character (C0, DEL or C1) becomes a space: the cell stays on its line and nothing
// reaches a terminal that shows the table.
std::string markdownField(const std::string& text) {
    std::string field;
    field.reserve(text.size());
    for (size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '|' || c == '\\') field += '\\';
        if (const size_t control = loadprobe::platform::controlLength(text, at)) {
            field += ' ';
            at += control - 1;
        } else {
            field += c;
        }
    }
    return field;
}

template <typename Escape>
void writeSeparated(std::ostream& out, std::span<const CompareRow> rows, char separator,
                    const char* lineEnd, Escape escape) {
    for (size_t column = 0; column < kColumns.size(); ++column) {
        out << (column ? std::string(1, separator) : "") << kColumns[column];
    }
    out << lineEnd;
    for (const CompareRow& row : rows) {
        const auto cells = textCells(row);
        for (size_t column = 0; column < cells.size(); ++column) {
            out << (column ? std::string(1, separator) : "") << escape(cells[column]);
        }
        out << lineEnd;
    }
}

void writeMarkdown(std::ostream& out, std::span<const CompareRow> rows) {
    out << '|';
    for (const char* name : kColumns) out << ' ' << name << " |";
    out << "\n|";
    for (size_t column = 0; column < kColumns.size(); ++column) {
        out << (column < kFirstNumberColumn ? " --- |" : " ---: |");
    }
    out << '\n';
    for (const CompareRow& row : rows) {
        out << '|';
        for (const Cell& cell : textCells(row)) out << ' ' << markdownField(cell.text) << " |";
        out << '\n';
    }
}

// ---- JSON (RFC 8259) ----

// The length of the well-formed UTF-8 sequence starting at text[at], or 0 when it is not one.
size_t utf8Length(const std::string& text, size_t at) {
    const auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0) low = 0xa0;
        if (lead == 0xed) high = 0x9f;  // no surrogates
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xbf) return 0;
    }
    return length;
}

// \u00HH for a character below U+0100.
void appendUnicodeEscape(std::string& quoted, unsigned char character) {
    static constexpr char kHex[] = "0123456789abcdef";
    quoted += "\\u00";
    quoted += kHex[character >> 4];
    quoted += kHex[character & 0xf];
}

// Names and paths are bytes: whatever is not UTF-8 becomes U+FFFD, so that every parser takes
// the table. The control characters, DEL and C1 too, are escaped: the text stays the same for a
// parser and none of them reaches a terminal that shows the table.
std::string jsonString(const std::string& text) {
    std::string quoted = "\"";
    for (size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte == '"' || byte == '\\') {
            quoted += '\\';
            quoted += text[at++];
        } else if (const size_t control = loadprobe::platform::controlLength(text, at)) {
            // C0 and DEL as they are, C1 as its code point: the second byte of its UTF-8.
            appendUnicodeEscape(quoted, static_cast<unsigned char>(text[at + control - 1]));
            at += control;
        } else if (byte < 0x80) {
            quoted += text[at++];
        } else if (const size_t length = utf8Length(text, at)) {
            quoted.append(text, at, length);
            at += length;
        } else {
            quoted += "\\ufffd";
            ++at;
        }
    }
    return quoted + '"';
}

// The shortest text that reads back as the same double, always with a fraction or an exponent
// so that a parser gives every value of the column the same type; JSON has no infinity or NaN.
std::string jsonNumber(double value) {
    if (!std::isfinite(value)) return "null";
    std::array<char, 64> text{};
    const auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
    std::string number(text.data(), end);
    if (number.find_first_of(".e") == std::string::npos) number += ".0";
    return number;
}

std::array<std::string, kColumns.size()> jsonValues(const CompareRow& row) {
    return {jsonString(row.file),
            jsonString(row.cpu),
            jsonString(row.device),
            jsonString(row.mode),
            std::to_string(row.sources),
            std::to_string(row.sampleRate),
            std::to_string(row.samplesRead),
            std::to_string(row.samplesRemoved),
            jsonNumber(row.mean),
            jsonNumber(row.standardDeviation),
            row.net ? jsonNumber(*row.net) : "null"};
}

void writeJson(std::ostream& out, std::span<const CompareRow> rows) {
    out << '[';
    for (size_t index = 0; index < rows.size(); ++index) {
        out << (index ? ",\n  {" : "\n  {");
        const auto values = jsonValues(rows[index]);
        for (size_t column = 0; column < kColumns.size(); ++column) {
            out << (column ? ", \"" : "\"") << kColumns[column] << "\": " << values[column];
        }
        out << '}';
    }
    out << (rows.empty() ? "]\n" : "\n]\n");
}

}  // namespace

std::optional<TableFormat> parseTableFormat(std::string_view name) {
    if (name == "tsv") return TableFormat::Tsv;
    if (name == "csv") return TableFormat::Csv;
    if (name == "json") return TableFormat::Json;
    if (name == "markdown") return TableFormat::Markdown;
    return std::nullopt;
}

void writeTable(std::ostream& out, TableFormat format, std::span<const CompareRow> rows) {
    switch (format) {
        case TableFormat::Tsv:
            writeSeparated(out, rows, '\t', "\n",
                           [](const Cell& cell) { return tsvField(cell.text); });
            break;
        case TableFormat::Csv:
            writeSeparated(out, rows, ',', "\r\n", csvField);
            break;
        case TableFormat::Markdown:
            writeMarkdown(out, rows);
            break;
        case TableFormat::Json:
            writeJson(out, rows);
            break;
    }
}

}  // namespace loadscope::compare
