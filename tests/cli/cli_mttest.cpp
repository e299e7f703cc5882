// loadprobe-cli on the virtual clock and the fake sound system: arguments, refusals, output
// and exit codes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CliTestFixture.h"
#include "cli/CliHost.h"

namespace loadprobe::testing {
namespace {

using ::testing::StartsWith;

TEST_F(CliTest, HelpAndVersionNeedNoDevice) {
    EXPECT_EQ(run({"--help"}), 0);
    EXPECT_NE(out.str().find("--list-devices"), std::string::npos);
    EXPECT_EQ(run({"--version"}), 0);
    EXPECT_NE(out.str().find("loadprobe-cli"), std::string::npos);
    EXPECT_TRUE(files().empty());
}

TEST_F(CliTest, BadArgumentsAreRefusedBeforeAnythingRuns) {
    struct Case {
        std::vector<std::string> args;
        std::string message;  // the whole line, where it matters
    };
    const Case cases[] = {
        {{"--time", "-1"}, ""},
        {{"--time", "12s"}, ""},
        {{"--buffers", ""}, ""},
        {{"--rate", "1e5"}, ""},
        {{"--device", "99999999999"}, ""},
        {{"--modes", "2d,4d"}, ""},
        {{"--time"}, ""},
        {{"--bogus"}, ""},
        {{"--list-devices", "--batch"}, ""},
        // A run that would never end, or end after days.
        {{"--time", "2147483647"}, "--time needs a whole number from 0 to 86400, not '2147483647'"},
        {{"--time", "86401"}, "--time needs a whole number from 0 to 86400, not '86401'"},
        {{"--buffers", "0"}, "--buffers needs a whole number from 1 to 2147483647, not '0'"},
        // The second value would silently win.
        {{"--time", "1", "--time", "2"}, "--time is given more than once"},
        {{"--rate", "44100", "--buffers", "4", "--rate", "44100"},
         "--rate is given more than once"},
        {{"--batch", "--batch"}, "--batch is given more than once"},
        {{"--report", "a.txt", "--report", "b.txt"}, "--report is given more than once"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        EXPECT_EQ(run(c.args), 2);
        const std::string text = err.str();
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        if (!c.message.empty()) {
            EXPECT_EQ(text, "loadprobe-cli: " + c.message + "\n");
        }
        EXPECT_TRUE(files().empty());  // not even a run log
    }
    // The day itself is allowed.
    EXPECT_EQ(run({"--time", "86400", "--modes", "4d"}), 2);
    EXPECT_EQ(err.str().find("--time"), std::string::npos) << err.str();
}

TEST_F(CliTest, RatesOutsideTheDevicesRangeAreRefusedWithTheRange) {
    // Card One plays 100 to 200000 Hz, Plain Two 100 to 48000 Hz.
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"--rate", "0"}, "--rate 0 is outside the sample rates of device 0: 100 to 200000 Hz"},
        {{"--rate", "99"}, "--rate 99 is outside the sample rates of device 0: 100 to 200000 Hz"},
        {{"--rate", "300000"},
         "--rate 300000 is outside the sample rates of device 0: 100 to 200000 Hz"},
        {{"--device", "1", "--rate", "48001"},
         "--rate 48001 is outside the sample rates of device 1: 100 to 48000 Hz"},
        {{"--batch", "--rate", "200001"},
         "--rate 200001 is outside the sample rates of device 0: 100 to 200000 Hz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(run(c.args), 2);
        EXPECT_EQ(err.str(), std::string("loadprobe-cli: ") + c.message + "\n");
        EXPECT_EQ(readFile("Vestrel3dSoundBench.log").find("Test0"), std::string::npos);
        EXPECT_TRUE(outLines().empty());
    }

