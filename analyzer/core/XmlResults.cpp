#include "core/XmlResults.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <exception>
#include <fstream>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/LinuxPlatform.h"

namespace loadscope {

namespace {

constexpr const char* kRootName = "TestResults";

bool isXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view trimXmlSpace(std::string_view text) {
    while (!text.empty() && isXmlSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isXmlSpace(text.back())) text.remove_suffix(1);
    return text;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// from_chars reads a minus sign but no plus sign. Without its plus, the text must go on with a
// digit or the point, so that "+-1" stays wrong; an empty view means it does not.
std::string_view withoutPlus(std::string_view text) {
    if (text.empty() || text.front() != '+') return text;
    text.remove_prefix(1);
    if (text.empty() || !(isDigit(text.front()) || text.front() == '.')) return {};
    return text;
}

[[noreturn]] void notA(const char* what, std::string_view text) {
    throw XmlFormatError(std::string("not ") + what + ": \"" + std::string(text) + "\"");
}

bool isElementNamed(pugi::xml_node node, const char* name) {
    return node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0;
}

// The first direct element child of that name; processing instructions carry names too, so the
// node's type is checked as well.
pugi::xml_node firstElement(pugi::xml_node parent, const char* name) {
    return parent.find_child([name](pugi::xml_node node) { return isElementNamed(node, name); });
}

std::vector<pugi::xml_node> elementsNamed(pugi::xml_node parent, const char* name) {
    std::vector<pugi::xml_node> elements;
    for (pugi::xml_node child : parent.children()) {
        if (isElementNamed(child, name)) elements.push_back(child);
    }
    return elements;
}

// The text of the first child element of that name: empty when missing or empty, an error
// when it holds anything but one text.
std::string elementText(pugi::xml_node parent, const char* name) {
    const pugi::xml_node element = firstElement(parent, name);
    const pugi::xml_node content = element.first_child();
    if (!content) return {};
    const bool text = content.type() == pugi::node_pcdata || content.type() == pugi::node_cdata;
    if (!text || content.next_sibling()) {
        throw XmlFormatError(std::string("\"") + name + "\" holds more than one text");
    }
    return content.value();
}

// ---- references ----
//
// The parser leaves a reference it does not know as plain text ("&bogus;" would read as
// itself) and never reads a DOCTYPE's declarations. So the document is parsed with every
// reference untouched and they are resolved here, where only the five entities that every XML
// document has and character references are known. An entity declared in a DOCTYPE is never
// expanded, let alone read from a file: a document that uses one is not a results file.

constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kPredefinedEntities = {{
    {"amp", "&"},
    {"lt", "<"},
    {"gt", ">"},
    {"quot", "\""},
    {"apos", "'"},
}};

// The characters that a reference may name. The control characters are among them (as in
// XML 1.1): the benchmark writes one reference for every byte below 32 of a device name. The
// character 0 would cut the text short, and the rest are no characters at all.
bool isReferable(uint32_t code) {
    return (code >= 0x1 && code <= 0xD7FF) || (code >= 0xE000 && code <= 0xFFFD) ||
           (code >= 0x10000 && code <= 0x10FFFF);
}

// The character number of "#65" or "#x41"; nothing for any other form. For an unsigned number
// from_chars takes no sign and no "0x", and an empty text is no number.
std::optional<uint32_t> characterNumber(std::string_view name) {
    const bool hex = name.starts_with("#x");
    const std::string_view digits = name.substr(hex ? 2 : 1);
    uint32_t code = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, code, hex ? 16 : 10);
    if (error != std::errc() || stop != end || !isReferable(code)) return std::nullopt;
    return code;
}

void appendUtf8(std::string& text, uint32_t code) {
    const auto byte = [&text](uint32_t bits) { text += static_cast<char>(bits); };
    if (code < 0x80) {
        byte(code);
    } else if (code < 0x800) {
        byte(0xC0 | (code >> 6));
        byte(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        byte(0xE0 | (code >> 12));
        byte(0x80 | ((code >> 6) & 0x3F));
        byte(0x80 | (code & 0x3F));
    } else {
        byte(0xF0 | (code >> 18));
        byte(0x80 | ((code >> 12) & 0x3F));
        byte(0x80 | ((code >> 6) & 0x3F));
        byte(0x80 | (code & 0x3F));
    }
}

// Appends what the reference "&name;" stands for.
void appendReferenced(std::string& text, std::string_view name) {
    if (name.starts_with('#')) {
        const std::optional<uint32_t> code = characterNumber(name);
        if (!code) throw XmlFormatError("not a character reference: &" + std::string(name) + ";");
        appendUtf8(text, *code);
        return;
    }
    for (const auto& [entity, replacement] : kPredefinedEntities) {
        if (name == entity) {
            text += replacement;
            return;
        }
    }
    throw XmlFormatError("reference to an unknown entity: &" + std::string(name) + ";");
}

// The text with every reference replaced; a '&' must start one.
std::string resolveReferences(std::string_view raw) {
    std::string text;
    text.reserve(raw.size());
    for (;;) {
        const size_t ampersand = raw.find('&');
        text += raw.substr(0, ampersand);
        if (ampersand == std::string_view::npos) return text;
        const size_t semicolon = raw.find(';', ampersand);
        if (semicolon == std::string_view::npos) throw XmlFormatError("a '&' without its ';'");
        appendReferenced(text, raw.substr(ampersand + 1, semicolon - ampersand - 1));
        raw.remove_prefix(semicolon + 1);
    }
}

// Resolves the references in every text and attribute value of the tree. The walk is the
// parser's own, without recursion, so a deeply nested file cannot exhaust the stack; the first
// bad reference, or memory that runs out, stops it and is rethrown once the walk is out of the
// parser's code.
class ReferenceResolver final : public pugi::xml_tree_walker {
public:
    bool for_each(pugi::xml_node& node) override {
        try {
            if (node.type() == pugi::node_pcdata) resolve(node);
            for (pugi::xml_attribute attribute : node.attributes()) resolve(attribute);
            return true;
        } catch (...) {
            error_ = std::current_exception();
            return false;
        }
    }

    void resolveIn(pugi::xml_document& document) {
        document.traverse(*this);
        if (error_) std::rethrow_exception(error_);
    }

private:
    template <typename Holder>
    static void resolve(Holder& holder) {
        const std::string_view raw = holder.value();
        if (raw.find('&') == std::string_view::npos) return;
        const std::string text = resolveReferences(raw);
        if (!holder.set_value(text.data(), text.size())) throw ResultsMemoryError(kOutOfMemory);
    }

    std::exception_ptr error_;
};

// ---- memory ----

constexpr uint64_t kMegabyte = uint64_t{1} << 20;

// The size of this process's address space, from /proc/self/statm (in pages).
std::optional<uint64_t> addressSpaceInUse() {
    std::ifstream statm("/proc/self/statm");
    uint64_t pages = 0;
    if (!(statm >> pages)) return std::nullopt;
    return pages * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
}

// What RLIMIT_AS leaves of the address space; nothing without a limit.
std::optional<uint64_t> addressSpaceLeft() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return std::nullopt;
    }
    const std::optional<uint64_t> used = addressSpaceInUse();
    if (!used) return std::nullopt;
    return limit.rlim_cur > *used ? limit.rlim_cur - *used : 0;
}

std::string megabytes(uint64_t bytes) {
    return std::to_string((bytes + kMegabyte / 2) / kMegabyte);
}

// A file whose load would not fit is refused before it is read.
void refuseBeyondMemory(uint64_t fileBytes) {
    const uint64_t needed = MemoryForResultsFile(fileBytes);
    const std::optional<uint64_t> available = AvailableMemory();
    if (available && needed > *available) {
        throw ResultsMemoryError(kNeedsMemory + megabytes(needed) + kMemoryAvailable +
                                 megabytes(*available) + kMemoryAvailableEnd);
    }
}

// ---- reading the file ----

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }

