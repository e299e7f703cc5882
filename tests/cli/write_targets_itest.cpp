// Every file the two command-line programs write, run as a user runs them, against every kind of
// name it may be given: a free name or a regular file gets the whole file or nothing; a device
// node, a FIFO and what a symbolic link names are written into and stay what they were; a FIFO
// whose reader stops reading fails the program after a bounded wait; a full disk says so and
// leaves nothing. The scratch device node is checked after every writer.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RendererEntry.h"
#include "engine/Results.h"
#include "support/ProgramRun.h"
#include "support/ResultsXml.h"
#include "support/Sanitizers.h"
#include "support/SmallFileSystem.h"
#include "support/TempDir.h"
#include "support/WriteTargets.h"

namespace loadprobe::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
namespace fs = std::filesystem;

// Far longer than any writer takes or waits: a program that hangs fails the test instead.
constexpr std::chrono::seconds kPatience{60};
constexpr const char* kDevice = "device";  // the scratch stand-in for /dev/null
constexpr const char* kStalledReader = "The reader stopped reading";

struct Writer {
    const char* name;
    std::function<std::vector<std::string>(const std::string& target)> args;
    const char* program;
    const char* starts;    // how what it writes begins
    bool moreThanOnePage;  // writes more than a stalled reader's pipe holds
};

enum class Reader { None, Reading, Stalled };

struct Target {
    const char* name;
    std::function<void()> make;      // what the writer is pointed at, in the current folder
    std::string given;               // the name the writer is given
    Reader reader;                   // for a FIFO
    bool fullDisk;                   // "disk" is a full tmpfs
    const char* reason;              // why the writer fails; null when it succeeds
    const char* givenIs;             // what the given name is afterwards
    const char* landsIn;             // the file the bytes are read back from, if any
    std::vector<std::string> names;  // the folder's afterwards, besides the device
};

// What is under the name, as the rule sees it.
std::string kindOf(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return "nothing";
    if (S_ISLNK(info.st_mode)) return "link";
    if (S_ISFIFO(info.st_mode)) return "FIFO";
    if (S_ISCHR(info.st_mode)) return "device";
    if (S_ISREG(info.st_mode)) return "file";
    return "something else";
}

class WriteTargets : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
#ifndef LOADSCOPE_CLI
        GTEST_SKIP() << "loadscope-cli is not built here";
#endif
        std::ofstream("good.xml", std::ios::binary) << loadscope::testing::smallResultsFile();
        results_ = fs::absolute("good.xml").string();
        renderer_ = softwareRendererIndex(runProgram(LOADPROBE_CLI, {"--list-devices"}).out);
        ASSERT_FALSE(renderer_.empty());
    }

    std::vector<Writer> writers() const {
        const std::string results = results_;
        const std::string renderer = renderer_;
        return {
            {"loadprobe-cli --report",
             [](const std::string& t) {
                 return Args{"--report", t};
             },
             LOADPROBE_CLI, "", false},
            {"loadprobe-cli --record",
             [renderer](const std::string& t) {
                 return Args{"--device", renderer,  "--time", "1",        "--buffers",
                             "2",        "--modes", "2d",     "--record", t};
             },
             LOADPROBE_CLI, "RIFF", true},
#ifdef LOADSCOPE_CLI
            {"loadscope-cli --plot",
             [results](const std::string& t) {
                 return Args{results, "--plot", "2", t};
             },
             LOADSCOPE_CLI, "\x89PNG", true},
            {"loadscope-cli --plot-scaling",
             [results](const std::string& t) {
                 return Args{"--compare", results, "--plot-scaling", t};
             },
             LOADSCOPE_CLI, "\x89PNG", true},
#endif
        };
    }

    // The folder's names, without the device and what a run of the benchmark leaves besides
    // the file under test (its results file and run log).
    static std::vector<std::string> namesIn(const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename();
            if (name == kDevice || name.rfind("VL3D_", 0) == 0 || name.ends_with(".log")) continue;
            names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    using Args = std::vector<std::string>;
    std::string results_;
    std::string renderer_;
};