    // The ends of the range are the device's own: played and recorded as they are.
    for (const auto& [device, rate] : {std::pair{"0", "100"}, {"0", "200000"}, {"1", "48000"}}) {
        SCOPED_TRACE(rate);
        ASSERT_EQ(run({"--device", device, "--rate", rate, "--time", "0", "--modes", "2d"}), 0)
            << err.str();
        EXPECT_EQ(outLines()[2], std::string("DirectSound 2D\t16\t") + rate + "\t1\t100.00\t-\t-");
        EXPECT_NE(readFile("Vestrel3dSoundBench.log")
                      .find(std::string("Fixed rate: ") + rate + " Hz\r\n"),
                  std::string::npos);
    }
}

TEST_F(CliTest, MoreSourcesThanTheDevicePlaysRunWithItsMaximum) {
    // Device 0 has 64 voices, flat and 3D alike.
    ASSERT_EQ(run({"--buffers", "100000", "--time", "0", "--modes", "2d,3dsw"}), 0) << err.str();
    // One line, before the run starts.
    EXPECT_EQ(err.str().rfind("loadprobe-cli: --buffers 100000 is more than device 0 plays; "
                              "using its maximum of 64\n",
                              0),
              0u)
        << err.str();
    EXPECT_EQ(err.str().find("loadprobe-cli", 1), std::string::npos) << err.str();
    const auto lines = outLines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2], "DirectSound 2D\t64\t44100\t1\t100.00\t-\t-");
    EXPECT_EQ(lines[3], "DirectSound 3D software\t64\t44100\t1\t100.00\t-\t-");
    EXPECT_NE(readFile("Vestrel3dSoundBench.log").find("Allocating fixed buffers count: 64\r\n"),
              std::string::npos);

    // The maximum itself is no news, and a batch sets its own counts.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--buffers", "64", "--time", "0", "--modes", "2d"},
          {"--batch", "--buffers", "100000", "--time", "0", "--modes", "2d"}}) {
        ASSERT_EQ(run(args), 0) << err.str();
        EXPECT_EQ(err.str().find("loadprobe-cli"), std::string::npos) << err.str();
    }
}

TEST_F(CliTest, AStopSignalEndsTheRunUnsavedWithTheSignalsStatus) {
    struct Case {
        int signal;
        int status;
        const char* name;
    };
    for (const Case c :
         {Case{2, 130, "SIGINT"}, Case{15, 143, "SIGTERM"}, Case{1, 129, "SIGHUP"}}) {
        SCOPED_TRACE(c.name);
        platform.nowNs = 0;
        platform.stop = 0;
        platform.signal = c.signal;
        platform.stopAtMs = 5000;  // in the 2D mode's warm-up
        beeps.clear();
        EXPECT_EQ(run({"--time", "1", "--buffers", "4"}), c.status);
        EXPECT_TRUE(outLines().empty());
        const std::string text = err.str();
        EXPECT_EQ(text.substr(text.find("loadprobe-cli")),
                  std::string("loadprobe-cli: run stopped by ") + c.name +
                      "; the unfinished run is not saved\n");
        EXPECT_EQ(files(), (std::vector<std::string>{"Vestrel3dSoundBench.log"}));
        const std::string log = readFile("Vestrel3dSoundBench.log");
        EXPECT_NE(log.find("Test1\r\n"), std::string::npos);
        EXPECT_EQ(log.find("Test2"), std::string::npos);
        EXPECT_EQ(log.substr(log.size() - 31), "Terminate AudioThread\r\nDone()\r\n");
        EXPECT_TRUE(beeps.empty());
    }
}

TEST_F(CliTest, AStopInABatchKeepsThePassesAlreadySaved) {
    platform.signal = 15;
    platform.stopAtMs = 9000;  // a pass with the 2D mode and no time takes 6000 ms
    EXPECT_EQ(run({"--batch", "--time", "0", "--modes", "2d"}), 143);
    const auto lines = outLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], "DirectSound 2D\t8\t44100\t1\t100.00\t-\t-");
    EXPECT_EQ(lines[3], "Saved Batch_VL3D_Tuesday_04_November_2003_15_22_30.xml");
    EXPECT_TRUE(fileExists("Batch_VL3D_Tuesday_04_November_2003_15_22_30.xml"));
    EXPECT_NE(err.str().find("loadprobe-cli: run stopped by SIGTERM"), std::string::npos);
    EXPECT_EQ(readFile("Vestrel3dSoundBench.log").find("BATCH: END."), std::string::npos);
}

TEST_F(CliTest, AStopDuringStartUpEndsBeforeTheRun) {
    platform.stop = 1;  // caught while the devices were enumerated
    EXPECT_EQ(run({"--time", "1"}), 129);
    EXPECT_EQ(err.str(), "loadprobe-cli: stopped by SIGHUP during start-up\n");
    EXPECT_EQ(readFile("Vestrel3dSoundBench.log").find("Initialize DirectDraw"), std::string::npos);
    EXPECT_TRUE(outLines().empty());
    for (const auto& name : files()) EXPECT_EQ(name.find(".xml"), std::string::npos) << name;
}

