// The Save log command: the dialog it asks, the name it offers, and the report it writes.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "ShellFixture.h"
#include "app/DeviceReport.h"
#include "platform/Format.h"
#include "shell/DeviceReportDialog.h"

namespace loadprobe::testing {
namespace {

using shell::SaveAnswer;

// The location flags of the sources the transfer measurement filled (full pattern buffers).
std::vector<uint32_t> transferLocations(const FakeSoundSystem& sound) {
    std::vector<uint32_t> locations;
    for (const auto& buffer : sound.buffers()) {
        // Only non-primary buffers of exactly 262144 bytes are counted, so the primary buffer and
        // buffers of any other size are skipped. The mask keeps just the hardware and software
        // location bits and drops every other flag, so a source reads as exactly kLocHardware or
        // kLocSoftware.
        if (!buffer->primary && buffer->bytes == 262144) {
            locations.push_back(buffer->flags & (api::kLocHardware | api::kLocSoftware));
        }
    }
    return locations;
}

// The expected names show the rules: ':', '/' and '\' each become '_' and ".txt" is appended, so
// "Tiny: Three/B\C" gives "Tiny_ Three_B_C.txt". A 300-character name comes back cut to 259
// characters with no ".txt" added. The fallback is built from the number passed in, here 7.
TEST(ReportNameTest, DefaultAndFallbackNames) {
    EXPECT_EQ(shell::defaultReportName("Tiny: Three/B\\C"), "Tiny_ Three_B_C.txt");
    EXPECT_EQ(shell::defaultReportName(std::string(300, 'a')), std::string(259, 'a'));
    EXPECT_EQ(shell::fallbackReportName(7), "Device_7_log.txt");
    EXPECT_TRUE(shell::isValidFileName("Tiny_ Three_B.txt"));
    // The length argument in std::string("a\0b", 3) keeps the embedded NUL; without it the
    // constructor would stop at the NUL and the case would test just "a".
    for (const std::string& bad :
         {std::string(), std::string("a/b.txt"), std::string("a\0b", 3), std::string(256, 'a')}) {
        // Streaming the candidate prints which bad name was accepted when one slips through.
        EXPECT_FALSE(shell::isValidFileName(bad)) << bad;
    }
}

TEST(ReportNameTest, SpeedIsOneBufferOverTheElapsedTime) {
    // The expected figures fit 250 divided by the elapsed milliseconds: 250 / 100 = 2.500.
    EXPECT_EQ(format("%3.3f", static_cast<double>(app::transferRateFor(100))), "2.500");
    // A reading of 0 ms gives 250.000, the same as 1 ms would.
    EXPECT_EQ(format("%3.3f", static_cast<double>(app::transferRateFor(0))), "250.000");
}

TEST_F(ShellTest, SaveLogAsksWithTheDeviceNameAndWritesTheReport) {
    shell::MainWindow& w = open(true);
    selectRow(2);  // "Tiny: Three/B", 3 hardware 3D buffers
    {
        // The older file is longer than any report, so any of its text left after the new report
        // would show that the file was not truncated; the check after the report is read looks for
        // exactly that.
        std::ofstream old("tiny.txt");
        old << "an older report that is longer than the new one will ever be\n";
    }
    // One Chosen answer is queued for the fake dialog, so exactly one save request is expected.
    dialogs.saveAnswers.push_back({SaveAnswer::Outcome::Chosen, "tiny.txt"});
    clickInside(shell::Control::SaveLog);
    // ASSERT rather than EXPECT, so that saveRequests[0] is never read when no request was made.
    ASSERT_EQ(dialogs.saveRequests.size(), 1u);
    const shell::SaveRequest& asked = dialogs.saveRequests[0];
    EXPECT_EQ(asked.title, "Save Device log");
    EXPECT_EQ(asked.filterText, "Plain text files [*.txt]");
    EXPECT_EQ(asked.filter, "*.txt");
    EXPECT_EQ(asked.defaultName, "Tiny_ Three_B.txt");
    // The report is read back from disk, as it was written.
    const std::string report = readFile("tiny.txt");
    // rfind with start position 0 can only match at offset 0, so comparing the result with 0
    // checks that the report begins with this text.
    EXPECT_EQ(report.rfind("Device: Tiny: Three/B (three.so)\n\r\nFeatures:\r\n"
                           "DirectSound 3D Hardware: unknown (mixed by OpenAL Soft)\r\n"
                           "Device has not enough hardware 2D buffers\r\n",
                           0),
              0u);
    // A device that cannot say how it runs is not given figures of its own.
    EXPECT_NE(report.find("\n\nOutput:\r\n  Backend three.so \r\n  Mixing rate unknown \r\n"
                          "  Period unknown \r\n  Sources unknown \r\n\n\nRates:\r\n"),
              std::string::npos);
    EXPECT_NE(report.find("\n\nAudio transfer speed (hardware): "), std::string::npos);
    // No text from the older, longer file may survive past the end of the new report.
    EXPECT_EQ(report.find("older"), std::string::npos);
    // Exactly one closing beep is recorded for the written report, and nothing is recorded in
    // starts.
    EXPECT_EQ(tones, (std::vector<std::string>{"1000/10"}));
    EXPECT_TRUE(starts.empty());
    (void)w;
}

TEST_F(ShellTest, ReportHasEveryPieceInItsOrder) {
    sound::DeviceCaps caps;  // a value of its own in every field, one beyond int32
    caps.dwMinSecondarySampleRate = 100;
    caps.dwMaxSecondarySampleRate = 200000;
    caps.dwFreeHw3DAllBuffers = 3;
    caps.dwFreeHw3DStaticBuffers = 4;
    caps.dwFreeHw3DStreamingBuffers = 5;
    caps.dwFreeHwMixingAllBuffers = 6;
    caps.dwFreeHwMixingStaticBuffers = 7;
    caps.dwFreeHwMixingStreamingBuffers = 8;
    caps.dwMaxHwMixingAllBuffers = 9;
    caps.dwMaxHwMixingStaticBuffers = 10;
    caps.dwMaxHwMixingStreamingBuffers = 11;
    caps.dwMaxHw3DAllBuffers = 12;
    caps.dwMaxHw3DStaticBuffers = 13;
    caps.dwMaxHw3DStreamingBuffers = 14;
    caps.dwFreeHwMemBytes = 15;
    // Despite the values given here, the expected report prints the rates and all misc stats as
    // unknown; only the free and max buffer counts are printed as set.
    caps.dwTotalHwMemBytes = 0xffffffffu;
    caps.dwMaxContigFreeHwMemBytes = 17;
    caps.dwUnlockTransferRateHwBuffers = 18;
    caps.dwPlayCpuOverheadSwBuffers = 19;
    // The output info becomes the "Output" lines: 48000 becomes the mixing rate in Hz, 1024 the
    // period in frames and 6 the number of sources.
    sound.addDevice("Golden", "golden.so", caps).output = sound::OutputInfo{48000, 1024, 6, false};
    open(true);
    // The device is added before open(true), so it already exists when the window opens; it is
    // selected as row 3.
    selectRow(3);
    dialogs.saveAnswers.push_back({SaveAnswer::Outcome::Chosen, "golden.txt"});
    clickInside(shell::Control::SaveLog);
    // Only a piece's last line feed becomes CR LF. The virtual stopwatch reads 0 ms, which
    // counts as 1 ms.
    EXPECT_EQ(readFile("golden.txt"),
              "Device: Golden (golden.so)\n\r\n"
              "Features:\r\n"
              "DirectSound 3D Hardware: unknown (mixed by OpenAL Soft)\r\n"
              "DirectSound 2D Hardware: unknown (mixed by OpenAL Soft)\r\n"
              "EAX 1: Available \r\n"
              "EAX 2: Available \r\n"
              "EAX 3: Available \r\n"
              "EAX 4 Advanced HD: Available\r\n"
              "\n\nOutput:\r\n"
              "  Backend golden.so \r\n"
              "  Mixing rate 48000 Hz \r\n"
              "  Period 1024 frames \r\n"
              "  Sources 6 \r\n"
              "\n\nRates:\r\n"
              "  dwMinSecondarySampleRate unknown \r\n"
              "  dwMaxSecondarySampleRate unknown \r\n"
              "\n\nFree buffers stats:\r\n"
              "  dwFreeHw3DAllBuffers 3 \r\n"
              "  dwFreeHw3DStaticBuffers 4 \r\n"
              "  dwFreeHw3DStreamingBuffers 5 \r\n"
              "  dwFreeHwMixingAllBuffers 6 \r\n"
              "  dwFreeHwMixingStaticBuffers 7 \r\n"
              "  dwFreeHwMixingStreamingBuffers 8 \r\n"
              "\n\nMax buffers stats:\r\n"
              "  dwMaxHwMixingAllBuffers 9 \r\n"
              "  dwMaxHwMixingStaticBuffers 10 \r\n"
              "  dwMaxHwMixingStreamingBuffers 11 \r\n"
              "  dwMaxHw3DAllBuffers 12 \r\n"
              "  dwMaxHw3DStaticBuffers 13 \r\n"
              "  dwMaxHw3DStreamingBuffers 14 \r\n"
              "\n\nMisc stats:\r\n"
              "  dwFreeHwMemBytes unknown \r\n"
              "  dwTotalHwMemBytes unknown \r\n"
              "  dwMaxContigFreeHwMemBytes unknown \r\n"
              "  dwUnlockTransferRateHwBuffers unknown \r\n"
              "  dwPlayCpuOverheadSwBuffers unknown \r\n"
              "\n\nAudio transfer speed (hardware): 250.000 Mb/sec.\r\n");
    // With more than two hardware 3D buffers the sources must lie in hardware.
    EXPECT_EQ(transferLocations(sound), std::vector<uint32_t>(32, api::kLocHardware));
    // The run log records the creation and the release of the same 32 buffers that
    // transferLocations counted, each line ending in CR LF.
    const std::string log = readFile("Vestrel3dSoundBench.log");
    EXPECT_NE(log.find("Transfer: Attempting to create 32 buffers\r\n"), std::string::npos);
    EXPECT_NE(log.find("Transfer: Attempting to release 32 buffers\r\n"), std::string::npos);
}

// The device in row 1 has two hardware 3D buffers. That is not more than two, so its Features line
// says there are not enough, EAX 2 is N/A, the transfer speed is labelled software, and all 32
// sources are placed in software.
TEST_F(ShellTest, DeviceWithTwoHardwareBuffersIsReportedAsSoftware) {
    open(true);
    selectRow(1);
    dialogs.saveAnswers.push_back({SaveAnswer::Outcome::Chosen, "two.txt"});
    clickInside(shell::Control::SaveLog);
    const std::string report = readFile("two.txt");
    EXPECT_NE(report.find("Features:\r\nDevice has not enough hardware 3D buffers\r\n"),
              std::string::npos);
    EXPECT_NE(report.find("EAX2: N/A\r\n"), std::string::npos);
    EXPECT_NE(report.find("\n\nAudio transfer speed (software): "), std::string::npos);
    EXPECT_EQ(transferLocations(sound), std::vector<uint32_t>(32, api::kLocSoftware));
}

TEST_F(ShellTest, RefusedNameAsksAgainWithTheFallbackAndCancelWritesNothing) {
    open(true);
    selectRow(2);
    // Both answers belong to a single click: the refused name makes the window ask a second time,
    // and the second request is then cancelled.
    dialogs.saveAnswers.push_back({SaveAnswer::Outcome::InvalidName, {}});
    dialogs.saveAnswers.push_back({SaveAnswer::Outcome::Cancelled, {}});
    clickInside(shell::Control::SaveLog);
    ASSERT_EQ(dialogs.saveRequests.size(), 2u);
    // The second request offers the fallback name built from the selected row, here row 2.
    EXPECT_EQ(dialogs.saveRequests[1].defaultName, "Device_2_log.txt");
    EXPECT_EQ(dialogs.saveRequests[1].title, "Save Device log");
    EXPECT_TRUE(tones.empty());
    // No file whose name contains ".txt" may exist after a cancelled save.
    for (const std::string& name : files()) EXPECT_EQ(name.find(".txt"), std::string::npos);

    // Refused and then chosen within one click: the save goes ahead under the fallback name.
    dialogs.saveAnswers.push_back({SaveAnswer::Outcome::InvalidName, {}});
    dialogs.saveAnswers.push_back({SaveAnswer::Outcome::Chosen, "Device_2_log.txt"});
    clickInside(shell::Control::SaveLog);
    EXPECT_TRUE(fileExists("Device_2_log.txt"));
}

TEST_F(ShellTest, AReportThatCannotBeWrittenSaysWhyOnTheStatusLine) {
    shell::MainWindow& w = open(true);
    // A directory holds the chosen name, so opening it as a file fails with EISDIR.
    std::filesystem::create_directory("folder.txt");
    dialogs.saveAnswers.push_back({SaveAnswer::Outcome::Chosen, "folder.txt"});
    clickInside(shell::Control::SaveLog);
    EXPECT_EQ(w.status(), std::string("Cannot save folder.txt: ") + std::strerror(EISDIR));
    // The failed save must leave the directory in place.
    EXPECT_TRUE(std::filesystem::is_directory("folder.txt"));
    EXPECT_TRUE(tones.empty());  // the closing beep is for a written report
    // Only the run log and the directory are left, so the failed save leaves no other file behind.
    EXPECT_EQ(files(), (std::vector<std::string>{"Vestrel3dSoundBench.log", "folder.txt"}));
}

}  // namespace
}  // namespace loadprobe::testing
