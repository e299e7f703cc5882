// loadprobe: the benchmark's window, on the real machine and sound system.

#include <QApplication>
#include <clocale>
#include <cstring>
#include <iostream>
#include <string>

#include "ProjectVersion.h"
#include "app/RunFolder.h"
#include "engine/Texts.h"
#include "platform/Folders.h"
#include "platform/Format.h"
#include "platform/LinuxPlatform.h"
#include "platform/StopSignals.h"
#include "shell/MainWindow.h"
#include "shell/RunFolderNote.h"
#include "shell/ShellDialogs.h"
#include "shell/Texts.h"
#include "sound/openal/BoundedCall.h"
#include "sound/openal/LibraryMessages.h"
#include "sound/openal/OpenAlSystem.h"

namespace {

constexpr const char* kUsage =
    "Usage: loadprobe\n"
    "Opens the benchmark window: pick a sound device, tick the tests and press Start benchmark.\n"
    "The run log and results files are written to the folder loadprobe is started in when a\n"
    "file can be created there, else to ~/loadprobe (created when missing); the window's status\n"
    "line says which, and the Save log dialog starts there.\n"
    "loadprobe-cli runs the same benchmark without a window (see loadprobe-cli --help).\n"
    "\n"
    "Environment:\n"
    "  LOADPROBE_VERBOSE=1  let Qt and the sound libraries (OpenAL Soft, ALSA) print their own\n"
    "                       messages on standard error\n";

constexpr int kExitFolderBusy = 2;

// Set to anything but empty or 0, the libraries' own messages reach standard error.
constexpr const char* kVerboseVariable = "LOADPROBE_VERBOSE";

bool asksFor(int argc, char** argv, const char* option) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], option) == 0) return true;
    }
    return false;
}

bool verboseAsked() {
    const QByteArray value = qgetenv(kVerboseVariable);
    return !value.isEmpty() && value != "0";
}

// Qt's notices (a missing runtime directory, font fallbacks) stay out of the terminal; its
// errors still pass.
void onlyQtErrors(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::cerr << message.toStdString() << '\n';
}

std::string busyFolderText(const loadprobe::app::FolderClaim& claim, const std::string& folder) {
    using namespace loadprobe;
    if (!claim.holder) return format(shell::text::kFolderBusy, folder.c_str());
    if (claim.holder->program == engine::text::kWindowCommand) {
        return format(shell::text::kFolderBusyByWindow, claim.holder->pid, folder.c_str());
    }
    return format(shell::text::kFolderBusyByRun, folder.c_str(), claim.holder->pid);
}

// Said in a box and on standard error; the exit status is the one of a refused start.
int refuseBusyFolder(const loadprobe::app::FolderClaim& claim,
                     loadprobe::shell::ShellDialogs& dialogs) {
    using namespace loadprobe;
    const std::string text = busyFolderText(claim, platform::currentFolder());
    std::cerr << "loadprobe: " << text << '\n';
    dialogs.messageBox(nullptr, text, shell::text::kFolderBusyTitle, platform::MessageIcon::Error);
    return kExitFolderBusy;
}

// The window works in the folder it was started in when it can write there, else in
// ~/loadprobe: the engine writes the run log and results relative to the working folder.
// Returns what the status line says about it.
std::string enterWindowFolder() {
    using namespace loadprobe;
    const std::string started = platform::currentFolder();
    const std::string home = platform::homeFolder();
    app::RunFolderChoice choice = app::chooseRunFolder(started, home);
    if (const int error = app::enterRunFolder(choice); error != platform::kNoError) {
        choice.homeFolderError = error;
        choice.kind = app::RunFolderChoice::Kind::None;
    }
    const shell::RunFolderNote note = shell::describeRunFolder(choice, started, home);
    if (!note.errorLine.empty()) std::cerr << "loadprobe: " << note.errorLine << '\n';
    return note.statusLine;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace loadprobe;
    if (asksFor(argc, argv, "--help")) {
        std::cout << kUsage;
        return 0;
    }
    if (asksFor(argc, argv, "--version")) {
        std::cout << "loadprobe " << project::kVersion << " (" << engine::text::kVersion << ")\n";
        return 0;
    }
    // First, before any thread exists: an interrupt, SIGTERM or SIGHUP ends a run at its next
    // sample and closes the window, so that the run log gets its closing lines.
    platform::catchStopSignals();
    sound::openal::watchStopRequest(&platform::stopSignal());
    const bool verbose = verboseAsked();
    if (!verbose) qInstallMessageHandler(onlyQtErrors);
    sound::openal::routeLibraryMessages(verbose);
    QApplication app(argc, argv);
    // Results and logs print numbers with a dot, whatever the desktop's language.
    std::setlocale(LC_NUMERIC, "C");
    platform::LinuxPlatform platform;
    shell::QtDialogs dialogs;
    std::string folderStatus = enterWindowFolder();
    // The window may start a run at any time, so it holds the folder from the start.
    const app::FolderClaim claim = app::claimRunFolder(platform);
    if (claim.state == app::FolderClaim::State::Busy) return refuseBusyFolder(claim, dialogs);
    const auto sound = sound::openal::makeOpenAlSoundSystem();
    shell::ShellServices services{platform, *sound, dialogs, sound::openal::playTone};
    services.stopRequest = &platform::stopSignal();
    services.status = std::move(folderStatus);
    int status = 0;
    {
        // Closed here, so that its run log is complete before the program may leave at once.
        shell::MainWindow window(std::move(services));
        window.show();
        status = QApplication::exec();
    }
    if (const int signal = platform::stopSignal().load(); signal != 0) {
        std::cerr << "loadprobe: "
                  << format(shell::text::kStoppedBy, platform::stopSignalName(signal)) << '\n';
        status = platform::stopExitStatus(signal);
    }
    // After a call on a hung sound server the sound library's exit handlers would wait on it.
    if (sound::openal::callAbandoned()) sound::openal::leaveAfterAbandonedCall(status);
    return status;
}
