#include "mainform/XmlResults.h"

#include <charconv>
#include <cstring>
#include <system_error>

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
    for (pugi::xml_node child : parent.children())
        if (isElementNamed(child, name)) elements.push_back(child);
    return elements;
}

// The text of the first child element of that name: empty when missing or empty, an error
// when it holds anything but one text.
std::string elementText(pugi::xml_node parent, const char* name) {
    const pugi::xml_node element = firstElement(parent, name);
    const pugi::xml_node content = element.first_child();
    if (!content) return {};
    const bool text = content.type() == pugi::node_pcdata || content.type() == pugi::node_cdata;
    if (!text || content.next_sibling())
        throw XmlFormatError(std::string("\"") + name + "\" holds more than one text");
    return content.value();
}

template <typename Item, typename View>
std::unique_ptr<Item> itemAt(const std::vector<pugi::xml_node>& items, int index) {
    if (index < 0 || index >= static_cast<int>(items.size()))
        throw std::out_of_range("list index " + std::to_string(index) + " out of bounds");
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
    if (number.size() <= first || !(isDigit(number[first]) || number[first] == '.'))
        notA("a number", text);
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

void LoadResultsDocument(pugi::xml_document& document, std::string_view bytes) {
    // Comments and processing instructions are kept so that one inside a text element counts
    // as the mixture it is; a blank-only text is kept when it is an element's only content.
    // As a fragment the parser keeps text outside the document element instead of dropping
    // it, so that it can be refused below.
    constexpr unsigned kOptions = pugi::parse_default | pugi::parse_comments | pugi::parse_pi |
                                  pugi::parse_ws_pcdata_single | pugi::parse_fragment;
    const pugi::xml_parse_result parsed =
        document.load_buffer(bytes.data(), bytes.size(), kOptions, pugi::encoding_auto);
    if (!parsed) throw XmlFormatError(std::string("not well-formed: ") + parsed.description());
    // XML allows one element at the top and nothing but blanks, comments and processing
    // instructions beside it.
    int elements = 0;
    for (pugi::xml_node node : document.children()) {
        if (node.type() == pugi::node_element) ++elements;
        const bool text = node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
        if (text && !trimXmlSpace(node.value()).empty())
            throw XmlFormatError("text outside the document element");
    }
    if (elements != 1) throw XmlFormatError("not exactly one document element");
}

std::unique_ptr<IXMLTestResultsType> GetTestResults(const pugi::xml_document& document) {
    const pugi::xml_node root = document.document_element();
    if (!isElementNamed(root, kRootName))
        throw XmlFormatError(std::string("the document element is not ") + kRootName);
    return std::make_unique<TXMLTestResultsType>(root);
}

}  // namespace loadscope
