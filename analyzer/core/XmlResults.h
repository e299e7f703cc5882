#pragma once

// The typed view of a results file: one interface per element type, each implemented over the
// element's node of a pugixml document. The views hold node handles only; the document must
// outlive them.
//
// Rules of the view: values live in child elements; a child is found by its exact name among
// the direct element children, and the first one of that name counts. A list holds the direct
// element children of one name in document order and passes over everything else. A text value
// is the element's content: nothing, or one text (or CDATA section); a missing element reads as
// the empty text; child elements, comments or any other mixture are an XmlFormatError.

#include <cstdint>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace loadscope {

// The file does not have the form of a results file.
struct XmlFormatError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A 32-bit integer element: decimal digits with an optional sign ("+" or "-"), leading zeros
// allowed (016 is 16), XML white space around it ignored. Anything else (empty text, a
// fraction, an exponent, hexadecimal, a value beyond 32 bits) throws XmlFormatError.
int32_t parseInteger(std::string_view text);

// A sample: a decimal number with "." as its separator whatever the locale, optional sign,
// optional fraction and exponent ("12.50000000", "-1.5", "+3", ".5", "1e2"), XML white space
// around it ignored. Empty text, a comma, infinity, NaN, hexadecimal and values beyond the
// double range throw XmlFormatError.
double parseNumber(std::string_view text);

class IXMLResultType {
public:
    virtual ~IXMLResultType() = default;
    virtual std::string Data() const = 0;
};

class IXMLResultTypeList {
public:
    virtual ~IXMLResultTypeList() = default;
    virtual int Count() const = 0;
    // Throws std::out_of_range outside 0 .. Count() - 1.
    virtual std::unique_ptr<IXMLResultType> Items(int index) const = 0;
};

class IXMLResultsSetType {
public:
    virtual ~IXMLResultsSetType() = default;
    virtual std::string TestMode() const = 0;
    virtual std::string DeviceName() const = 0;
    virtual int32_t NBuffers() const = 0;
    virtual int32_t SampleRate() const = 0;
    virtual std::unique_ptr<IXMLResultTypeList> Result() const = 0;
};

class IXMLResultsSetTypeList {
public:
    virtual ~IXMLResultsSetTypeList() = default;
    virtual int Count() const = 0;
    virtual std::unique_ptr<IXMLResultsSetType> Items(int index) const = 0;
};

class IXMLTestResultsType {
public:
    virtual ~IXMLTestResultsType() = default;
    virtual std::string Version() const = 0;
    virtual std::string DateTime() const = 0;
    virtual std::string CPU() const = 0;
    virtual std::unique_ptr<IXMLResultsSetTypeList> ResultsSet() const = 0;
};

class TXMLResultType final : public IXMLResultType {
public:
    explicit TXMLResultType(pugi::xml_node node) : node_(node) {}
    std::string Data() const override;

private:
    pugi::xml_node node_;
};

class TXMLResultTypeList final : public IXMLResultTypeList {
public:
    explicit TXMLResultTypeList(pugi::xml_node parent);
    int Count() const override { return static_cast<int>(items_.size()); }
    std::unique_ptr<IXMLResultType> Items(int index) const override;

private:
    std::vector<pugi::xml_node> items_;
};

class TXMLResultsSetType final : public IXMLResultsSetType {
public:
    explicit TXMLResultsSetType(pugi::xml_node node) : node_(node) {}
    std::string TestMode() const override;
    std::string DeviceName() const override;
    int32_t NBuffers() const override;
    int32_t SampleRate() const override;
    std::unique_ptr<IXMLResultTypeList> Result() const override;

private:
    pugi::xml_node node_;
};

class TXMLResultsSetTypeList final : public IXMLResultsSetTypeList {
public:
    explicit TXMLResultsSetTypeList(pugi::xml_node parent);
    int Count() const override { return static_cast<int>(items_.size()); }
    std::unique_ptr<IXMLResultsSetType> Items(int index) const override;

private:
    std::vector<pugi::xml_node> items_;
};

class TXMLTestResultsType final : public IXMLTestResultsType {
public:
    explicit TXMLTestResultsType(pugi::xml_node node) : node_(node) {}
    std::string Version() const override;
    std::string DateTime() const override;
    std::string CPU() const override;
    std::unique_ptr<IXMLResultsSetTypeList> ResultsSet() const override;

private:
    pugi::xml_node node_;
};

// The results file named could not be read; what() says why, to follow the file's name.
struct ResultsFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The system refused to open or read the file (no permission, a name too long, an I/O error);
// what() ends with the system's own text for it.
struct ResultsAccessError : ResultsFileError {
    using ResultsFileError::ResultsFileError;
};

// The file's tree does not fit the memory there is, or the memory ran out while it was built;
// what() says which, to follow the file's name.
struct ResultsMemoryError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What the parsed tree and the analysis's copies of a results file take at their peak, per byte
// of the file, for the densest content a file has (short samples, each in its own two
// elements); blanks and comments take less.
inline constexpr uint64_t kMemoryPerFileByte = 18;
// What a load takes whatever the file's size.
inline constexpr uint64_t kMemoryPerLoad = uint64_t{16} << 20;

inline constexpr const char* kNeedsMemory = "needs about ";
inline constexpr const char* kMemoryAvailable = " MB of memory, ";
inline constexpr const char* kMemoryAvailableEnd = " MB available";
inline constexpr const char* kOutOfMemory = "ran out of memory while it was read";

// The memory a load of a results file of that many bytes takes at its peak.
uint64_t MemoryForResultsFile(uint64_t fileBytes);

// What this process may still take: the smaller of the system's available memory and what its
// address space limit (RLIMIT_AS) leaves; nothing for neither known.
std::optional<uint64_t> AvailableMemory();

// No results file comes near this; anything larger is refused before a byte of it is read.
inline constexpr uint64_t kMaxResultsFileBytes = uint64_t{1} << 30;

// Reasons a results file is not read.
inline constexpr const char* kIsDirectory = "is a directory";
inline constexpr const char* kIsFifo = "is a FIFO";
inline constexpr const char* kIsCharacterDevice = "is a character device";
inline constexpr const char* kIsBlockDevice = "is a block device";
inline constexpr const char* kIsSocket = "is a socket";
inline constexpr const char* kNotRegularFile = ", not a regular file";
inline constexpr const char* kTooLarge = "is larger than 1 GiB";
inline constexpr const char* kCannotOpen = "cannot be opened: ";
inline constexpr const char* kCannotRead = "cannot be read: ";

// The whole content of a results file. Only a regular file of at most kMaxResultsFileBytes is
// read: a directory, a FIFO or a device throws ResultsFileError without being waited on or
// read, as does a larger file; a failure to open or read throws ResultsAccessError. A file
// whose load would need more memory than AvailableMemory() throws ResultsMemoryError before a
// byte of it is read.
std::string ReadResultsFile(const std::string& path);

// Parses a whole file held in memory. Throws XmlFormatError when it is not well-formed XML
// (as far as the parser checks, plus exactly one document element and no text beside it, and
// every reference one of XML's own five entities or a character reference), and
// ResultsMemoryError when the parser runs out of memory. A DOCTYPE is passed over; an entity
// it declares is never expanded, and a document that uses one fails.
void LoadResultsDocument(pugi::xml_document& document, std::string_view bytes);

// The view of the document element; throws XmlFormatError unless it is "TestResults".
std::unique_ptr<IXMLTestResultsType> GetTestResults(const pugi::xml_document& document);

}  // namespace loadscope