TEST_F(CliTest, DevicesAndModesTheDeviceCannotServeAreRefused) {
    EXPECT_EQ(run({"--device", "2"}), 2);
    EXPECT_NE(err.str().find("no device 2"), std::string::npos);
    EXPECT_EQ(run({"--device", "1", "--modes", "3dhw"}), 2);
    EXPECT_EQ(run({"--device", "1", "--modes", "2d,eax"}), 2);
    EXPECT_EQ(err.str(), "loadprobe-cli: device 1 has no EAX 2 support; eax cannot run on it\n");
    EXPECT_EQ(readFile("Vestrel3dSoundBench.log").find("Test0"), std::string::npos);
}

// A name stands for the one device it matches, as its index would; one that matches none is
// refused before anything runs, with the devices it could have named.
TEST_F(CliTest, ADeviceIsNamedOrTheCandidatesAreListed) {
    EXPECT_EQ(run({"--device", "Plain", "--modes", "3dhw"}), 2);
    EXPECT_EQ(err.str(),
              "loadprobe-cli: device 1 has 2 hardware 3D buffers; 3dhw needs more than 2\n");
    EXPECT_EQ(run({"--device", "Card One (one.so)", "--modes", "2d,eax", "--time", "0"}), 0)
        << err.str();
    EXPECT_EQ(run({"--device", "card"}), 2);
    EXPECT_EQ(err.str(),
              "loadprobe-cli: --device 'card' names no device; the devices are:\n"
              "  0\tCard One (one.so)\n"
              "  1\tPlain Two (two.so)\n");
}

TEST_F(CliTest, ListsDevicesTabSeparated) {
    ASSERT_EQ(run({"--list-devices"}), 0);
    EXPECT_EQ(outLines(), (std::vector<std::string>{"0\tCard One (one.so)\t64\t64\t1\t1\t1\t1",
                                                    "1\tPlain Two (two.so)\t64\t2\t0\t0\t0\t0"}));
    // The listing plays nothing: not even the wave reader's line reaches standard error.
    EXPECT_EQ(err.str(), "");
}

// A device's name is the driver's text: listed, and quoted in a message, it keeps its line and
// its columns and shows its control characters escaped; an accented name stays as it is.
TEST_F(CliTest, DeviceNamesReachTheTerminalEscaped) {
    struct Case {
        std::string name;
        std::string shown;
    };
    const Case cases[] = {
        {"\x1B]0;title\x07", "\\x1b]0;title\\x07"},
        {"\x1B[2J", "\\x1b[2J"},
        {"\xC2\x9B"
         "2J",
         "\\xc2\\x9b2J"},
        {"a\x7F"
         "b",
         "a\\x7fb"},
        {"Card\t64\n9\tForged", "Card\\t64\\n9\\tForged"},
        {"x\nloadprobe-cli: forged", "x\\nloadprobe-cli: forged"},
        {"St\xC3\xA9r\xC3\xA9o", "St\xC3\xA9r\xC3\xA9o"},
    };
    for (const Case& c : cases) sound.addDevice(c.name, "h.so");
    ASSERT_EQ(run({"--list-devices"}), 0);
    const auto lines = outLines();
    ASSERT_EQ(lines.size(), 2 + std::size(cases)) << out.str();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string& line = lines[2 + i];
        EXPECT_THAT(line, StartsWith(std::to_string(2 + i) + "\t" + cases[i].shown + " (h.so)\t"));
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 7) << line;
        EXPECT_EQ(line.find('\x1B'), std::string::npos) << line;
    }
    EXPECT_EQ(err.str(), "");

    // Refused for --record, a device is named on one line.
    recording = {[](const sound::Guid&) { return false; },
                 [](std::shared_ptr<sound::api::OutputTap>) {}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].shown);
        EXPECT_EQ(run({"--device", std::to_string(2 + i), "--record", "run.wav"}), 2);
        EXPECT_EQ(err.str(), "loadprobe-cli: --record needs the software renderer: device " +
                                 std::to_string(2 + i) + " is " + cases[i].shown +
                                 " (h.so); no software renderer is listed\n");
    }
}

