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
#include "sound/openal/LibraryMessages.h"
#include "sound/openal/OpenAlSystem.h"
#include "sound/openal/RendererTap.h"

int main(int argc, char** argv) {
    using namespace loadprobe;
    // First, before any thread exists: a stop signal from here on ends the program tidily.
    platform::catchStopSignals();
    const std::vector<std::string> args(argv + 1, argv + argc);
    platform::LinuxPlatform platform;
    const auto sound = sound::openal::makeOpenAlSoundSystem();
    const cli::RecordingSupport recording{
        [](const sound::Guid& entry) { return sound::openal::isSoftwareRendererEntry(&entry); },
        sound::openal::tapSoftwareRenderer};
    return cli::runCli(args,
                       {platform, *sound, std::cout, std::cerr, sound::openal::playTone,
                        platform::isTerminal(stderr), nullptr, sound::openal::routeLibraryMessages,
                        &platform::stopSignal(), recording, STDOUT_FILENO, STDERR_FILENO,
                        cli::ShareSources::ofThisSystem()});
}
