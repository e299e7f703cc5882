// loadprobe-cli: the benchmark without a window, on the real machine and sound system.

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "platform/LinuxPlatform.h"
#include "platform/StopSignals.h"
#include "platform/Terminal.h"
#include "sound/openal/BoundedCall.h"
#include "sound/openal/LibraryMessages.h"
#include "sound/openal/OpenAlSystem.h"
#include "sound/openal/RendererTap.h"

int main(int argc, char** argv) {
    using namespace loadprobe;
    // First, before any thread exists: a stop signal from here on ends the program tidily.
    platform::catchStopSignals();
    // A sound server that stops answering holds a call no longer than its bound, and no
    // longer than a moment once a stop is asked for.
    sound::openal::watchStopRequest(&platform::stopSignal());
    const std::vector<std::string> args(argv + 1, argv + argc);
    platform::LinuxPlatform platform;
    const auto sound = sound::openal::makeOpenAlSoundSystem();
    const cli::RecordingSupport recording{
        [](const sound::Guid& entry) { return sound::openal::isSoftwareRendererEntry(&entry); },
        sound::openal::tapSoftwareRenderer};
    const int status =
        cli::runCli(args, {platform, *sound, std::cout, std::cerr, sound::openal::playTone,
                           platform::isTerminal(stderr), nullptr,
                           sound::openal::routeLibraryMessages, &platform::stopSignal(), recording,
                           STDOUT_FILENO, STDERR_FILENO, cli::ShareSources::ofThisSystem()});
    // The run log and the results are written and closed by now. After a call on a hung sound
    // server the sound library's exit handlers would wait on that server too.
    if (sound::openal::callAbandoned()) sound::openal::leaveAfterAbandonedCall(status);
    return status;
}