private:
    int fd_;
};

[[noreturn]] void failed(const char* what, int error) {
    throw ResultsAccessError(what + std::string(std::strerror(error)));
}

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return kIsDirectory;
    if (S_ISFIFO(mode)) return kIsFifo;
    if (S_ISCHR(mode)) return kIsCharacterDevice;
    if (S_ISBLK(mode)) return kIsBlockDevice;
    return kIsSocket;
}

[[noreturn]] void tooLarge(uint64_t size) {
    throw ResultsFileError(std::string(kTooLarge) + " (" + std::to_string(size) + " bytes)");
}

// Only a regular file is read, and only one of a size worth reading.
void refuseUnreadable(const struct stat& status) {
    if (!S_ISREG(status.st_mode)) {
        throw ResultsFileError(std::string(kindOf(status.st_mode)) + kNotRegularFile);
    }
    if (static_cast<uint64_t>(status.st_size) > kMaxResultsFileBytes) {
        tooLarge(static_cast<uint64_t>(status.st_size));
    }
}

// Reads to the end; a file that grows past the limit while it is read is refused all the same.
std::string readToEnd(int fd, uint64_t expected) {
    std::string bytes;
    bytes.reserve(static_cast<size_t>(expected));
    std::array<char, 64 * 1024> block;
    for (;;) {
        const ssize_t count = ::read(fd, block.data(), block.size());
        if (count == 0) return bytes;
        if (count < 0) {
            if (errno == EINTR) continue;
            failed(kCannotRead, errno);
        }
        if (bytes.size() + static_cast<size_t>(count) > kMaxResultsFileBytes) {
            tooLarge(bytes.size() + static_cast<size_t>(count));
        }
        bytes.append(block.data(), static_cast<size_t>(count));
    }
}