// The host's message boxes and console lines keep their own line feeds; a name they quote
// (a path, a file) reaches the terminal escaped, whether shown at once or held back.
TEST(CliHostLines, KeepTheirLinesAndEscapeWhatTheyQuote) {
    std::ostringstream err;
    cli::CliHost host(err, {});
    host.consoleText("Cannot find file \x1B]0;t\x07.wav\n");  // held until a run plays
    host.messageBox("Cannot save a\x1B[2J.xml\nSee the log", "", platform::MessageIcon::Error);
    host.holdBoxes();
    host.messageBox("held \xC2\x9B\t", "", platform::MessageIcon::Error);
    host.releaseBoxes();
    host.releaseConsole();
    EXPECT_EQ(err.str(),
              "Cannot save a\\x1b[2J.xml\nSee the log\n"
              "held \\xc2\\x9b\\t\n"
              "Cannot find file \\x1b]0;t\\x07.wav\n");
}

// The program takes no files: after "--" any argument is refused, an option's name too.
TEST_F(CliTest, NothingMayFollowTheEndOfTheOptions) {
    for (const char* operand : {"--help", "--version", "results.xml", "--"}) {
        SCOPED_TRACE(operand);
        EXPECT_EQ(run({"--list-devices", "--", operand}), 2);
        EXPECT_EQ(out.str(), "");
        EXPECT_EQ(err.str(), std::string("loadprobe-cli: unexpected argument '") + operand +
                                 "' after -- (loadprobe-cli takes no files)\n");
    }
    // A name from the terminal is escaped in the message too.
    EXPECT_EQ(run({"--", "\x1B[2J"}), 2);
    EXPECT_EQ(err.str(),
              "loadprobe-cli: unexpected argument '\\x1b[2J' after -- (loadprobe-cli takes no "
              "files)\n");
    // Nothing after it: the options before it stand.
    EXPECT_EQ(run({"--list-devices", "--"}), 0);
    EXPECT_EQ(outLines().size(), 2u);
    EXPECT_EQ(run({"--help", "--"}), 0);
    EXPECT_NE(out.str().find("--list-devices"), std::string::npos);
}

TEST_F(CliTest, RunPrintsOneLinePerSetAndTheFileName) {
    ASSERT_EQ(run({"--time", "1", "--buffers", "4"}), 0) << err.str();
    const auto lines = outLines();
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0],
              "mode\tsources\tsample_rate\tsamples\tmean_load_percent\tbenchmark_cpu_percent\t"
              "server_cpu_percent");
    // No idle iteration is scripted, so every sample reads 100.
    EXPECT_EQ(lines[1], "Empty CPU test\t0\t0\t2\t100.00\t-\t-");
    EXPECT_EQ(lines[2], "DirectSound 2D\t4\t44100\t2\t100.00\t-\t-");
    EXPECT_EQ(lines[5], "DirectSound 3D + EAX\t4\t44100\t2\t100.00\t-\t-");
    EXPECT_EQ(lines[6], "Saved VL3D_Tuesday_04_November_2003_15_22_30.xml");
    EXPECT_TRUE(fileExists("VL3D_Tuesday_04_November_2003_15_22_30.xml"));
    EXPECT_EQ(beeps, (std::vector<std::string>{"1000/1", "500/5"}));
    // Standard output is for results: the wave reader's line goes to standard error.
    EXPECT_EQ(err.str().rfind("Cannot find file vestreltestfile.wav\n", 0), 0u) << err.str();
}