void write(const std::string& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

TEST_F(WriteTargets, EveryWriterFollowsOneRuleForEveryKindOfName) {
    const auto nothing = [] {};
    const auto fifo = [] { ASSERT_EQ(::mkfifo("out", 0644), 0); };
    const std::vector<Target> targets = {
        {"a free name", nothing, "out", Reader::None, false, nullptr, "file", "out", {"out"}},
        {"a regular file, replaced whole",
         [] { write("out", "older"); },
         "out",
         Reader::None,
         false,
         nullptr,
         "file",
         "out",
         {"out"}},
        {"a link to a regular file",
         [] {
             write("real", "older");
             fs::create_symlink("real", "out");
         },
         "out",
         Reader::None,
         false,
         nullptr,
         "link",
         "real",
         {"out", "real"}},
        {"a link to a name not yet taken",
         [] { fs::create_symlink("later", "out"); },
         "out",
         Reader::None,
         false,
         nullptr,
         "link",
         "later",
         {"later", "out"}},
        {"the device", nothing, kDevice, Reader::None, false, nullptr, "device", nullptr, {}},
        {"a link to the device",
         [] { fs::create_symlink(kDevice, "out"); },
         "out",
         Reader::None,
         false,
         nullptr,
         "link",
         nullptr,
         {"out"}},
        {"a FIFO with a reader",
         fifo,
         "out",
         Reader::Reading,
         false,
         nullptr,
         "FIFO",
         nullptr,
         {"out"}},
        {"a FIFO without a reader",
         fifo,
         "out",
         Reader::None,
         false,
         "No such device or address",
         "FIFO",
         nullptr,
         {"out"}},
        {"a FIFO whose reader stopped reading",
         fifo,
         "out",
         Reader::Stalled,
         false,
         kStalledReader,
         "FIFO",
         nullptr,
         {"out"}},
        {"a full disk",
         nothing,
         "disk/out",
         Reader::None,
         true,
         "No space left on device",
         "nothing",
         nullptr,
         {"disk"}},
    };
    int folders = 0;
    for (const Writer& w : writers()) {
        for (const Target& t : targets) {
            if (t.reader == Reader::Stalled && !w.moreThanOnePage) continue;
            // Not under ThreadSanitizer: see kThreadSanitizedBuild.
            if (kThreadSanitizedBuild && std::string_view(w.name).ends_with("--plot-scaling")) {
                continue;
            }
            SCOPED_TRACE(std::string(w.name) + " into " + t.name);
            const fs::path home = fs::current_path();
            const fs::path folder = home / ("case" + std::to_string(++folders));
            fs::create_directory(folder);
            fs::current_path(folder);
            const std::string made = makeNullDevice(kDevice);
            if (!made.empty()) GTEST_SKIP() << made;
            t.make();
            std::optional<SmallFileSystem> disk;
            if (t.fullDisk) {
                disk.emplace("disk", SmallFileSystem::Kind::Full);
                if (!disk->mounted()) GTEST_SKIP() << disk->reason();
            }
            std::optional<FifoReader> reader;
            if (t.reader != Reader::None) {
                reader.emplace("out", t.reader == Reader::Stalled ? FifoReader::Kind::Stalled
                                                                  : FifoReader::Kind::Reading);
                ASSERT_TRUE(reader->open());
            }

            const ProgramRun run = runProgram(w.program, w.args(t.given), {}, {{}, kPatience});

            ASSERT_FALSE(run.killed) << "still waiting after " << kPatience.count() << " s";
            if (t.reason == nullptr) {
                EXPECT_EQ(run.status, 0) << run.err;
            } else {
                EXPECT_NE(run.status, 0);
                EXPECT_THAT(run.err, HasSubstr(t.reason));
            }
            const std::string bytes = t.landsIn                     ? fileBytes(t.landsIn)
                                      : t.reader == Reader::Reading ? reader->bytes()
                                                                    : std::string();
            if (t.landsIn || t.reader == Reader::Reading) {
                EXPECT_THAT(bytes, StartsWith(w.starts));
                EXPECT_GT(bytes.size(), 500u);
            }
            EXPECT_EQ(kindOf(t.given), t.givenIs);
            EXPECT_TRUE(isCharacterDevice(kDevice)) << "the device was replaced";
            EXPECT_EQ(namesIn(folder), t.names);
            if (disk) {
                EXPECT_TRUE(disk->files().empty()) << disk->files().front();
            }
            reader.reset();
            disk.reset();
            fs::current_path(home);
        }
    }
}

// The results file's name follows the clock: every name of the next five minutes is a link to
// the device. The run saves through the link into the device, and both stay what they were.
TEST_F(WriteTargets, TheResultsFileIsWrittenThroughALinkIntoADevice) {
    const std::string made = makeNullDevice(kDevice);
    if (!made.empty()) GTEST_SKIP() << made;
    std::vector<std::string> links;
    const std::time_t now = std::time(nullptr);
    for (int s = 0; s < 300; ++s) {
        const std::time_t then = now + s;
        std::tm local{};
        localtime_r(&then, &local);
        const platform::LocalTime time{
            static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint16_t>(local.tm_mon + 1),
            static_cast<uint16_t>(local.tm_wday),        static_cast<uint16_t>(local.tm_mday),
            static_cast<uint16_t>(local.tm_hour),        static_cast<uint16_t>(local.tm_min),
            static_cast<uint16_t>(local.tm_sec),         0};
        links.push_back(engine::resultsFileName(time, false));
        fs::create_symlink(kDevice, links.back());
    }
    const ProgramRun run = runProgram(
        LOADPROBE_CLI, {"--device", renderer_, "--time", "1", "--buffers", "2", "--modes", "2d"},
        {}, {{}, kPatience});
    ASSERT_FALSE(run.killed);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("Saved VL3D_"));
    EXPECT_TRUE(isCharacterDevice(kDevice)) << "the device was replaced";
    for (const std::string& link : links) EXPECT_TRUE(fs::is_symlink(link)) << link;
    EXPECT_EQ(namesIn(".").size(), 1u) << "only good.xml besides the links and the log";
}

}  // namespace
}  // namespace loadprobe::testing
