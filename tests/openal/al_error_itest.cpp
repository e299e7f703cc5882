// A failed OpenAL call on the real library keeps OpenAL's own code beside the layer's result,
// and says so on standard error only when diagnostics were asked for.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "sound/openal/AlError.h"
#include "sound/openal/DeviceCore.h"
#include "sound/openal/LibraryMessages.h"
#include "sound/openal/OpenAlDevice.h"

namespace loadprobe::sound::openal {
namespace {

namespace api = loadprobe::sound::api;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kNoSuchDevice = "no such output device";

// What the process writes on its standard error (descriptor 2) while it lives.
class StderrCapture {
public:
    StderrCapture() : file_(std::tmpfile(), &std::fclose), saved_(::dup(2)) {
        std::fflush(stderr);
        ::dup2(::fileno(file_.get()), 2);
    }
    ~StderrCapture() { restore(); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    std::string text() {
        restore();
        std::string all;
        std::rewind(file_.get());
        char block[4096];
        for (size_t n; (n = std::fread(block, 1, sizeof block, file_.get())) > 0;) {
            all.append(block, n);
        }
        return all;
    }

private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
    }

    std::unique_ptr<FILE, decltype(&std::fclose)> file_;
    int saved_;
};

class AlFailures : public ::testing::Test {
protected:
    void TearDown() override { reportFailures(false); }
};

TEST_F(AlFailures, AFailedCallKeepsItsOwnCodeAndTheErrorIsCleared) {
    const DeviceCore::Opened opened = DeviceCore::openSoftwareRenderer();
    ASSERT_TRUE(opened.core);
    EXPECT_FALSE(opened.failure);
    AlLock lock(opened.core->context());
    alGetError();
    alSourcef(0xDEAD, AL_GAIN, 1.0f);  // no such source: not a lack of memory
    const auto failure = takeAlError("alSourcef");
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, (AlFailure{"alSourcef", AlInterface::Al, AL_INVALID_NAME}));
    EXPECT_FALSE(takeAlError("alSourcef"));
}

TEST_F(AlFailures, AFailedOpenKeepsTheDevicesCodeWhileTheLayerHearsNoDriver) {
    const DeviceCore::Opened opened = DeviceCore::openPlayback(kNoSuchDevice);
    EXPECT_FALSE(opened.core);
    ASSERT_TRUE(opened.failure);
    EXPECT_EQ(*opened.failure, (AlFailure{"alcOpenDevice", AlInterface::Alc, ALC_INVALID_VALUE}));

    std::unique_ptr<api::SoundDevice> device;
    EXPECT_EQ(openPlaybackDevice(kNoSuchDevice, device), api::kErrNoDriver);
    EXPECT_EQ(device, nullptr);
}

// The switch is the one that lets the libraries' own messages through (--verbose,
// LOADPROBE_VERBOSE=1).
TEST_F(AlFailures, PrintedOnlyWhenDiagnosticsAreAskedFor) {
    const std::string line = "openal: alcOpenDevice failed: ALC_INVALID_VALUE (0xA004)\n";
    for (const bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "verbose" : "quiet");
        if (verbose) routeLibraryMessages(true);
        StderrCapture err;
        std::unique_ptr<api::SoundDevice> device;
        EXPECT_EQ(openPlaybackDevice(kNoSuchDevice, device), api::kErrNoDriver);
        const std::string text = err.text();
        if (verbose) {
            EXPECT_THAT(text, HasSubstr(line));
        } else {
            EXPECT_THAT(text, Not(HasSubstr("openal: ")));
        }
    }
}

}  // namespace
}  // namespace loadprobe::sound::openal