template <typename Item, typename View>
std::unique_ptr<Item> itemAt(const std::vector<pugi::xml_node>& items, int index) {
    if (index < 0 || index >= static_cast<int>(items.size())) {
        throw std::out_of_range("list index " + std::to_string(index) + " out of bounds");
    }
    return std::make_unique<View>(items[static_cast<size_t>(index)]);
}

}  // namespace

int32_t parseInteger(std::string_view text) {
    const std::string_view digits = withoutPlus(trimXmlSpace(text));
    if (digits.empty()) notA("an integer", text);
    int32_t value = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value, 10);
    if (error != std::errc() || stop != end) notA("an integer", text);
    return value;
}

double parseNumber(std::string_view text) {
    const std::string_view number = withoutPlus(trimXmlSpace(text));
    // A digit or the point must follow the sign: this keeps out "inf" and "nan".
    const size_t first = !number.empty() && number.front() == '-' ? 1 : 0;
    if (number.size() <= first || !(isDigit(number[first]) || number[first] == '.')) {
        notA("a number", text);
    }
    double value = 0.0;
    const char* end = number.data() + number.size();
    const auto [stop, error] =
        std::from_chars(number.data(), end, value, std::chars_format::general);
    if (error != std::errc() || stop != end) notA("a number", text);
    return value;
}

std::string TXMLResultType::Data() const {
    return elementText(node_, "Data");
}

TXMLResultTypeList::TXMLResultTypeList(pugi::xml_node parent)
    : items_(elementsNamed(parent, "Result")) {}

std::unique_ptr<IXMLResultType> TXMLResultTypeList::Items(int index) const {
    return itemAt<IXMLResultType, TXMLResultType>(items_, index);
}

std::string TXMLResultsSetType::TestMode() const {
    return elementText(node_, "TestMode");
}
std::string TXMLResultsSetType::DeviceName() const {
    return elementText(node_, "DeviceName");
}
int32_t TXMLResultsSetType::NBuffers() const {
    return parseInteger(elementText(node_, "nBuffers"));
}
int32_t TXMLResultsSetType::SampleRate() const {
    return parseInteger(elementText(node_, "SampleRate"));
}
std::unique_ptr<IXMLResultTypeList> TXMLResultsSetType::Result() const {
    return std::make_unique<TXMLResultTypeList>(node_);
}

