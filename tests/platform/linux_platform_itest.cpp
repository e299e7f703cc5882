#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/FileWrites.h"
#include "platform/Folders.h"
#include "platform/LinuxPlatform.h"
#include "platform/PendingFile.h"
#include "support/SmallFileSystem.h"
#include "support/TempDir.h"
#include "support/VirtualPlatform.h"
#include "support/WriteTargets.h"

namespace loadprobe::platform {
namespace {

using testing::readFile;

class LinuxPlatformTest : public testing::TempDirTest {
protected:
    LinuxPlatform platform;
};

TEST_F(LinuxPlatformTest, ClocksAdvanceAcrossASleep) {
    ASSERT_EQ(platform.perfFrequency(), 1'000'000'000u);
    const uint32_t tick0 = platform.tickCount();
    const uint64_t counter0 = platform.perfCounter();
    platform.sleep(50);
    const uint32_t tick1 = platform.tickCount();
    const uint64_t counter1 = platform.perfCounter();

    // Unsigned difference: correct even if the tick count wraps in between.
    EXPECT_GE(static_cast<uint32_t>(tick1 - tick0), 45u);
    EXPECT_GE((counter1 - counter0) / 1'000'000, 45u);
}

TEST_F(LinuxPlatformTest, AppendToFileCreatesThenAppendsPiecesInOrder) {
    const std::vector<std::string_view> first = {"Set ", "Priority", "\r\n"};
    const std::vector<std::string_view> second = {"", "Restore priority\r\n"};
    ASSERT_EQ(platform.appendToFile("run.log", first), kNoError);
    EXPECT_EQ(readFile("run.log"), "Set Priority\r\n");
    ASSERT_EQ(platform.appendToFile("run.log", second), kNoError);
    EXPECT_EQ(readFile("run.log"), "Set Priority\r\nRestore priority\r\n");
}

TEST_F(LinuxPlatformTest, WriteFileReplacesTheWholeFile) {
    ASSERT_EQ(platform.writeFile("report.txt", "a longer first text"), kNoError);
    ASSERT_EQ(platform.writeFile("report.txt", "short"), kNoError);
    EXPECT_EQ(readFile("report.txt"), "short");
}

TEST_F(LinuxPlatformTest, FileErrorsComeBackAsErrorNumbers) {
    EXPECT_EQ(platform.removeFile("missing.log"), ENOENT);
    EXPECT_EQ(platform.appendToFile("no-such-dir/run.log", std::vector<std::string_view>{"x"}),
              ENOENT);
    EXPECT_EQ(platform.writeFile("no-such-dir/report.txt", "x"), ENOENT);
    EXPECT_EQ(platform.errorText(ENOENT), std::strerror(ENOENT));

    ASSERT_EQ(platform.writeFile("present.log", "x"), kNoError);
    EXPECT_EQ(platform.removeFile("present.log"), kNoError);
    EXPECT_FALSE(testing::fileExists("present.log"));
}

TEST_F(LinuxPlatformTest, PrioritiesAnswerWhatWasRequestedAndEndNormal) {
    platform.setProcessPriority(PriorityClass::High);
    platform.setThreadPriority(ThreadPriority::Highest);
    EXPECT_EQ(platform.processPriority(), PriorityClass::High);
    EXPECT_EQ(platform.threadPriority(), ThreadPriority::Highest);

    platform.setProcessPriority(PriorityClass::Normal);
    platform.setThreadPriority(ThreadPriority::Normal);
    EXPECT_EQ(platform.processPriority(), PriorityClass::Normal);
    EXPECT_EQ(platform.threadPriority(), ThreadPriority::Normal);
    EXPECT_EQ(sched_getscheduler(0), SCHED_OTHER);
}

// The class is each thread's own. A thread that asks for Highest while another holds the
// real-time class (as the motion thread may while the clock is measured) ends raised in normal
// scheduling, even though it was started real-time by inheritance; where real-time is refused,
// nothing is real-time at all.
TEST_F(LinuxPlatformTest, AnotherThreadsClassDoesNotReachAThreadSettingItsOwnPriority) {
    platform.setProcessPriority(PriorityClass::RealTime);
    platform.setThreadPriority(ThreadPriority::TimeCritical);
    int policy = -1;
    PriorityClass classSeen = PriorityClass::High;
    std::thread worker([&] {
        platform.setThreadPriority(ThreadPriority::Highest);
        policy = sched_getscheduler(0);
        classSeen = platform.processPriority();
    });
    worker.join();
    platform.setProcessPriority(PriorityClass::Normal);
    platform.setThreadPriority(ThreadPriority::Normal);

    EXPECT_EQ(policy, SCHED_OTHER);
    EXPECT_EQ(classSeen, PriorityClass::Normal);
}

// Gives up the right to real-time scheduling, asks for it, and exits with 0 when the request
// was remembered and the thread stayed in normal scheduling.
[[noreturn]] void askForRealTimeWithoutTheRight() {
    const rlimit noRealTime{0, 0};
    setrlimit(RLIMIT_RTPRIO, &noRealTime);
    if (geteuid() == 0 && setuid(65534) != 0) std::_Exit(3);
    LinuxPlatform platform;
    platform.setProcessPriority(PriorityClass::RealTime);
    platform.setThreadPriority(ThreadPriority::TimeCritical);
    const bool remembered = platform.processPriority() == PriorityClass::RealTime &&
                            platform.threadPriority() == ThreadPriority::TimeCritical;
    const bool unchanged = sched_getscheduler(0) == SCHED_OTHER;
    std::_Exit(remembered && unchanged ? 0 : 1);
}

// In a child process, so the refusal happens whatever user runs the tests.
TEST(LinuxPlatformDeathTest, RefusedRealTimeChangeIsNotAnError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(askForRealTimeWithoutTheRight(), ::testing::ExitedWithCode(0), "");
}

TEST_F(LinuxPlatformTest, AffinityRoundTrip) {
    const std::vector<int> allowed = platform.threadAffinity();
    ASSERT_FALSE(allowed.empty());
    EXPECT_EQ(platform.processorCount(), allowed.size());

    const std::vector<int> first = {allowed.front()};
    ASSERT_TRUE(platform.setThreadAffinity(first));
    EXPECT_EQ(platform.threadAffinity(), first);
    EXPECT_EQ(platform.processorCount(), 1u);

    EXPECT_FALSE(platform.setThreadAffinity(std::vector<int>{}));
    EXPECT_FALSE(platform.setThreadAffinity(std::vector<int>{-1}));
    EXPECT_EQ(platform.threadAffinity(), first);

    ASSERT_TRUE(platform.setThreadAffinity(allowed));
    EXPECT_EQ(platform.threadAffinity(), allowed);
}

#if defined(__x86_64__) || defined(__i386__)
TEST_F(LinuxPlatformTest, CpuidLeafZeroNamesTheVendor) {
    ASSERT_TRUE(platform.hasCpuid());
    const CpuidRegs regs = platform.cpuid(0);
    EXPECT_GE(regs.eax, 1u);
    // The vendor is EBX, EDX, ECX in that order, four characters each.
    std::string vendor;
    for (const uint32_t reg : {regs.ebx, regs.edx, regs.ecx}) {
        vendor.append(reinterpret_cast<const char*>(&reg), 4);
    }
    EXPECT_TRUE(std::all_of(vendor.begin(), vendor.end(), [](unsigned char c) {
        return std::isprint(c) != 0;
    })) << vendor;

    ASSERT_TRUE(platform.hasStampCounter());
    const uint64_t stamp0 = platform.serialisedStamp();
    EXPECT_GT(platform.serialisedStamp(), stamp0);
}
#else
TEST_F(LinuxPlatformTest, NoIdentificationOffX86) {
    EXPECT_FALSE(platform.hasCpuid());
    EXPECT_THROW(platform.cpuid(0), CpuFault);
    EXPECT_FALSE(platform.hasStampCounter());
    EXPECT_EQ(platform.serialisedStamp(), 0u);
}
#endif

// In UTC the local calendar must match the system clock's own date.
TEST_F(LinuxPlatformTest, LocalTimeFollowsTheTimeZone) {
    const char* previous = std::getenv("TZ");
    const std::optional<std::string> savedZone =
        previous ? std::optional<std::string>(previous) : std::nullopt;
    setenv("TZ", "UTC", 1);
    tzset();
    for (int attempt = 0; attempt < 2; ++attempt) {  // once more if midnight passed between
        const auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
        const LocalTime time = platform.localTime();
        const std::chrono::year_month_day date{today};
        if (std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()) != today) {
            continue;
        }
        EXPECT_EQ(time.year, static_cast<int>(date.year()));
        EXPECT_EQ(time.month, static_cast<unsigned>(date.month()));
        EXPECT_EQ(time.day, static_cast<unsigned>(date.day()));
        EXPECT_EQ(time.dayOfWeek, std::chrono::weekday(today).c_encoding());
        EXPECT_LE(time.hour, 23);
        EXPECT_LE(time.milliseconds, 999);
        break;
    }
    if (savedZone) {
        setenv("TZ", savedZone->c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

// ---- Whole-file writes and held files on real file systems

class LinuxPlatformFileTest : public testing::TempDirTest {
protected:
    LinuxPlatform platform;
};

TEST_F(LinuxPlatformFileTest, AFailedWriteLeavesTheNameAsItWasAndNoTemporary) {
    using testing::SmallFileSystem;
    struct Case {
        const char* name;
        SmallFileSystem::Kind kind;
        SmallFileSystem::Files before;
        std::string target;
        int error;
    };
    const std::string older = "the earlier report\n";
    const std::string bigger(8192, 'r');  // more than the 4 KiB page a full disk may still give
    const Case cases[] = {
        {"full disk, no file yet", SmallFileSystem::Kind::Full, {}, "report.txt", ENOSPC},
        {"full disk over an earlier file",
         SmallFileSystem::Kind::Full,
         {{"report.txt", older}},
         "report.txt",
         ENOSPC},
        {"read-only",
         SmallFileSystem::Kind::ReadOnly,
         {{"report.txt", older}},
         "report.txt",
         EROFS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmallFileSystem disk("disk", c.kind, c.before);
        if (!disk.mounted()) GTEST_SKIP() << disk.reason();
        const std::string path = (disk.path() / c.target).string();
        EXPECT_EQ(platform.writeFile(path, bigger), c.error);
        // Only what was there before, byte for byte: no partial file, no temporary beside it.
        std::vector<std::string> expected;
        for (const auto& [name, bytes] : c.before) expected.push_back(name);
        EXPECT_EQ(disk.files(), expected);
        for (const auto& [name, bytes] : c.before) {
            EXPECT_EQ(readFile((disk.path() / name).string()), bytes);
        }
    }
}

TEST_F(LinuxPlatformFileTest, AFolderUnderTheNameIsRefusedAndKept) {
    std::filesystem::create_directory("VL3D_x.xml");
    EXPECT_EQ(platform.writeFile("VL3D_x.xml", "<xml/>"), EISDIR);
    EXPECT_EQ(files(), std::vector<std::string>{"VL3D_x.xml"});
    EXPECT_TRUE(std::filesystem::is_directory("VL3D_x.xml"));
}

TEST_F(LinuxPlatformFileTest, LinksDevicesAndFifosAreWrittenThroughNotReplaced) {
    ASSERT_EQ(platform.writeFile("real.txt", "old"), kNoError);
    std::filesystem::create_symlink("real.txt", "link.txt");
    ASSERT_EQ(platform.writeFile("link.txt", "new"), kNoError);
    EXPECT_TRUE(std::filesystem::is_symlink("link.txt"));
    EXPECT_EQ(readFile("real.txt"), "new");

    // A link to a name not yet taken writes that name; the link stays.
    std::filesystem::create_symlink("later.txt", "ahead.txt");
    ASSERT_EQ(platform.writeFile("ahead.txt", "first"), kNoError);
    EXPECT_TRUE(std::filesystem::is_symlink("ahead.txt"));
    EXPECT_EQ(readFile("later.txt"), "first");

    // A device stays the device: nothing is renamed over a null device, directly or through a
    // link, and a full one says so.
    const std::string nullMade = testing::makeNullDevice("null");
    if (!nullMade.empty()) GTEST_SKIP() << nullMade;
    ASSERT_EQ(::mknod("full", S_IFCHR | 0666, makedev(1, 7)), 0);
    std::filesystem::create_symlink("null", "to-null");
    EXPECT_EQ(platform.writeFile("null", "report"), kNoError);
    EXPECT_EQ(platform.writeFile("to-null", "report"), kNoError);
    EXPECT_TRUE(testing::isCharacterDevice("null"));
    EXPECT_TRUE(std::filesystem::is_symlink("to-null"));
    EXPECT_EQ(platform.writeFile("full", "report"), ENOSPC);
    EXPECT_TRUE(testing::isCharacterDevice("full"));
    // Removing a name before it is written again (a results file of the same second) leaves
    // them as they are too, and removes what a link names rather than the link.
    EXPECT_EQ(platform.removeFile("null"), kNoError);
    EXPECT_EQ(platform.removeFile("to-null"), kNoError);
    EXPECT_TRUE(testing::isCharacterDevice("null"));
    EXPECT_TRUE(std::filesystem::is_symlink("to-null"));
    std::filesystem::create_symlink("gone.txt", "to-gone.txt");
    ASSERT_EQ(platform.writeFile("gone.txt", "earlier"), kNoError);
    EXPECT_EQ(platform.removeFile("to-gone.txt"), kNoError);
    EXPECT_FALSE(std::filesystem::exists("gone.txt"));
    EXPECT_TRUE(std::filesystem::is_symlink("to-gone.txt"));

    // A FIFO nobody reads is refused at once instead of waited on.
    ASSERT_EQ(::mkfifo("pipe.txt", 0644), 0);
    EXPECT_EQ(platform.writeFile("pipe.txt", "report"), ENXIO);
    // So is a line appended to it: a run log under a FIFO's name never holds the run up.
    const std::array<std::string_view, 1> line = {"Test0 - Empty\r\n"};
    EXPECT_EQ(platform.appendToFile("pipe.txt", line), ENXIO);
    EXPECT_EQ(platform.removeFile("pipe.txt"), kNoError);
    EXPECT_TRUE(std::filesystem::is_fifo("pipe.txt"));
    EXPECT_EQ(files(),
              (std::vector<std::string>{"ahead.txt", "full", "later.txt", "link.txt", "null",
                                        "pipe.txt", "real.txt", "to-gone.txt", "to-null"}));
}

// A FIFO's reader that takes everything gets it all; one that has stopped reading fails the write
// after the bounded wait, with a reason that says so. The FIFO stays, nothing is left beside it.
TEST_F(LinuxPlatformFileTest, AFifoIsWaitedOnOnlyWhileItsReaderReads) {
    const std::string big(256 * 1024, 'x');  // far more than a pipe holds
    ASSERT_EQ(::mkfifo("pipe.txt", 0644), 0);
    {
        testing::FifoReader reader("pipe.txt", testing::FifoReader::Kind::Reading);
        ASSERT_TRUE(reader.open());
        EXPECT_EQ(platform.writeFile("pipe.txt", big), kNoError);
        EXPECT_TRUE(reader.bytes() == big);
    }
    testing::FifoReader stalled("pipe.txt", testing::FifoReader::Kind::Stalled);
    ASSERT_TRUE(stalled.open());
    const int error = platform.writeFile("pipe.txt", big);
    EXPECT_EQ(error, ETIMEDOUT);
    EXPECT_EQ(platform.errorText(error),
              "The reader stopped reading: nothing was taken for 5 seconds");
    EXPECT_TRUE(std::filesystem::is_fifo("pipe.txt"));
    EXPECT_EQ(files(), std::vector<std::string>{"pipe.txt"});
}

// The file being written has no name at all until it is complete, so a process killed meanwhile
// leaves nothing; only its commit gives it the name, replacing what was there in one step.
TEST_F(LinuxPlatformFileTest, AFileHasNoNameUntilItIsComplete) {
    const int probe = ::open(".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (probe < 0) GTEST_SKIP() << "no unnamed files here: " << std::strerror(errno);
    ::close(probe);
    ASSERT_EQ(platform.writeFile("take.wav", "older"), kNoError);
    for (const char* name : {"take.wav", "new.wav"}) {
        SCOPED_TRACE(name);
        PendingFile file(name);
        ASSERT_TRUE(file.isOpen()) << std::strerror(file.openError());
        ASSERT_EQ(file.append("RIFF....WAVE"), 0);
        ASSERT_EQ(file.writeAt(4, "size"), 0);  // a header patched in place still works
        EXPECT_EQ(files(), std::vector<std::string>{"take.wav"});
        ASSERT_EQ(file.commit(), 0);
        EXPECT_EQ(readFile(name), "RIFFsizeWAVE");
    }
    EXPECT_EQ(files(), (std::vector<std::string>{"new.wav", "take.wav"}));
}

TEST(WriteErrorText, NamesTheCauseAsTheSystemDoesOrWhatTheReaderDid) {
    EXPECT_EQ(writeErrorText(ENOSPC), "No space left on device");
    EXPECT_EQ(writeErrorText(ETIMEDOUT),
              "The reader stopped reading: nothing was taken for 5 seconds");
    EXPECT_EQ(writeErrorText(ECANCELED), "Stopped while waiting for the reader");
}

// The command name the system gives this test program, as a holder is named by.
std::string ownCommandName() {
    std::string name = readFile("/proc/self/comm");
    if (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
}

TEST_F(LinuxPlatformFileTest, AHeldFolderStaysHeldWhateverBecomesOfItsFiles) {
    std::filesystem::create_directory("run");
    ASSERT_EQ(platform.holdFolder("run"), kNoError);
    EXPECT_EQ(platform.holdFolder("run"), kNoError);  // already held here
    EXPECT_TRUE(std::filesystem::is_empty("run"));    // holding creates nothing

    const std::optional<FolderHolder> holder = platform.folderHolder("run");
    ASSERT_TRUE(holder.has_value());
    EXPECT_EQ(holder->pid, ::getpid());
    EXPECT_EQ(holder->program, ownCommandName());
    EXPECT_FALSE(platform.folderHolder(".").has_value());

    // Another holder has its own open folder, as another process would; the log renamed,
    // removed or replaced by another file never lets it in.
    LinuxPlatform other;
    EXPECT_EQ(other.holdFolder("run"), EWOULDBLOCK);
    ASSERT_EQ(platform.writeFile("run/run.log", "lines\r\n"), kNoError);
    std::filesystem::rename("run/run.log", "run/old.log");
    EXPECT_EQ(other.holdFolder("run"), EWOULDBLOCK);
    EXPECT_EQ(platform.removeFile("run/old.log"), kNoError);
    EXPECT_EQ(other.holdFolder("./run/"), EWOULDBLOCK);
}

TEST_F(LinuxPlatformFileTest, AFolderOnAReadOnlyMountIsHeldToo) {
    testing::SmallFileSystem disk("disk", testing::SmallFileSystem::Kind::ReadOnly);
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    EXPECT_EQ(platform.holdFolder(disk.path()), kNoError);
    LinuxPlatform other;
    EXPECT_EQ(other.holdFolder(disk.path()), EWOULDBLOCK);
}

TEST_F(LinuxPlatformFileTest, TheHoldEndsWithThePlatform) {
    {
        LinuxPlatform first;
        ASSERT_EQ(first.holdFolder("."), kNoError);
    }
    EXPECT_FALSE(platform.folderHolder(".").has_value());
    EXPECT_EQ(platform.holdFolder("."), kNoError);
    EXPECT_EQ(platform.holdFolder("no-such-dir"), ENOENT);
    ASSERT_EQ(platform.writeFile("file.txt", "x"), kNoError);
    EXPECT_EQ(platform.holdFolder("file.txt"), ENOTDIR);
}

// A holder that is killed lets go at once, and is never named afterwards.
TEST_F(LinuxPlatformFileTest, AKilledHolderIsNotNamed) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        LinuxPlatform holder;
        const char held = holder.holdFolder(".") == kNoError ? 'y' : 'n';
        (void)!::write(ready[1], &held, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(held, 'y');

    EXPECT_EQ(platform.holdFolder("."), EWOULDBLOCK);
    const std::optional<FolderHolder> holder = platform.folderHolder(".");
    ASSERT_TRUE(holder.has_value());
    EXPECT_EQ(holder->pid, child);

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_FALSE(platform.folderHolder(".").has_value());
    EXPECT_EQ(platform.holdFolder("."), kNoError);
}

// The run log's name is cleared at start: a link there goes and what it names is kept, and a
// device or FIFO under the name is left as it is, as every write leaves it.
TEST_F(LinuxPlatformFileTest, RemovingANameRemovesALinkOnlyAndLeavesSpecialFiles) {
    ASSERT_EQ(platform.writeFile("target.txt", "kept"), kNoError);
    std::filesystem::create_symlink("target.txt", "run.log");
    EXPECT_EQ(platform.removeName("run.log"), kNoError);
    EXPECT_FALSE(std::filesystem::is_symlink("run.log"));
    EXPECT_EQ(readFile("target.txt"), "kept");

    ASSERT_EQ(::mkfifo("pipe.log", 0644), 0);
    EXPECT_EQ(platform.removeName("pipe.log"), kNoError);
    EXPECT_TRUE(std::filesystem::is_fifo("pipe.log"));
    EXPECT_EQ(platform.removeName("target.txt"), kNoError);
    EXPECT_EQ(platform.removeName("target.txt"), ENOENT);
    EXPECT_EQ(files(), std::vector<std::string>{"pipe.log"});
}

// Names compared as the files they reach, however they are spelt.
TEST_F(LinuxPlatformFileTest, SameFileComparesWhatNamesReachNotTheirSpelling) {
    ASSERT_EQ(platform.writeFile("log", "x"), kNoError);
    ASSERT_EQ(platform.writeFile("other", "x"), kNoError);
    std::filesystem::create_directory("sub");
    std::filesystem::create_symlink("log", "link");
    std::filesystem::create_hard_link("log", "hard");
    std::filesystem::create_directory_symlink(".", "alias");
    std::filesystem::create_symlink("gone", "dangling");
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"log", "./log", true},
        {"sub/../log", "log", true},
        {"link", "log", true},
        {"hard", "log", true},
        {"alias/log", "log", true},
        {"missing", "./missing", true},
        {"alias/missing", "missing", true},
        {"dangling", "gone", true},
        {"other", "log", false},
        {"missing", "log", false},
        {"sub/log", "log", false},
        {"dangling", "log", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " and " + c.b);
        EXPECT_EQ(sameFile(c.a, c.b), c.same);
        EXPECT_EQ(sameFile(c.b, c.a), c.same);
    }
}

TEST_F(LinuxPlatformFileTest, AnOpenFileIsReachedThroughEveryNameItHas) {
    ASSERT_EQ(platform.writeFile("out.txt", ""), kNoError);
    const int fd = ::open("out.txt", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::string number = std::to_string(fd);
    EXPECT_TRUE(namesOpenFile("out.txt", fd));
    EXPECT_TRUE(namesOpenFile("/dev/fd/" + number, fd));
    EXPECT_TRUE(namesOpenFile("/proc/self/fd/" + number, fd));
    EXPECT_FALSE(namesOpenFile("other.txt", fd));
    ASSERT_EQ(platform.writeFile("other.txt", ""), kNoError);
    EXPECT_FALSE(namesOpenFile("other.txt", fd));
    ::close(fd);
    EXPECT_FALSE(namesOpenFile("out.txt", fd));  // closed: nothing is open there
}

TEST_F(LinuxPlatformFileTest, CanCreateFileSaysWhyANameCannotBeCreated) {
    testing::SmallFileSystem disk("disk", testing::SmallFileSystem::Kind::ReadOnly);
    struct Case {
        std::string name;
        int error;
    };
    const Case cases[] = {
        {"take.wav", kNoError},
        {std::string(255, 'a'), kNoError},
        {std::string(256, 'a'), ENAMETOOLONG},
        {"no-such-dir/take.wav", ENOENT},
        {"take.wav/inner.wav", ENOTDIR},
    };
    ASSERT_EQ(platform.writeFile("take.wav", "previous"), kNoError);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(canCreateFile(c.name), c.error);
    }
    if (disk.mounted()) {
        EXPECT_EQ(canCreateFile((disk.path() / "take.wav").string()), EROFS);
    }
    // Asking created nothing and changed nothing.
    EXPECT_EQ(readFile("take.wav"), "previous");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        names.push_back(entry.path().filename());
    }
    std::ranges::sort(names);
    EXPECT_EQ(names, (std::vector<std::string>{"disk", "take.wav"}));
}

}  // namespace
}  // namespace loadprobe::platform
