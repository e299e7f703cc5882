// Where the window keeps its run log and results: the folder it was started in when a file can
// really be created there, else ~/loadprobe, and what its status line and standard error say
// about it. The folders are real ones: read-only mounts, a removed folder, a user without
// permission.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "ShellFixture.h"
#include "app/RunFolder.h"
#include "platform/Folders.h"
#include "shell/Layout.h"
#include "shell/RunFolderNote.h"
#include "support/SmallFileSystem.h"
#include "support/TempDir.h"

namespace loadprobe::testing {
namespace {

namespace fs = std::filesystem;
using Kind = app::RunFolderChoice::Kind;

// umask can only be read by setting it, so the mask is set to 0 and the old value is put back at
// once. The process mask is changed for that short moment only.
mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// The probe as another, unprivileged user runs it (root may write into any folder): the
// errno it answers, or nullopt when this process cannot become that user.
std::optional<int> probeAsNobody(const fs::path& folder) {
    constexpr uid_t kNobody = 65534;
    // The probe runs in a forked child, so the change of user never reaches the test process.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group is dropped before the user, because after setuid the child no longer has the
        // right to call setgid. Exit code 255 marks a child that could not switch users, and _exit
        // skips the atexit handlers the child inherited.
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(255);
        ::_exit(platform::canCreateFilesIn(folder.string()));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that was killed, or that reported 255, gives nullopt; any other exit status is the
    // probe's errno. An exit status holds only 8 bits, which is enough for these errno values.
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 255) return std::nullopt;
    return WEXITSTATUS(status);
}

class RunFolderTest : public TempDirTest {
protected:
    // The process's current folder is read again on every call, so the value follows any change of
    // folder.
    fs::path here() const { return fs::current_path(); }
};

TEST_F(RunFolderTest, TheProbeAnswersWhatACreatedFileWouldMeetAndLeavesNothing) {
    // A writable folder answers kNoError.
    EXPECT_EQ(platform::canCreateFilesIn(here()), platform::kNoError);
    // gtest builds the text after << only when the check fails, so front() is only called while
    // files() is non-empty.
    EXPECT_TRUE(files().empty()) << "the probe left " << files().front();

    std::ofstream("plain") << "x";
    // A plain file answers ENOTDIR and a path that does not exist answers ENOENT.
    EXPECT_EQ(platform::canCreateFilesIn("plain"), ENOTDIR);
    EXPECT_EQ(platform::canCreateFilesIn("missing"), ENOENT);

    SmallFileSystem disk("disk", SmallFileSystem::Kind::ReadOnly);
    // The mount can fail where it is not allowed; the test is then skipped and reason() says why.
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    EXPECT_EQ(platform::canCreateFilesIn(disk.path()), EROFS);
}

TEST_F(RunFolderTest, AFolderWithoutWritePermissionIsRefusedToAnOrdinaryUser) {
    fs::create_directories("closed");
    fs::create_directories("open");
    // The modes are set explicitly, so the umask plays no part. The closed folder has no write bit
    // for anyone, while the open folder is writable by all.
    fs::permissions("closed", fs::perms(0555));
    fs::permissions("open", fs::perms(0777));
    const std::optional<int> closed = probeAsNobody(here() / "closed");
    if (!closed) GTEST_SKIP() << "cannot run the probe as another user here";
    // Run as the other user, the closed folder is refused with EACCES.
    EXPECT_EQ(*closed, EACCES);
    EXPECT_EQ(probeAsNobody(here() / "open"), platform::kNoError);
    // The open folder, which is accepted, must still be empty afterwards, so the probe leaves no
    // file behind.
    EXPECT_TRUE(fs::is_empty("open"));
}

TEST_F(RunFolderTest, AWritableStartedFolderIsUsedAndTheHomeFolderLeftAlone) {
    fs::create_directories("home");
    // The started folder is writable, so it is chosen and the home folder is never touched.
    const app::RunFolderChoice choice = app::chooseRunFolder(here(), here() / "home");
    EXPECT_EQ(choice.kind, Kind::Started);
    EXPECT_EQ(choice.folder, here().string());
    EXPECT_EQ(choice.startedError, platform::kNoError);
    EXPECT_FALSE(fs::exists("home/loadprobe"));
    // Nothing was created apart from the home folder the test made itself; in particular there is
    // no loadprobe folder inside it.
    EXPECT_EQ(files(), std::vector<std::string>{"home"});
}

// The started folder is a read-only mount; the home folder is set up as each case says.
struct FallbackCase {
    // The case name also becomes the suffix of the test's name, through the naming lambda.
    const char* name;
    enum class Home { Plain, WithRunFolder, RunFolderIsAFile, ReadOnly, RunFolderReadOnly, Unset };
    Home home;
    Kind kind;
    // The errno expected for the home run folder; kNoError when that folder can be used.
    int homeFolderError;
};

class ReadOnlyStartTest : public RunFolderTest,
                          public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(ReadOnlyStartTest, FallsBackToTheHomeRunFolderWhenThatCanBeWritten) {
    const FallbackCase c = GetParam();
    using Home = FallbackCase::Home;
    // The started folder is a read-only mount in every case, so startedError is always EROFS.
    SmallFileSystem started("started", SmallFileSystem::Kind::ReadOnly);
    if (!started.mounted()) GTEST_SKIP() << started.reason();
    const fs::path home = here() / "home";
    const fs::path runFolder = home / "loadprobe";
    fs::create_directories(home);
    // Only the two read-only cases mount a second file system: at the home folder itself, or at
    // its loadprobe folder.
    std::optional<SmallFileSystem> readOnly;
    if (c.home == Home::WithRunFolder) {
        fs::create_directories(runFolder);
        std::ofstream(runFolder / "earlier.xml") << "kept";
    }
    // A file takes the run folder's name, which is what produces ENOTDIR.
    if (c.home == Home::RunFolderIsAFile) std::ofstream(runFolder) << "not a folder";
    if (c.home == Home::ReadOnly) readOnly.emplace(home, SmallFileSystem::Kind::ReadOnly);
    if (c.home == Home::RunFolderReadOnly) {
        readOnly.emplace(runFolder, SmallFileSystem::Kind::ReadOnly);
    }
    // The test is skipped only when a second mount was tried and failed.
    if (readOnly && !readOnly->mounted()) GTEST_SKIP() << readOnly->reason();

    // The mask is read before the chooser runs, so the created folder can be expected to have 0755
    // & ~mask. For example, a umask of 022 gives 0755 and a umask of 077 gives 0700.
    const mode_t mask = currentUmask();
    // An unset home is passed as empty text. It is expected to give ENOENT, an empty homeFolder
    // and no run folder.
    const std::string homeText = c.home == Home::Unset ? "" : home.string();
    const app::RunFolderChoice choice = app::chooseRunFolder(started.path(), homeText);

    EXPECT_EQ(choice.startedError, EROFS);
    EXPECT_EQ(choice.kind, c.kind);
    EXPECT_EQ(choice.homeFolderError, c.homeFolderError);
    EXPECT_EQ(choice.homeFolder, c.home == Home::Unset ? "" : runFolder.string());
    // folder is filled only when the choice is Home; every None case leaves it empty.
    EXPECT_EQ(choice.folder, c.kind == Kind::Home ? runFolder.string() : "");
    if (c.home == Home::Plain) {
        ASSERT_TRUE(fs::is_directory(runFolder));
        EXPECT_EQ(fs::status(runFolder).permissions(), fs::perms(0755 & ~mask));
    }
    if (c.home == Home::WithRunFolder) {
        // A run folder that already exists is reused, and its earlier contents stay as they were.
        EXPECT_EQ(readFile(runFolder / "earlier.xml"), "kept");
    }
    if (c.home == Home::Unset) {
        EXPECT_FALSE(fs::exists(runFolder));
    }
    // Nothing was written into the read-only started folder.
    EXPECT_TRUE(started.files().empty());
}

INSTANTIATE_TEST_SUITE_P(
    HomeFolders, ReadOnlyStartTest,
    ::testing::Values(
        FallbackCase{"created", FallbackCase::Home::Plain, Kind::Home, platform::kNoError},
        FallbackCase{"reused", FallbackCase::Home::WithRunFolder, Kind::Home, platform::kNoError},
        FallbackCase{"file", FallbackCase::Home::RunFolderIsAFile, Kind::None, ENOTDIR},
        FallbackCase{"homeReadOnly", FallbackCase::Home::ReadOnly, Kind::None, EROFS},
        FallbackCase{"runFolderReadOnly", FallbackCase::Home::RunFolderReadOnly, Kind::None, EROFS},
        FallbackCase{"unset", FallbackCase::Home::Unset, Kind::None, ENOENT}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunFolderTest, ARemovedStartedFolderHasNoNameAndFallsBack) {
    const fs::path home = here();
    fs::create_directories("gone");
    // The folder is entered and then removed, so the process is left in a folder that no longer
    // has a path.
    fs::current_path("gone");
    fs::remove(home / "gone");
    const std::string started = platform::currentFolder();
    // The removed folder is reported as an empty name.
    EXPECT_EQ(started, "");
    const app::RunFolderChoice choice = app::chooseRunFolder(started, home);
    // The test goes back to a folder that still exists before any checks run, so everything after
    // this line runs from a live folder.
    fs::current_path(home);
    EXPECT_EQ(choice.kind, Kind::Home);
    EXPECT_EQ(choice.folder, (home / "loadprobe").string());

    // Entering the chosen folder changes the process's current folder to home/loadprobe.
    ASSERT_EQ(app::enterRunFolder(choice), platform::kNoError);
    EXPECT_EQ(fs::current_path(), home / "loadprobe");
}

TEST_F(RunFolderTest, NoWritableFolderLeavesTheWorkingFolderAsItWas) {
    // The choice has only homeFolder set, and no folder to go to.
    app::RunFolderChoice none;
    none.homeFolder = (here() / "elsewhere").string();
    // The call succeeds and the current folder stays as it was.
    EXPECT_EQ(app::enterRunFolder(none), platform::kNoError);
    EXPECT_EQ(fs::current_path(), here());
}

// What the status line (short, with ~) and standard error (in full) say.
struct NoteCase {
    const char* name;
    Kind kind;
    std::string started;
    std::string home;
    std::string statusLine;
    std::string errorLine;
};

TEST(RunFolderNote, SaysWhereFilesGoAndWhyNotWhereItStarted) {
    // The cases show the rules. ~ stands only for the whole home folder or for a path below it, so
    // "/home/anna" is shown in full when home is "/home/ann", and a home of "/" is never
    // shortened. An empty start folder is described as the removed start folder. errorLine is
    // empty while the started folder is in use, and it always gives full paths without ~.
    const NoteCase cases[] = {
        {"started", Kind::Started, "/home/ann/work", "/home/ann", "Files are saved in ~/work", ""},
        {"home itself", Kind::Started, "/home/ann", "/home/ann/", "Files are saved in ~", ""},
        {"no home", Kind::Started, "/srv/runs", "", "Files are saved in /srv/runs", ""},
        {"home as root", Kind::Started, "/srv/runs", "/", "Files are saved in /srv/runs", ""},
        {"a name that only begins like home", Kind::Started, "/home/anna", "/home/ann",
         "Files are saved in /home/anna", ""},
        {"fallback", Kind::Home, "/media/cd", "/home/ann",
         "/media/cd is not writable; files are saved in ~/loadprobe",
         "/media/cd is not writable; files are saved in /home/ann/loadprobe"},
        {"removed", Kind::Home, "", "/home/ann",
         "The removed start folder is not writable; files are saved in ~/loadprobe",
         "The removed start folder is not writable; files are saved in /home/ann/loadprobe"},
        {"nowhere", Kind::None, "/media/cd", "/home/ann",
         "/media/cd and ~/loadprobe are not writable; nothing can be saved",
         "/media/cd and /home/ann/loadprobe are not writable; nothing can be saved"},
        {"nowhere without HOME", Kind::None, "/media/cd", "",
         "/media/cd is not writable and HOME is not set; nothing can be saved",
         "/media/cd is not writable and HOME is not set; nothing can be saved"},
    };
    for (const NoteCase& c : cases) {
        SCOPED_TRACE(c.name);
        app::RunFolderChoice choice;
        choice.kind = c.kind;
        if (!c.home.empty()) {
            // The run folder is built as the home folder plus "loadprobe", normalised lexically.
            // Without a home, homeFolder stays empty.
            choice.homeFolder = (fs::path(c.home) / "loadprobe").lexically_normal();
        }
        // folder is set to match the kind; a None choice leaves it empty.
        if (c.kind == Kind::Started) choice.folder = c.started;
        if (c.kind == Kind::Home) choice.folder = choice.homeFolder;
        const shell::RunFolderNote note = shell::describeRunFolder(choice, c.started, c.home);
        EXPECT_EQ(note.statusLine, c.statusLine);
        EXPECT_EQ(note.errorLine, c.errorLine);
    }
}

int darkPixelsOfTheStatusLine(shell::MainWindow& w) {
    // The window is grabbed and the layout's status line rectangle is cut out of it. Pixels whose
    // grey value is below 64 are counted as dark.
    const QImage band = w.grab().toImage().copy(shell::layout::kStatusLine);
    int dark = 0;
    for (int y = 0; y < band.height(); ++y) {
        for (int x = 0; x < band.width(); ++x) dark += qGray(band.pixel(x, y)) < 64 ? 1 : 0;
    }
    return dark;
}

TEST_F(ShellTest, TheStatusLineSaysWhereFilesGoUntilARunSaysWhereItsResultsWent) {
    startStatus = "/media/cd is not writable; files are saved in ~/loadprobe";
    shell::MainWindow& w = open();
    EXPECT_EQ(w.status(), startStatus);
    // More than 50 dark pixels means the text was actually painted on the status line, not only
    // stored as the status.
    EXPECT_GT(darkPixelsOfTheStatusLine(w), 50);

    // A time of "0" is entered before clicking Start; the saved results message then replaces the
    // start note, and it names the current folder in full.
    w.timeEdit().setText("0");
    clickInside(shell::Control::Start);
    EXPECT_EQ(w.status(), "Saved VL3D_Tuesday_04_November_2003_15_22_30.xml in " +
                              std::filesystem::current_path().string());
}

}  // namespace
}  // namespace loadprobe::testing