// With --verbose a run says at its end how the meter measured the load; the results, the
// results file and the run log are the same whatever it says.
TEST_F(CliTest, VerboseSaysHowTheLoadWasMeasured) {
    struct Case {
        const char* name;
        bool verbose;
        bool processorTime;
        std::string line;  // empty: no such line
    };
    const Case cases[] = {
        {"processor time", true, true,
         "loadprobe-cli: load measured from the processor time of the idle counter threads\n"},
        {"iterations", true, false,
         "loadprobe-cli: load measured from the idle counter threads' iterations against the "
         "calibration (this system cannot read a thread's processor time)\n"},
        {"not asked", false, true, ""},
    };
    const std::string resultsFile = "VL3D_Tuesday_04_November_2003_15_22_30.xml";
    std::string firstResults, firstLog, firstOut;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        counterReadsProcessorTime = c.processorTime;
        std::vector<std::string> args = {"--time", "1", "--modes", "2d"};
        if (c.verbose) args.push_back("--verbose");
        ASSERT_EQ(run(args), 0) << err.str();
        const std::string text = err.str();
        if (c.line.empty()) {
            EXPECT_EQ(text.find("load measured"), std::string::npos) << text;
        } else {
            ASSERT_GE(text.size(), c.line.size());
            EXPECT_EQ(text.substr(text.size() - c.line.size()), c.line);
            EXPECT_EQ(text.find("load measured"), text.rfind("load measured")) << text;
        }
        if (firstOut.empty()) {
            firstOut = out.str();
            firstResults = readFile(resultsFile);
            firstLog = readFile("Vestrel3dSoundBench.log");
            ASSERT_FALSE(firstResults.empty());
            ASSERT_FALSE(firstLog.empty());
        }
        EXPECT_EQ(out.str(), firstOut);
        EXPECT_EQ(readFile(resultsFile), firstResults);
        EXPECT_EQ(readFile("Vestrel3dSoundBench.log"), firstLog);
    }
}

// With --verbose a run also says where the idle counters ran, just before how the load was
// measured: in a session of their own, or in this process and why.
TEST_F(CliTest, VerboseSaysWhereTheIdleCountersRan) {
    using engine::IdlePlacement;
    const std::string inThisProcess = "loadprobe-cli: idle counters ran in this process, as ";
    const std::string readsLess =
        "; a busy program of another session reads as less load than it is\n";
    const std::string measured =
        "loadprobe-cli: load measured from the processor time of the idle counter threads\n";
    const struct {
        IdlePlacement placement;
        std::string line;  // empty: none
    } cases[] = {
        {IdlePlacement::NotReported, ""},
        {IdlePlacement::OwnSession,
         "loadprobe-cli: idle counters ran in a helper process of their own session at the "
         "lowest session weight\n"},
        {IdlePlacement::NoSessionGroups,
         inThisProcess +
             "the kernel does not group sessions (kernel.sched_autogroup_enabled is not 1)" +
             readsLess},
        {IdlePlacement::WeightRefused,
         inThisProcess + "the kernel refused the helper's session weight" + readsLess},
        {IdlePlacement::HelperFailed,
         inThisProcess + "the helper process could not start" + readsLess},
    };
    counterReadsProcessorTime = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.placement));
        counterPlacement = c.placement;
        ASSERT_EQ(run({"--time", "1", "--modes", "2d", "--verbose"}), 0) << err.str();
        const std::string text = err.str();
        const std::string tail = c.line + measured;
        ASSERT_GE(text.size(), tail.size()) << text;
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
        EXPECT_EQ(text.find("idle counters ran"), text.rfind("idle counters ran")) << text;
    }
    // Asked for nothing more, the run says nothing of it.
    counterPlacement = IdlePlacement::OwnSession;
    ASSERT_EQ(run({"--time", "1", "--modes", "2d"}), 0) << err.str();
    EXPECT_EQ(err.str().find("idle counters ran"), std::string::npos) << err.str();
}

TEST_F(CliTest, DefaultModesAreThoseTheDeviceServes) {
    ASSERT_EQ(run({"--device", "1", "--time", "0"}), 0) << err.str();
    const auto lines = outLines();
    ASSERT_EQ(lines.size(), 5u);  // header, empty, 2D, 3D software, file
    EXPECT_EQ(lines[3].rfind("DirectSound 3D software\t16\t44100\t1\t", 0), 0u);
}

TEST_F(CliTest, BatchSavesOncePerPass) {
    ASSERT_EQ(run({"--batch", "--time", "0", "--modes", "2d"}), 0) << err.str();
    const auto lines = outLines();
    // One header for the whole batch, three lines a pass, then the batch's table: a blank
    // line, the title, the sources, the idle set and 2D, a blank line and the plotting command.
    ASSERT_EQ(lines.size(), 23u);
    EXPECT_EQ(lines[0].rfind("mode\t", 0), 0u);
    EXPECT_EQ(lines[2], "DirectSound 2D\t8\t44100\t1\t100.00\t-\t-");
    EXPECT_EQ(lines[14], "DirectSound 2D\t64\t44100\t1\t100.00\t-\t-");
    EXPECT_EQ(lines[15], "Saved Batch_VL3D_Tuesday_04_November_2003_15_22_30.xml");
    EXPECT_EQ(lines[16], "");
    EXPECT_EQ(lines[18], "mode\t8\t16\t24\t32\t64");
    EXPECT_EQ(lines[20], "DirectSound 2D\t100.0000\t100.0000\t100.0000\t100.0000\t100.0000");
}