TXMLResultsSetTypeList::TXMLResultsSetTypeList(pugi::xml_node parent)
    : items_(elementsNamed(parent, "ResultsSet")) {}

std::unique_ptr<IXMLResultsSetType> TXMLResultsSetTypeList::Items(int index) const {
    return itemAt<IXMLResultsSetType, TXMLResultsSetType>(items_, index);
}

std::string TXMLTestResultsType::Version() const {
    return elementText(node_, "Version");
}
std::string TXMLTestResultsType::DateTime() const {
    return elementText(node_, "DateTime");
}
std::string TXMLTestResultsType::CPU() const {
    return elementText(node_, "CPU");
}
std::unique_ptr<IXMLResultsSetTypeList> TXMLTestResultsType::ResultsSet() const {
    return std::make_unique<TXMLResultsSetTypeList>(node_);
}

std::string ReadResultsFile(const std::string& path) {
    // The name is looked at before it is opened: opening a device may do things of its own,
    // and opening a FIFO waits for a writer.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) failed(kCannotOpen, errno);
    refuseUnreadable(status);
    // Looked at again once open, in case the name has changed hands since; O_NONBLOCK keeps
    // the open itself from waiting should it now be a FIFO.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) failed(kCannotOpen, errno);
    if (::fstat(file.get(), &status) != 0) failed(kCannotRead, errno);
    refuseUnreadable(status);
    refuseBeyondMemory(static_cast<uint64_t>(status.st_size));
    return readToEnd(file.get(), static_cast<uint64_t>(status.st_size));
}

uint64_t MemoryForResultsFile(uint64_t fileBytes) {
    return fileBytes * kMemoryPerFileByte + kMemoryPerLoad;
}

std::optional<uint64_t> AvailableMemory() {
    const uint64_t system = loadprobe::platform::LinuxPlatform().availableMemory();
    std::optional<uint64_t> available;
    if (system > 0) available = system;
    if (const std::optional<uint64_t> left = addressSpaceLeft()) {
        available = std::min(available.value_or(*left), *left);
    }
    return available;
}

void LoadResultsDocument(pugi::xml_document& document, std::string_view bytes) {
    // Comments and processing instructions are kept so that one inside a text element counts
    // as the mixture it is; a blank-only text is kept when it is an element's only content.
    // As a fragment the parser keeps text outside the document element instead of dropping
    // it, so that it can be refused below. References are left as written and resolved last.
    constexpr unsigned kOptions = (pugi::parse_default & ~pugi::parse_escapes) |
                                  pugi::parse_comments | pugi::parse_pi |
                                  pugi::parse_ws_pcdata_single | pugi::parse_fragment;
    const pugi::xml_parse_result parsed =
        document.load_buffer(bytes.data(), bytes.size(), kOptions, pugi::encoding_auto);
    if (parsed.status == pugi::status_out_of_memory) throw ResultsMemoryError(kOutOfMemory);
    if (!parsed) throw XmlFormatError(std::string("not well-formed: ") + parsed.description());
    // XML allows one element at the top and nothing but blanks, comments and processing
    // instructions beside it; not even a reference to a blank.
    int elements = 0;
    for (pugi::xml_node node : document.children()) {
        if (node.type() == pugi::node_element) ++elements;
        const bool text = node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
        if (text && !trimXmlSpace(node.value()).empty()) {
            throw XmlFormatError("text outside the document element");
        }
    }
    if (elements != 1) throw XmlFormatError("not exactly one document element");
    ReferenceResolver().resolveIn(document);
}

std::unique_ptr<IXMLTestResultsType> GetTestResults(const pugi::xml_document& document) {
    const pugi::xml_node root = document.document_element();
    if (!isElementNamed(root, kRootName)) {
        throw XmlFormatError(std::string("the document element is not ") + kRootName);
    }
    return std::make_unique<TXMLTestResultsType>(root);
}

}  // namespace loadscope
