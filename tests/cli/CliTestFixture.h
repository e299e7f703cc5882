#pragma once

// loadprobe-cli on the virtual clock and the fake sound system, two devices: "Card One" (64 3D
// buffers, every EAX probe answered) and "Plain Two" (100 to 48000 Hz, 2 3D buffers, no EAX).

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "support/FakeIdleCounter.h"
#include "support/FakeSoundSystem.h"
#include "support/StoppingPlatform.h"
#include "support/TempDir.h"
#include "support/VirtualPlatform.h"

namespace loadprobe::testing {

class CliTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        sound.addDevice("Card One", "one.so");  // 64 3D buffers, every EAX probe answered
        auto& plain =
            sound.addDevice("Plain Two", "two.so", FakeSoundSystem::plainCaps(100, 48000, 2, 64));
        plain.eaxDefault = {api::kErrUnsupported, 0};
    }

    int run(std::vector<std::string> args) {
        out.str({});
        err.str({});
        auto counter = std::make_unique<FakeIdleCounter>(&platform);
        counter->readsProcessorTime = counterReadsProcessorTime;
        counter->placementOnStart = counterPlacement;
        return cli::runCli(args,
                           {platform,
                            sound,
                            out,
                            err,
                            [this](uint32_t hz, uint32_t ms) {
                                beeps.push_back(std::to_string(hz) + "/" + std::to_string(ms));
                            },
                            false,
                            std::move(counter),
                            {},
                            &platform.stop,
                            recording});
    }

    std::vector<std::string> outLines() const {
        std::vector<std::string> lines;
        std::istringstream in(out.str());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    bool counterReadsProcessorTime = false;
    engine::IdlePlacement counterPlacement = engine::IdlePlacement::NotReported;
    StoppingPlatform platform;  // never stops unless a test says when
    FakeSoundSystem sound;
    std::ostringstream out;
    std::ostringstream err;
    std::vector<std::string> beeps;
    cli::RecordingSupport recording;  // none unless a test gives one
};

}  // namespace loadprobe::testing
