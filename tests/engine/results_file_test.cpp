/*
 * Tests how benchmark results become an XML file. buildResultsDocument copies the header fields
 * and the selected ResultSets into a TiXmlDocument. printResultsDocument prints it with CRLF line
 * ends, four-space indents and escaping that leaves only ASCII. resultsFileName and
 * resultsDateTime turn one LocalTime into the file name and the DateTime text. saveResults reads
 * the clock once, removes any earlier file of that name, writes the printed document and reports
 * each failure as one host message box and in SavedResults.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/Results.h"
#include "support/RecordingHost.h"
#include "support/SmallFileSystem.h"
#include "support/TempDir.h"
#include "support/VirtualPlatform.h"

namespace loadprobe::engine {
namespace {

using platform::LocalTime;
using platform::MessageIcon;
using testing::readFile;

// Fills a set the way the measurement does: four headers, then one Result/Data per sample.
void fillSet(TiXmlElement& set, TestMode mode, const std::string& device, const char* buffers,
             const char* rate, const std::vector<const char*>& samples) {
    // The four header elements come first and in this order, as the whole-file test expects them
    // printed.
    appendTextElement(set, "TestMode", modeText(mode));
    appendTextElement(set, "DeviceName", device);
    appendTextElement(set, "nBuffers", buffers);
    appendTextElement(set, "SampleRate", rate);
    // Each sample is its own Result holding one Data element. InsertEndChild appends a copy after
    // the earlier ones, so samples print in list order.
    for (const char* sample : samples) {
        TiXmlElement result("Result");
        appendTextElement(result, "Data", sample);
        set.InsertEndChild(result);
    }
}

// Every "TestMode" text of a printed document, in order.
std::vector<std::string> modesIn(const std::string& bytes) {
    // The search resumes after each opening tag, so each mode is taken once. Its text runs up to
    // the next '<', which the escaping keeps out of mode text.
    std::vector<std::string> modes;
    const std::string open = "<TestMode>";
    for (size_t at = bytes.find(open); at != std::string::npos; at = bytes.find(open, at)) {
        at += open.size();
        modes.push_back(bytes.substr(at, bytes.find('<', at) - at));
    }
    return modes;
}

// The printed line of a single element holding `text`.
std::string printedText(const std::string& text) {
    // A document of one element prints as exactly "<a>" + escaped text + "</a>\r\n", so each
    // escaping case compares a single line.
    TiXmlDocument document;
    appendTextElement(document, "a", text);
    return printResultsDocument(document);
}

// The LocalTime fields are year, month, weekday, day, hour, minute, second and milliseconds, as
// the naming cases below show. Weekday 0 prints as Sunday.
const LocalTime kNovember4th{2003, 11, 2, 4, 15, 22, 30, 0};  // Tuesday 15:22:30

BenchSettings onlyModes(int test2D, int test3DSoftware, int test3DHardware, int test3DEax) {
    // Only the four mode flags are set; every other setting keeps its default.
    BenchSettings settings;
    settings.test2D = test2D;
    settings.test3DSoftware = test3DSoftware;
    settings.test3DHardware = test3DHardware;
    settings.test3DEax = test3DEax;
    return settings;
}

// Shows the declaration and stylesheet lines and the header elements. The CPU byte and the device
// name's '&' and quotes are escaped. The Empty set is always present, 2D is printed because its
// flag is 1, and EAX is left out although filled. A false third argument prints the internal-synth
// Wave line.
TEST(ResultsDocumentTest, PrintsTheWholeFileByteForByte) {
    ResultSets sets;
    fillSet(sets[TestMode::Empty], TestMode::Empty, "Speakers & \"Co\"", "0", "0", {"3.25000000"});
    fillSet(sets[TestMode::DirectSound2D], TestMode::DirectSound2D, "Speakers & \"Co\"", "16",
            "44100", {"12.50000000", "100.00000000"});
    // Filled but not selected: must not appear.
    fillSet(sets[TestMode::DirectSound3DEax], TestMode::DirectSound3DEax, "x", "16", "44100",
            {"1.00000000"});

    const TiXmlDocument document = buildResultsDocument(onlyModes(1, 0, 0, 0), sets, false,
                                                        "Test CPU \xE9 2400.00 Mhz", kNovember4th);

    const std::string expected =
        "<?xml version=\"1.0\" ?>\r\n"
        "<?xml:stylesheet type=\"text/xsl\" href=\"dataresults.xsl\"?>\r\n"
        "<TestResults>\r\n"
        "    <Version>Vestrel 3DSound: CPU Utilization test v 1.0 release</Version>\r\n"
        "    <DateTime>Tuesday,04,November,2003, 15:22 30 PM</DateTime>\r\n"
        "    <CPU>Test CPU &#xE9; 2400.00 Mhz</CPU>\r\n"
        "    <Wave>Using internal synth file pattern</Wave>\r\n"
        "    <ResultsSet>\r\n"
        "        <TestMode>Empty CPU test</TestMode>\r\n"
        "        <DeviceName>Speakers &amp; &quot;Co&quot;</DeviceName>\r\n"
        "        <nBuffers>0</nBuffers>\r\n"
        "        <SampleRate>0</SampleRate>\r\n"
        "        <Result>\r\n"
        "            <Data>3.25000000</Data>\r\n"
        "        </Result>\r\n"
        "    </ResultsSet>\r\n"
        "    <ResultsSet>\r\n"
        "        <TestMode>DirectSound 2D</TestMode>\r\n"
        "        <DeviceName>Speakers &amp; &quot;Co&quot;</DeviceName>\r\n"
        "        <nBuffers>16</nBuffers>\r\n"
        "        <SampleRate>44100</SampleRate>\r\n"
        "        <Result>\r\n"
        "            <Data>12.50000000</Data>\r\n"
        "        </Result>\r\n"
        "        <Result>\r\n"
        "            <Data>100.00000000</Data>\r\n"
        "        </Result>\r\n"
        "    </ResultsSet>\r\n"
        "</TestResults>\r\n";
    EXPECT_EQ(printResultsDocument(document), expected);
}

TEST(ResultsDocumentTest, EscapesTextToPureAscii) {
    struct Case {
        std::string text;
        std::string escaped;
    };
    // The five XML specials take named entities. Control bytes below 0x20, 0x7F and every byte
    // from 0x80 take a two-digit uppercase hex reference. A '&' survives only when it begins a
    // complete "&#x" reference of hex digits ended by ';'. So "&#x4\xE9;" escapes its '&', turns
    // the byte into a reference and keeps the ';' as plain text.
    const std::vector<Case> cases = {
        {"plain text 0-9 ~", "plain text 0-9 ~"},
        {"", ""},
        {"&", "&amp;"},
        {"<", "&lt;"},
        {">", "&gt;"},
        {"\"", "&quot;"},
        {"'", "&apos;"},
        {"A & B <C> \"D\" 'E'", "A &amp; B &lt;C&gt; &quot;D&quot; &apos;E&apos;"},
        {"\x01", "&#x01;"},
        {"\t\n\r\x1F", "&#x09;&#x0A;&#x0D;&#x1F;"},
        {"\x7F", "&#x7F;"},
        {"caf\xE9", "caf&#xE9;"},
        {"\x80\xFF", "&#x80;&#xFF;"},
        // References already in the text are kept as they are.
        {"&#x41;", "&#x41;"},
        {"x&#xe9;&#x42;y", "x&#xe9;&#x42;y"},
        {"&&#x41;", "&amp;&#x41;"},
        // Anything that is not a complete hexadecimal reference escapes its '&'.
        {"&#x", "&amp;#x"},
        {"ends &#x41", "ends &amp;#x41"},
        {"&#x;", "&amp;#x;"},
        {"&#x4<1;", "&amp;#x4&lt;1;"},
        {"&#x4\xE9;", "&amp;#x4&#xE9;;"},
        {"&#65;", "&amp;#65;"},
        {"&#", "&amp;#"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(printedText(c.text), "<a>" + c.escaped + "</a>\r\n");
    }
}

TEST(ResultsDocumentTest, WritesACharacterAsOneReferenceAndABrokenSequenceByteByByte) {
    struct Case {
        std::string text;
        std::string escaped;
    };
    // A well-formed sequence of two to four bytes becomes one reference to its whole code point,
    // with no leading zeros beyond two digits. Any sequence that is broken, overlong, a surrogate,
    // above the last code point or not nameable by a reference is escaped byte by byte. Decoding
    // restarts at the byte that broke a sequence, so in "\xC3\xC3\xA9" the first lead stands alone
    // and the next two form one character.
    const std::vector<Case> cases = {
        {"Stereo 7", "Stereo 7"},
        // Two bytes: the code points a one-byte code page has, and beyond.
        {"St\xC3\xA9r\xC3\xA9o", "St&#xE9;r&#xE9;o"},
        {"\xC2\x80\xC2\xA0\xC3\xBF", "&#x80;&#xA0;&#xFF;"},
        {"\xC4\x80\xDF\xBF", "&#x100;&#x7FF;"},
        // Three and four bytes, each the lowest and highest of its length.
        {"\xE0\xA0\x80\xE2\x82\xAC\xEF\xBF\xBD", "&#x800;&#x20AC;&#xFFFD;"},
        {"\xEE\x80\x80", "&#xE000;"},
        {"\xF0\x90\x80\x80\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", "&#x10000;&#x1F600;&#x10FFFF;"},
        // A lone continuation byte, a lead byte at the end, lead bytes without their tails.
        {"\x80", "&#x80;"},
        {"ab\xC3", "ab&#xC3;"},
        {"\xE2\x82x", "&#xE2;&#x82;x"},
        {"\xF0\x9F\x98", "&#xF0;&#x9F;&#x98;"},
        {"\xC3\xC3\xA9", "&#xC3;&#xE9;"},
        {"\xE2\x82\xC3\xA9", "&#xE2;&#x82;&#xE9;"},
        // Longer forms than needed, surrogates, beyond U+10FFFF, never-used bytes.
        {"\xC0\xAF\xC1\xBF", "&#xC0;&#xAF;&#xC1;&#xBF;"},
        {"\xE0\x80\xAF", "&#xE0;&#x80;&#xAF;"},
        {"\xF0\x80\x80\xAF", "&#xF0;&#x80;&#x80;&#xAF;"},
        {"\xED\xA0\x80", "&#xED;&#xA0;&#x80;"},
        {"\xF4\x90\x80\x80", "&#xF4;&#x90;&#x80;&#x80;"},
        {"\xF5\x80\x80\x80", "&#xF5;&#x80;&#x80;&#x80;"},
        {"\xFE\xFF", "&#xFE;&#xFF;"},
        // Well-formed, but no character a reference may name.
        {"\xEF\xBF\xBE\xEF\xBF\xBF", "&#xEF;&#xBF;&#xBE;&#xEF;&#xBF;&#xBF;"},
        // Mixed: a byte of a one-byte code page and the same character in UTF-8 read alike.
        {"caf\xE9 caf\xC3\xA9", "caf&#xE9; caf&#xE9;"},
        {"<\xC3\xA9>&\xF0\x9F\x98\x80\x01", "&lt;&#xE9;&gt;&amp;&#x1F600;&#x01;"},
        {"&#x41;\xC3\xA9&#x42", "&#x41;&#xE9;&amp;#x42"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(printedText(c.text), "<a>" + c.escaped + "</a>\r\n");
    }
    // Attribute values take the same way.
    TiXmlDocument document;
    TiXmlElement element("a");
    element.SetAttribute("name", "St\xC3\xA9r\xC3\xA9o \xFF");
    document.InsertEndChild(element);
    EXPECT_EQ(printResultsDocument(document), "<a name=\"St&#xE9;r&#xE9;o &#xFF;\" />\r\n");
}

// A set with no samples prints only its four headers. The third argument set to true prints the
// external-wave line, and an empty CPU text still prints as an empty CPU element.
TEST(ResultsDocumentTest, ASetWithoutSamplesHoldsOnlyItsHeaders) {
    ResultSets sets;
    fillSet(sets[TestMode::Empty], TestMode::Empty, "Dev", "0", "0", {});
    const std::string bytes =
        printResultsDocument(buildResultsDocument(onlyModes(0, 0, 0, 0), sets, true, "", {}));
    const std::string set =
        "    <ResultsSet>\r\n"
        "        <TestMode>Empty CPU test</TestMode>\r\n"
        "        <DeviceName>Dev</DeviceName>\r\n"
        "        <nBuffers>0</nBuffers>\r\n"
        "        <SampleRate>0</SampleRate>\r\n"
        "    </ResultsSet>\r\n"
        "</TestResults>\r\n";
    EXPECT_NE(bytes.find("    <Wave>Using external wave file</Wave>\r\n" + set), std::string::npos)
        << bytes;
    EXPECT_NE(bytes.find("    <CPU></CPU>\r\n"), std::string::npos) << bytes;
}

TEST(ResultsDocumentTest, HoldsTheEmptySetAndTheSelectedModesInRunOrder) {
    ResultSets sets;
    fillSet(sets[TestMode::Empty], TestMode::Empty, "d", "0", "0", {"1.0"});
    // The Empty set and every sound mode are filled, so only the settings decide which sets are
    // printed.
    for (const TestMode mode : kSoundModes) fillSet(sets[mode], mode, "d", "8", "22050", {"2.0"});

    struct Case {
        BenchSettings settings;
        std::vector<std::string> modes;
    };
    // The Empty set always comes first. Selected modes follow in kSoundModes order whatever the
    // flag values, and any non-zero flag, negative included, selects its mode.
    const std::vector<Case> cases = {
        {onlyModes(0, 0, 1, 0), {"Empty CPU test", "DirectSound 3D hardware"}},
        {onlyModes(0, 0, 0, 0), {"Empty CPU test"}},
        {onlyModes(1, 1, 1, 1),
         {"Empty CPU test", "DirectSound 2D", "DirectSound 3D software", "DirectSound 3D hardware",
          "DirectSound 3D + EAX"}},
        // Any non-zero flag selects its mode.
        {onlyModes(-1, 0, 0, 2), {"Empty CPU test", "DirectSound 2D", "DirectSound 3D + EAX"}},
        {onlyModes(0, 7, 0, 0), {"Empty CPU test", "DirectSound 3D software"}},
    };
    for (const auto& c : cases) {
        const std::string bytes =
            printResultsDocument(buildResultsDocument(c.settings, sets, false, "cpu", {}));
        EXPECT_EQ(modesIn(bytes), c.modes) << bytes;
    }
}

// The document keeps its own copies of the sets. Clearing and refilling a set after building
// leaves the printed bytes unchanged.
TEST(ResultsDocumentTest, CopiesTheSetsIn) {
    ResultSets sets;
    fillSet(sets[TestMode::Empty], TestMode::Empty, "before", "0", "0", {});
    const TiXmlDocument document =
        buildResultsDocument(onlyModes(0, 0, 0, 0), sets, false, "cpu", kNovember4th);
    const std::string printed = printResultsDocument(document);

    sets[TestMode::Empty].Clear();
    appendTextElement(sets[TestMode::Empty], "TestMode", "changed");
    EXPECT_EQ(printResultsDocument(document), printed);
    EXPECT_NE(printed.find("<DeviceName>before</DeviceName>"), std::string::npos);
}

TEST(ResultsDocumentTest, FreshSetsAreEmptyResultsSetElements) {
    const ResultSets sets;
    // A default ResultSets holds one childless element named ResultsSet for each of the
    // kTestModeCount modes.
    for (int mode = 0; mode < kTestModeCount; ++mode) {
        const TiXmlElement& set = sets[static_cast<TestMode>(mode)];
        EXPECT_STREQ(set.Value(), "ResultsSet");
        EXPECT_EQ(set.FirstChild(), nullptr);
    }
}

TEST(ResultsNamesTest, FileNameForSingleAndBatchRuns) {
    // The name is "VL3D_", then weekday, two-digit day, month name, year, hour, minute and second
    // joined by '_', then ".xml". A batch run puts "Batch_" in front, and milliseconds never
    // appear (999 is dropped).
    EXPECT_EQ(resultsFileName(kNovember4th, false), "VL3D_Tuesday_04_November_2003_15_22_30.xml");
    EXPECT_EQ(resultsFileName(kNovember4th, true),
              "Batch_VL3D_Tuesday_04_November_2003_15_22_30.xml");
    EXPECT_EQ(resultsFileName({1999, 1, 5, 1, 0, 5, 9, 999}, false),
              "VL3D_Friday_01_January_1999_00_05_09.xml");
}

TEST(ResultsNamesTest, DateTimeUsesUsDayAndMonthNamesAndMarksAmPm) {
    struct Case {
        LocalTime time;
        const char* text;
    };
    // The hour stays in 24-hour form, followed by AM below 12 and PM from 12 on. The year is
    // padded to four digits and the day to two.
    const std::vector<Case> cases = {
        {kNovember4th, "Tuesday,04,November,2003, 15:22 30 PM"},
        {{2004, 2, 0, 29, 0, 5, 0, 0}, "Sunday,29,February,2004, 00:05 00 AM"},
        {{2010, 5, 1, 3, 11, 59, 59, 0}, "Monday,03,May,2010, 11:59 59 AM"},
        {{2011, 6, 3, 1, 12, 0, 0, 0}, "Wednesday,01,June,2011, 12:00 00 PM"},
        {{2012, 8, 4, 9, 23, 59, 1, 0}, "Thursday,09,August,2012, 23:59 01 PM"},
        {{2013, 12, 6, 28, 13, 1, 2, 0}, "Saturday,28,December,2013, 13:01 02 PM"},
        {{987, 3, 3, 7, 9, 8, 7, 0}, "Wednesday,07,March,0987, 09:08 07 AM"},
    };
    for (const auto& c : cases) EXPECT_EQ(resultsDateTime(c.time), c.text);
}

TEST(ResultsNamesTest, AReadingOutsideTheCalendarLeavesTheNamesEmpty) {
    // A month of 0 or 13 and weekday 65535 fall outside the name tables and print as empty names,
    // while the digits around them are still written.
    EXPECT_EQ(resultsDateTime({2003, 0, 7, 4, 15, 22, 30, 0}), ",04,,2003, 15:22 30 PM");
    EXPECT_EQ(resultsFileName({2003, 13, 65535, 4, 15, 22, 30, 0}, false),
              "VL3D__04__2003_15_22_30.xml");
}

// ---------------------------------------------------------------------------------------------

// Counts the clock readings and moves the clock one second on after each.
class TickingPlatform : public testing::VirtualPlatform {
public:
    int readings = 0;
    platform::LocalTime localTime() override {
        // Moving the clock one second after each reading means a second reading would give a
        // different name or DateTime than the first.
        ++readings;
        platform::LocalTime now = time;
        ++time.second;
        return now;
    }
};

class ThrowingPlatform : public testing::VirtualPlatform {
public:
    // Throwing from the write reaches saveResults' exception path instead of an error return.
    int writeFile(const std::string&, std::string_view) override { throw std::bad_alloc(); }
};

class SaveResultsTest : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // Empty and 3D hardware are filled, and the settings select only 3D hardware, so a saved
        // file holds exactly these two sets.
        fillSet(sets[TestMode::Empty], TestMode::Empty, "Dev", "0", "0", {"0.01000000"});
        fillSet(sets[TestMode::DirectSound3DHardware], TestMode::DirectSound3DHardware, "Dev", "16",
                "44100", {"7.50000000"});
    }

    void save(platform::Platform& platform, bool inBatch = false) {
        saveResults(platform, host, kCpu, settings, sets, inBatch, false);
    }

    static constexpr const char* kCpu = "Test CPU 3000.00 Mhz";
    // This is the name the platform's default local time gives, as the first save test checks.
    static constexpr const char* kName = "VL3D_Tuesday_04_November_2003_15_22_30.xml";
    testing::VirtualPlatform platform;
    testing::RecordingHost host;
    BenchSettings settings = onlyModes(0, 0, 1, 0);
    ResultSets sets;
};

TEST_F(SaveResultsTest, WritesThePrintedDocumentUnderItsName) {
    save(platform);
    EXPECT_EQ(files(), std::vector<std::string>{kName});
    // The written bytes equal the printed document built from the same settings, sets and platform
    // time with inBatch false, and no message box appears.
    EXPECT_EQ(readFile(kName), printResultsDocument(buildResultsDocument(settings, sets, false,
                                                                         kCpu, platform.time)));
    EXPECT_EQ(modesIn(readFile(kName)),
              (std::vector<std::string>{"Empty CPU test", "DirectSound 3D hardware"}));
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(SaveResultsTest, ABatchPassSavesUnderTheBatchName) {
    save(platform, true);
    EXPECT_EQ(files(),
              std::vector<std::string>{"Batch_VL3D_Tuesday_04_November_2003_15_22_30.xml"});
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(SaveResultsTest, NameAndDateTimeComeFromOneClockReading) {
    TickingPlatform ticking;
    saveResults(ticking, host, kCpu, settings, sets, false, false);
    // One reading only: the file name and the DateTime text inside the file both come from the
    // unticked time.
    EXPECT_EQ(ticking.readings, 1);
    EXPECT_NE(readFile(kName).find("<DateTime>Tuesday,04,November,2003, 15:22 30 PM</DateTime>"),
              std::string::npos);
}

TEST_F(SaveResultsTest, ASaveInTheSameSecondReplacesTheEarlierFile) {
    // The earlier file is longer than the new one, so any leftover tail would show in the
    // comparison.
    platform.writeFile(kName, "an earlier, longer file of the same second");
    save(platform);
    EXPECT_EQ(readFile(kName), printResultsDocument(buildResultsDocument(settings, sets, false,
                                                                         kCpu, platform.time)));
    EXPECT_TRUE(host.messages.empty());
}

// A failing remove stops the save. The message is the system's reason, the old file is left as it
// was and nothing new is written.
TEST_F(SaveResultsTest, AFileThatCannotBeRemovedIsReportedAndNothingIsWritten) {
    platform.writeFile(kName, "locked");
    platform.removeErrors[kName] = EACCES;
    save(platform);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, std::strerror(EACCES));
    EXPECT_EQ(host.messages[0].title, "Error");
    EXPECT_EQ(host.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(readFile(kName), "locked");
    EXPECT_EQ(files(), std::vector<std::string>{kName});
}

TEST_F(SaveResultsTest, AMissingFileIsNoErrorWhenRemoving) {
    // ENOENT from the remove means nothing was there, and the write goes ahead.
    platform.removeErrors[kName] = ENOENT;
    save(platform);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(files(), std::vector<std::string>{kName});
}

TEST_F(SaveResultsTest, AWriteFailureShowsCannotSaveWithTheName) {
    // A write failure shows the fixed "Cannot save" text with the name instead of the system's
    // reason, and no file is left behind.
    platform.writeErrors[kName] = ENOSPC;
    save(platform);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, std::string("Cannot save ") + kName);
    EXPECT_EQ(host.messages[0].title, "Error");
    EXPECT_EQ(host.messages[0].icon, MessageIcon::Error);
    EXPECT_TRUE(files().empty());
}

TEST_F(SaveResultsTest, AnExceptionWhileSavingIsShownAndSwallowed) {
    ThrowingPlatform throwing;
    // The exception is caught inside saveResults and reported with its own fixed text and title.
    EXPECT_NO_THROW(saveResults(throwing, host, kCpu, settings, sets, false, false));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Exception (I/O) error (SaveResults).");
    EXPECT_EQ(host.messages[0].title, "Exception error");
    EXPECT_EQ(host.messages[0].icon, MessageIcon::Error);
}

TEST_F(SaveResultsTest, ARealFileSystemThatRefusesTheFileLeavesNothingUnderTheName) {
    using testing::SmallFileSystem;
    struct Case {
        const char* name;
        std::function<std::unique_ptr<SmallFileSystem>()> setUp;
        std::string box;     // the message box's fixed text
        std::string reason;  // the system's reason, in the failure line
    };
    const std::string cannotSave = std::string("Cannot save ") + kName;
    // A full disk shows "Cannot save" in the box, while a read-only disk shows the system's
    // reason. In both cases the returned failure line is "Cannot save <name>: <reason>".
    const Case cases[] = {
        {"full disk",
         [] { return std::make_unique<SmallFileSystem>("disk", SmallFileSystem::Kind::Full); },
         cannotSave, std::strerror(ENOSPC)},
        {"read-only",
         [] { return std::make_unique<SmallFileSystem>("disk", SmallFileSystem::Kind::ReadOnly); },
         std::strerror(EROFS), std::strerror(EROFS)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto disk = c.setUp();
        // GTEST_SKIP leaves the whole test, so the cases after an unmountable disk are skipped as
        // well.
        if (!disk->mounted()) GTEST_SKIP() << disk->reason();
        const auto home = std::filesystem::current_path();
        std::filesystem::current_path(disk->path());
        host.messages.clear();
        const SavedResults saved = saveResults(platform, host, kCpu, settings, sets, false, false);
        // The working folder is restored before any assertion, so a failing ASSERT cannot leave
        // the test inside the small disk.
        std::filesystem::current_path(home);

        // On failure no file name is returned, and the disk holds neither a partial file nor a
        // temporary.
        EXPECT_EQ(saved.file, "");
        EXPECT_EQ(saved.failure, cannotSave + ": " + c.reason);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].text, c.box);
        EXPECT_EQ(host.messages[0].title, "Error");
        EXPECT_TRUE(disk->files().empty());  // no partial file, no temporary
    }
}

TEST_F(SaveResultsTest, AFolderUnderTheNameIsReportedAndKept) {
    // A folder under the file name is reported with EISDIR in both the box and the failure line,
    // and the folder itself is left in place.
    std::filesystem::create_directory(kName);
    const SavedResults saved = saveResults(platform, host, kCpu, settings, sets, false, false);
    EXPECT_EQ(saved.failure, std::string("Cannot save ") + kName + ": " + std::strerror(EISDIR));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, std::strerror(EISDIR));
    EXPECT_EQ(files(), std::vector<std::string>{kName});
    EXPECT_TRUE(std::filesystem::is_directory(kName));
}

}  // namespace
}  // namespace loadprobe::engine