// A batch never measures 3D software: asked for beside other modes it is said to be left out,
// asked for alone the batch is refused before anything runs.
TEST_F(CliTest, BatchSaysItLeavesOut3DSoftware) {
    EXPECT_EQ(run({"--batch", "--time", "0", "--modes", "3dsw"}), 2);
    EXPECT_EQ(err.str(),
              "loadprobe-cli: --batch does not measure 3dsw (3D software); ask for 2d, 3dhw or "
              "eax\n");
    EXPECT_EQ(readFile("Vestrel3dSoundBench.log").find("BATCH"), std::string::npos);

    ASSERT_EQ(run({"--batch", "--time", "0", "--modes", "2d,3dsw"}), 0) << err.str();
    EXPECT_EQ(err.str().rfind("loadprobe-cli: --batch does not measure 3dsw (3D software); its "
                              "passes measure the other modes asked for\n",
                              0),
              0u);
    EXPECT_EQ(out.str().find("DirectSound 3D software"), std::string::npos);
}

TEST_F(CliTest, FailedRunShowsTheFatalMessage) {
    // The first two buffers are the enumeration's probes, the third the primary buffer.
    sound.fail("CreateSoundBuffer", 4, api::kErrOutOfMemory);
    EXPECT_EQ(run({"--time", "0", "--modes", "2d"}), 1);
    EXPECT_NE(err.str().find("Error during tests - Program terminating.\nSee the log file for "
                             "details.\n"),
              std::string::npos);
    EXPECT_TRUE(outLines().empty());
}

TEST_F(CliTest, ADeviceLostDuringTheLastModeFailsTheRunUnsaved) {
    // Two seconds are four samples a mode, each asking the device; the sixth is in 3D software.
    sound.fail("CheckConnection", 6, api::kErrBufferLost, true);
    EXPECT_EQ(run({"--time", "2", "--modes", "2d,3dsw"}), 1);
    EXPECT_TRUE(outLines().empty());
    EXPECT_NE(err.str().find("The sound device was lost during the tests - Program "
                             "terminating.\nSee the log file for details.\n"),
              std::string::npos);
    EXPECT_EQ(files(), (std::vector<std::string>{"Vestrel3dSoundBench.log"}));
    const std::string log = readFile("Vestrel3dSoundBench.log");
    EXPECT_NE(log.find("Test2\r\n"), std::string::npos);
    EXPECT_NE(log.find("ERROR: Device 0 Card One (one.so): the device was lost during the "
                       "measurement\r\nTerminate AudioThread\r\nDone()\r\n"),
              std::string::npos);
    EXPECT_EQ(sound.count("CheckConnection"), 6);
    EXPECT_EQ(sound.liveObjects(), 0);
    EXPECT_TRUE(beeps.empty());
}

TEST_F(CliTest, ReportWritesTheDevicePieces) {
    ASSERT_EQ(run({"--report", "card.txt"}), 0) << err.str();
    const std::string report = readFile("card.txt");
    EXPECT_EQ(report.rfind("Device: Card One (one.so)\n\r\nFeatures:\r\n"
                           "DirectSound 3D Hardware: unknown (mixed by OpenAL Soft)\r\n",
                           0),
              0u);
    EXPECT_NE(report.find("\n\nOutput:\r\n  Backend one.so \r\n"), std::string::npos);
    EXPECT_NE(report.find("\n\nRates:\r\n  dwMinSecondarySampleRate unknown \r\n"),
              std::string::npos);
    // The virtual stopwatch reads 0 ms, counted as 1 ms: 0.25 MiB in 1 ms.
    EXPECT_NE(report.find("\n\nAudio transfer speed (hardware): 250.000 Mb/sec.\r\n"),
              std::string::npos);
    EXPECT_EQ(beeps, (std::vector<std::string>{"1000/10"}));
}

}  // namespace
}  // namespace loadprobe::testing
