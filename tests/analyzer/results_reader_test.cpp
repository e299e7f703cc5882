// Reading a results file: the typed view's rules, the number forms, and what a load leaves in
// the two collections for well-formed, odd and broken files.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "analyzer/RecordingUi.h"
#include "core/Analyzer.h"
#include "core/XmlResults.h"
#include "support/ResultsXml.h"

namespace {

using namespace loadscope;
using loadscope::testing::RecordingUi;
using loadscope::testing::resultsFile;
using loadscope::testing::sampleTexts;
using loadscope::testing::SetText;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// This copies a set's parsed samples so that matchers can check them.
std::vector<double> values(const TResultsSet& set) {
    return set.Samples.Values();
}

// LoadResultsDocument throws XmlFormatError on a broken document, so a test using this helper
// fails there rather than with an empty tree.
pugi::xml_document parsed(const std::string& xml) {
    pugi::xml_document document;
    LoadResultsDocument(document, xml);
    return document;
}

// A DOCTYPE after the declaration that declares entities, one of them to be read from a file.
std::string withDoctype(std::string xml) {
    const std::string doctype =
        "<!DOCTYPE TestResults [\r\n"
        "  <!ENTITY half \"0.5\">\r\n"
        "  <!ENTITY lol \"lol\">\r\n"
        "  <!ENTITY lol9 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\r\n"
        "  <!ENTITY outside SYSTEM \"file:///etc/hostname\">\r\n"
        "]>\r\n";
    // The DOCTYPE goes right after the first CR LF, the end of the declaration line that
    // resultsFile writes. lol9 expands to nine copies of lol, and outside names a local file.
    xml.insert(xml.find("\r\n") + 2, doctype);
    return xml;
}

// ---- the typed view ----

TEST(ResultsView, BenchmarkFile) {
    // The device text mixes a hex reference to 0xE9, the amp entity and a reference to a tab.
    SetText empty{"Empty CPU test", "Caf&#xE9; &amp; Bar&#x09;", "0", "0", {"12.50000000"}};
    SetText sound{"DirectSound 2D",
                  "Caf&#xE9; &amp; Bar&#x09;",
                  "16",
                  "44100",
                  {"12.50000000", "100.00000000", "0.01000000"}};
    const auto document = parsed(resultsFile({empty, sound}));
    const auto root = GetTestResults(document);
    // The version, date and CPU are the fixed values that resultsFile writes.
    EXPECT_EQ(root->Version(), "Vestrel 3DSound: CPU Utilization test v 1.0 release");
    EXPECT_EQ(root->DateTime(), "Tuesday,04,November,2003, 15:22 30 PM");
    EXPECT_EQ(root->CPU(), "Test Processor 2400.00 Mhz");

    const auto sets = root->ResultsSet();
    ASSERT_EQ(sets->Count(), 2);
    const auto set = sets->Items(1);
    EXPECT_EQ(set->TestMode(), "DirectSound 2D");
    // A reference to a byte from 128 up reads as that character (UTF-8 here); a control
    // character's reference is kept.
    EXPECT_EQ(set->DeviceName(), "Caf\xC3\xA9 & Bar\t");
    EXPECT_EQ(set->NBuffers(), 16);
    EXPECT_EQ(set->SampleRate(), 44100);
    const auto results = set->Result();
    ASSERT_EQ(results->Count(), 3);
    EXPECT_EQ(results->Items(0)->Data(), "12.50000000");
    EXPECT_EQ(results->Items(2)->Data(), "0.01000000");
    // An index past the end and a negative index both throw std::out_of_range.
    EXPECT_THROW(results->Items(3), std::out_of_range);
    EXPECT_THROW(sets->Items(-1), std::out_of_range);
}

TEST(ResultsView, FirstOfANameCountsAndListsHoldDirectChildrenOnly) {
    // The first of the two TestMode elements is read. The comment, the processing instruction
    // named Result, the Result inside Other and the ResultsSet inside Group are not counted. That
    // leaves one set with two results.
    const auto document = parsed(
        "<TestResults>"
        "<ResultsSet><TestMode>first</TestMode><TestMode>second</TestMode>"
        "<!-- a comment --><?Result not an element?>"
        "<Result><Data>1.5</Data><Data>2.5</Data></Result>"
        "<Other><Result><Data>9</Data></Result></Other>"
        "<Result><Data>3.5</Data></Result>"
        "</ResultsSet>"
        "<Group><ResultsSet/></Group>"
        "</TestResults>");
    const auto sets = GetTestResults(document)->ResultsSet();
    ASSERT_EQ(sets->Count(), 1);
    const auto set = sets->Items(0);
    EXPECT_EQ(set->TestMode(), "first");
    const auto results = set->Result();
    ASSERT_EQ(results->Count(), 2);
    EXPECT_EQ(results->Items(0)->Data(), "1.5");
    EXPECT_EQ(results->Items(1)->Data(), "3.5");
}

TEST(ResultsView, TextElements) {
    // A text of blanks is kept, an empty element reads as "", and CDATA reads as its text.
    // Anything besides plain text inside Data throws. A Result without Data reads as "", and a
    // missing integer throws.
    const auto document = parsed(
        "<TestResults><ResultsSet>"
        "<DeviceName> </DeviceName><TestMode/>"
        "<Result><Data><![CDATA[4.25]]></Data></Result>"
        "<Result><Data>1<b/></Data></Result>"
        "<Result><Data>1<!-- c -->2</Data></Result>"
        "<Result><Data><!-- c --></Data></Result>"
        "<Result/>"
        "</ResultsSet></TestResults>");
    const auto set = GetTestResults(document)->ResultsSet()->Items(0);
    EXPECT_EQ(set->DeviceName(), " ");
    EXPECT_EQ(set->TestMode(), "");
    const auto results = set->Result();
    EXPECT_EQ(results->Items(0)->Data(), "4.25");
    EXPECT_THROW(results->Items(1)->Data(), XmlFormatError);  // a child element
    EXPECT_THROW(results->Items(2)->Data(), XmlFormatError);  // text and a comment
    EXPECT_THROW(results->Items(3)->Data(), XmlFormatError);  // a comment alone
    EXPECT_EQ(results->Items(4)->Data(), "");                 // no "Data" at all
    EXPECT_THROW(set->NBuffers(), XmlFormatError);            // missing integer
}

TEST(ResultsView, Documents) {
    EXPECT_NO_THROW(parsed("<?xml version=\"1.0\" ?>\r\n<!-- c --><TestResults/>\r\n"));
    // Each of these is refused: empty or blank input, unclosed or mismatched tags, two roots, text
    // beside the root, a stray '<', control bytes, and an attribute with no value.
    for (const char* broken :
         {"", "   ", "<TestResults>", "<TestResults></Other>", "<TestResults/><TestResults/>",
          "<TestResults/>text", "text<TestResults/>", "<TestResults><</TestResults>",
          "\x01\x02garbage", "<TestResults a=></TestResults>"}) {
        SCOPED_TRACE(broken);
        pugi::xml_document document;
        EXPECT_THROW(LoadResultsDocument(document, broken), XmlFormatError);
    }
    // The root must be named exactly TestResults, case included.
    EXPECT_THROW(GetTestResults(parsed("<Workbook><ResultsSet/></Workbook>")), XmlFormatError);
    EXPECT_THROW(GetTestResults(parsed("<testresults/>")), XmlFormatError);
}

// XML's own five entities and character references read as their characters, in texts and
// attribute values alike; every other reference is malformed, and so is a '&' that starts none.
TEST(ResultsView, References) {
    const std::pair<const char*, const char*> accepted[] = {
        {"&amp;&lt;&gt;&quot;&apos;", "&<>\"'"},
        {"a&amp;b;c", "a&b;c"},
        {"&#65;&#x41;&#x0041;&#0065;&#x6a;&#x6A;", "AAAAjj"},
        {"&#1;&#x1F;&#127;", "\x01\x1F\x7F"},
        {"&#xE9;&#x20AC;&#xFFFD;&#x10FFFF;", "\xC3\xA9\xE2\x82\xAC\xEF\xBF\xBD\xF4\x8F\xBF\xBF"},
        {"no reference", "no reference"},
    };
    for (const auto& [text, value] : accepted) {
        SCOPED_TRACE(text);
        // Each text goes both into an attribute and into DeviceName, and must read the same in
        // both.
        const std::string xml = std::string("<TestResults a=\"") + text +
                                "\"><ResultsSet><DeviceName>" + text +
                                "</DeviceName></ResultsSet></TestResults>";
        const auto document = parsed(xml);
        EXPECT_STREQ(document.document_element().attribute("a").value(), value);
        EXPECT_EQ(GetTestResults(document)->ResultsSet()->Items(0)->DeviceName(), value);
    }
    // These are refused: unknown or miscased names, a missing ';', a bare '&', an uppercase X,
    // signs, a 0x prefix, trailing letters, zero, a surrogate, U+FFFE and anything beyond
    // U+10FFFF. So is 4294967361, which is 2^32 + 65 and would read as 'A' if the number wrapped
    // at 32 bits.
    for (const char* text : {"&bogus;",    "&AMP;",         "&amp",
                             "a & b",      "a & b;",        "&;",
                             "& amp;",     "&#;",           "&#x;",
                             "&#X41;",     "&#-65;",        "&#x-41;",
                             "&#+65;",     "&#0x41;",       "&#65a;",
                             "&#0;",       "&#xD800;",      "&#xFFFE;",
                             "&#x110000;", "&#4294967361;", "&#99999999999999999999;"}) {
        SCOPED_TRACE(text);
        // Each refused text is tried both in element content and in an attribute.
        for (const std::string& xml :
             {std::string("<TestResults><CPU>") + text + "</CPU></TestResults>",
              std::string("<TestResults a=\"") + text + "\"/>"}) {
            pugi::xml_document document;
            EXPECT_THROW(LoadResultsDocument(document, xml), XmlFormatError) << xml;
        }
    }
    // Outside the document element not even a reference to a blank is allowed.
    EXPECT_THROW(parsed("<TestResults/>&#32;"), XmlFormatError);
}

TEST(ResultsView, IntegerForms) {
    // Blanks around the number, leading zeros and one sign are allowed, within the 32-bit range.
    // The minimum is written as -2147483647 - 1 because 2147483648 does not fit an int, so the
    // literal -2147483648 would not have type int.
    const std::pair<const char*, int32_t> accepted[] = {{"16", 16},
                                                        {"016", 16},
                                                        {"0", 0},
                                                        {"-0", 0},
                                                        {"-5", -5},
                                                        {"+7", 7},
                                                        {" 12\r\n", 12},
                                                        {"\t44100 ", 44100},
                                                        {"2147483647", 2147483647},
                                                        {"-2147483648", -2147483647 - 1}};
    for (const auto& [text, value] : accepted) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parseInteger(text), value);
    }
    // One past either bound is refused, as are fractions, exponents, hex, doubled signs, inner
    // blanks, letters and digits of another script.
    for (const char* text : {"", " ", "+", "-", "2147483648", "-2147483649", "1.5", "1e3", "0x10",
                             "+-1", "-+1", "--1", "1 2", "12a", "a12", "١٢"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(parseInteger(text), XmlFormatError);
    }
}

TEST(ResultsView, NumberForms) {
    // A lone leading or trailing point is accepted, as is an exponent marker of either case.
    const std::pair<const char*, double> accepted[] = {
        {"12.50000000", 12.5}, {"100.00000000", 100.0},
        {"0.01000000", 0.01},  {" 3.5\r\n", 3.5},
        {"-0.5", -0.5},        {"+1", 1.0},
        {".5", 0.5},           {"5.", 5.0},
        {"1e2", 100.0},        {"1E-2", 0.01},
        {"007.25", 7.25},      {"-1.5e+1", -15.0}};
    for (const auto& [text, value] : accepted) {
        SCOPED_TRACE(text);
        // This is an exact comparison, so the parsed value must be the same double the compiler
        // makes of the literal; 0.01, for one, must round identically.
        EXPECT_EQ(parseNumber(text), value);
    }
    // These are refused: commas, spellings of nan and inf, hex floats, values beyond the double
    // range such as 1e400, a point or exponent without digits, inner blanks and suffixes.
    for (const char* text : {"",         "  ",    "12,5",  "1,000.0", "nan",  "inf",   "-inf",
                             "infinity", "0x1p3", "1e400", "-1e400",  "+-1",  "-+1",   ".",
                             "-.",       "e5",    "1e",    "- 1",     "1 .5", "12.5%", "abc"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(parseNumber(text), XmlFormatError);
    }
}

// ---- the load into the two collections ----

class LoadTest : public ::testing::Test {
protected:
    // The name passed here is what the caption shows after a successful load.
    void load(const std::string& xml) { analyzer.loadDocument(xml, "results.xml"); }

    RecordingUi ui;
    Analyzer analyzer{ui};
};

// Both collections hold the same texts after a load. The entity in the device is decoded, the
// buffers text "016" becomes "16", and the negative rate stays "-22050".
TEST_F(LoadTest, BenchmarkFileFillsBothCollections) {
    SetText empty{"Empty CPU test", "Software renderer", "0", "0", sampleTexts({1.5, 2.5, 12.5})};
    SetText sound{"DirectSound 3D + EAX", "Card &amp; Co", "016", "-22050",
                  sampleTexts({10.25, 11.75, 12.0, 9.0})};
    load(resultsFile({empty, sound}));

    EXPECT_THAT(ui.messages, IsEmpty());
    EXPECT_EQ(ui.caption, "Vestrel 3DSound: Data Analyzer - results.xml");
    for (const TResultsCollection* collection : {&analyzer.before(), &analyzer.after()}) {
        ASSERT_EQ(collection->Sets.size(), 2u);
        const TResultsSet& first = collection->Sets[0];
        EXPECT_EQ(first.ModeText, "Empty CPU test");
        EXPECT_EQ(first.BuffersText, "0");
        EXPECT_EQ(first.RateText, "0");
        const TResultsSet& second = collection->Sets[1];
        EXPECT_EQ(second.ModeText, "DirectSound 3D + EAX");
        EXPECT_EQ(second.DeviceText, "Card & Co");
        EXPECT_EQ(second.BuffersText, "16");
        EXPECT_EQ(second.RateText, "-22050");
    }
    // The samples keep file order in the before collection, including the 12.5 outlier of the
    // first set.
    EXPECT_THAT(values(analyzer.before().Sets[0]), ElementsAre(1.5, 2.5, 12.5));
    EXPECT_THAT(values(analyzer.before().Sets[1]), ElementsAre(10.25, 11.75, 12.0, 9.0));
}

// The benchmark writes a character beyond ASCII as one reference to its code point; before, it
// wrote one reference per byte of its UTF-8, and such a file still reads as it always did:
// each byte as the character of that number.
TEST_F(LoadTest, DeviceNamesOfBothWritingsReadAsTheyWereWritten) {
    // References made per code point become that character's UTF-8. References made per byte turn
    // each byte into a character of its own, so 0xC3 reads as C3 83 and 0xA9 as C2 A9, doubling
    // the bytes.
    const std::pair<const char*, const char*> names[] = {
        {"St&#xE9;r&#xE9;o", "St\xC3\xA9r\xC3\xA9o"},
        {"&#x20AC; &#x1F600; &#x10FFFF;", "\xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF"},
        {"St&#xC3;&#xA9;r&#xC3;&#xA9;o", "St\xC3\x83\xC2\xA9r\xC3\x83\xC2\xA9o"},
        {"&#xF0;&#x9F;&#x98;&#x80;", "\xC3\xB0\xC2\x9F\xC2\x98\xC2\x80"},
    };
    for (const auto& [written, read] : names) {
        SCOPED_TRACE(written);
        SetText set{"DirectSound 2D", written, "8", "48000", sampleTexts({1.0, 2.0})};
        load(resultsFile({set}));
        EXPECT_THAT(ui.messages, IsEmpty());
        ASSERT_EQ(analyzer.after().Sets.size(), 1u);
        EXPECT_EQ(analyzer.after().Sets[0].DeviceText, read);
        EXPECT_EQ(analyzer.before().Sets[0].DeviceText, read);
    }
}

TEST_F(LoadTest, MissingTextsReadEmpty) {
    // An absent TestMode or DeviceName reads as empty text rather than as a failure.
    SetText set{std::nullopt, std::nullopt, "8", "48000", sampleTexts({1.0, 2.0})};
    load(resultsFile({set}));
    EXPECT_THAT(ui.messages, IsEmpty());
    ASSERT_EQ(analyzer.after().Sets.size(), 1u);
    EXPECT_EQ(analyzer.after().Sets[0].ModeText, "");
    EXPECT_EQ(analyzer.after().Sets[0].DeviceText, "");
}

TEST_F(LoadTest, TwoDataInOneResultReadsTheFirst) {
    // The 50.0 in the second Data of the first Result is ignored, which gives 1.0 and 3.0.
    load(
        "<TestResults><ResultsSet><nBuffers>1</nBuffers><SampleRate>2</SampleRate>"
        "<Result><Data>1.0</Data><Data>50.0</Data></Result>"
        "<Result><Data>3.0</Data></Result></ResultsSet></TestResults>");
    EXPECT_THAT(ui.messages, IsEmpty());
    ASSERT_EQ(analyzer.before().Sets.size(), 1u);
    EXPECT_THAT(values(analyzer.before().Sets[0]), ElementsAre(1.0, 3.0));
}

// A DOCTYPE is passed over as long as the document uses none of its entities.
TEST_F(LoadTest, AnUnusedDoctypeIsPassedOver) {
    // Only the data is given, and the other fields keep SetText's defaults.
    load(withDoctype(resultsFile({SetText{.data = sampleTexts({1.0, 2.0})}})));
    EXPECT_THAT(ui.messages, IsEmpty());
    ASSERT_EQ(analyzer.before().Sets.size(), 1u);
    EXPECT_THAT(values(analyzer.before().Sets[0]), ElementsAre(1.0, 2.0));
}

// Every broken file ends the load with the one message, nothing else.
TEST_F(LoadTest, BrokenFilesGiveTheOneMessage) {
    const auto withSet = [](SetText set) { return resultsFile({set}); };
    const auto two = sampleTexts({1.0, 2.0});
    const std::pair<const char*, std::string> cases[] = {
        {"empty nBuffers", withSet({"m", "d", "", "44100", two})},
        {"no nBuffers", withSet({"m", "d", std::nullopt, "44100", two})},
        {"empty SampleRate", withSet({"m", "d", "16", "", two})},
        {"no SampleRate", withSet({"m", "d", "16", std::nullopt, two})},
        {"fractional nBuffers", withSet({"m", "d", "1.5", "44100", two})},
        {"Data not a number", withSet({"m", "d", "16", "44100", {"1.0", "abc"}})},
        {"Data with a comma", withSet({"m", "d", "16", "44100", {"1.0", "12,5"}})},
        {"Data empty", withSet({"m", "d", "16", "44100", {"1.0", ""}})},
        {"no Result", withSet({"m", "d", "16", "44100", {}})},
        {"no ResultsSet", resultsFile({})},
        {"Result without Data",
         "<TestResults><ResultsSet><nBuffers>1</nBuffers><SampleRate>1"
         "</SampleRate><Result/><Result/></ResultsSet></TestResults>"},
        {"element in a text", withSet({"m<i>x</i>", "d", "16", "44100", two})},
        {"undeclared entity", withSet({"m", "Card &bogus; X", "16", "44100", two})},
        {"entity of a DOCTYPE in Data",
         withDoctype(withSet({"m", "d", "16", "44100", {"1.0", "&half;"}}))},
        {"entity of a DOCTYPE in a name",
         withDoctype(withSet({"m", "&lol9;", "16", "44100", two}))},
        {"entity of a DOCTYPE read from a file",
         withDoctype(withSet({"m", "&outside;", "16", "44100", two}))},
        {"not well-formed", resultsFile({}).substr(0, 100)},
        {"a different document element", resultsFile({SetText{.data = two}}, "Workbook")},
    };
    for (const auto& [name, xml] : cases) {
        SCOPED_TRACE(name);
        RecordingUi fresh;
        // Each case gets its own window and analyzer, so messages do not carry over from earlier
        // cases.
        Analyzer loader(fresh);
        loader.loadDocument(xml, "results.xml");
        EXPECT_THAT(fresh.messages, ElementsAre(kFormatError));
        // The message box must be the last UI call, so nothing else happens after the message.
        EXPECT_EQ(fresh.calls.back(), "messageBox");
    }
}

TEST_F(LoadTest, ADifferentDocumentElementLeavesTheCaption) {
    // With a different root the caption stays the bare kCaption, and the message box is the only
    // UI call.
    load(resultsFile({SetText{.data = sampleTexts({1.0, 2.0})}}, "Workbook"));
    EXPECT_EQ(ui.caption, kCaption);
    EXPECT_THAT(ui.calls, ElementsAre("messageBox"));
}

// Sets read before a failure stay in both collections; the one that failed joins neither.
TEST_F(LoadTest, SetsBeforeAFailureStay) {
    const SetText good{.data = sampleTexts({1.0, 2.0, 3.0})};
    const SetText bad{.data = {"1.0", "oops"}};
    // The third set fails, so only the first two are kept and the fourth is never read. No
    // gridChanged call is made either.
    load(resultsFile({good, good, bad, good}));
    EXPECT_THAT(ui.messages, ElementsAre(kFormatError));
    EXPECT_EQ(ui.caption, "Vestrel 3DSound: Data Analyzer - results.xml");
    EXPECT_EQ(analyzer.before().Sets.size(), 2u);
    EXPECT_EQ(analyzer.after().Sets.size(), 2u);
    EXPECT_THAT(ui.calls, ::testing::Not(::testing::Contains("gridChanged")));
}

// A failure in the analysis comes after every set was read: all stay.
TEST_F(LoadTest, AFailureInTheAnalysisKeepsAllSets) {
    const SetText good{.data = sampleTexts({1.0, 2.0, 3.0})};
    const SetText none{.data = {}};
    // A set with no samples reads without error, so all three sets are kept and only the analysis
    // then reports the message.
    load(resultsFile({good, none, good}));
    EXPECT_THAT(ui.messages, ElementsAre(kFormatError));
    EXPECT_EQ(analyzer.before().Sets.size(), 3u);
    EXPECT_EQ(analyzer.after().Sets.size(), 3u);
}

TEST_F(LoadTest, TheSameFileTwiceGivesTheSameModel) {
    const std::string xml = resultsFile(
        {SetText{.data = sampleTexts({1.0, 2.0, 3.0})}, SetText{.data = sampleTexts({4.0, 5.0})}});
    load(xml);
    const std::vector<double> first = values(analyzer.before().Sets[1]);
    // The second load replaces the first rather than appending to it, so there are still two sets
    // with the same values.
    load(xml);
    ASSERT_EQ(analyzer.before().Sets.size(), 2u);
    ASSERT_EQ(analyzer.after().Sets.size(), 2u);
    EXPECT_EQ(values(analyzer.before().Sets[1]), first);
    EXPECT_THAT(ui.messages, IsEmpty());
}

// ---- numbers whatever the locale ----

// A decimal comma for C++ streams; the process's C locale too when the machine has one.
struct CommaDecimal : std::numpunct<char> {
    // Only the decimal point changes, and grouping stays as in the classic locale.
    char do_decimal_point() const override { return ','; }
};

class CommaLocaleTest : public LoadTest {
protected:
    void SetUp() override {
        // std::locale takes ownership of the facet it is given (reference-counted).
        previous_ = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
        for (const char* name :
             {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "nl_NL.UTF-8"}) {
            if (std::setlocale(LC_ALL, name) != nullptr) {
                cLocale_ = name;
                break;
            }
        }
    }
    void TearDown() override {
        std::locale::global(previous_);
        // The C locale goes back to "C", not to the C locale that was in effect earlier.
        std::setlocale(LC_ALL, "C");
    }

    std::locale previous_;
    std::string cLocale_;
};

TEST_F(CommaLocaleTest, DataWithAPointStillReads) {
    std::ostringstream stream;
    stream << 12.5;
    ASSERT_EQ(stream.str(), "12,5") << "the comma locale is not in effect";
    // Without a comma C locale only the C++ stream check applies, and the note says so in the test
    // output.
    if (cLocale_.empty()) {
        std::printf("note: no comma locale installed; only the C++ locale uses a comma here\n");
    } else {
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 12.5);
        ASSERT_STREQ(text, "12,5") << cLocale_;
    }
    // The three values have a mean of 12.5, and both grid cells must print it with a point.
    load(resultsFile({SetText{.data = {"12.50000000", "13.50000000", "11.50000000"}}}));
    EXPECT_THAT(ui.messages, IsEmpty());
    ASSERT_EQ(analyzer.before().Sets.size(), 1u);
    EXPECT_THAT(values(analyzer.before().Sets[0]), ElementsAre(12.5, 13.5, 11.5));
    EXPECT_EQ(analyzer.grid().cell(1, 4), "12.5000");
    EXPECT_EQ(analyzer.grid().cell(1, 6), "12.5000");
    // Grid numbers are rounded to four decimals, so 0.123456 gives 0.1235.
    EXPECT_EQ(gridNumber(0.123456), "0.1235");
}

}  // namespace
