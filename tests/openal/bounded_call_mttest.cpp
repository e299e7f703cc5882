// Calls bounded in time on a worker thread: a call that finishes hands back its result, one
// that never does is abandoned after the bound or soon after a stop request, and an abandoned
// worker that finishes later writes only into what it owns.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sound/openal/BoundedCall.h"

namespace loadprobe::testing {
namespace {

using namespace std::chrono_literals;
using sound::openal::boundedCall;
using sound::openal::CallBound;
using Clock = std::chrono::steady_clock;

// Holds the calls of a test until it is opened, then says when each has run to its end. Shared
// with the workers, so that an abandoned one still has it.
class Gate {
public:
    void open() {
        {
            const std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    void pass() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return open_; });
    }
    void finished() {
        {
            const std::lock_guard lock(mutex_);
            ++finished_;
        }
        changed_.notify_all();
    }
    void waitForFinished(int calls) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return finished_ >= calls; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    int finished_ = 0;
};

// A call that blocks until the gate opens, then builds a result of its own.
auto blockedCall(const std::shared_ptr<Gate>& gate) {
    return [gate] {
        gate->pass();
        std::string result(4096, 'x');  // written after its caller has given up
        gate->finished();
        return result;
    };
}

TEST(BoundedCallTest, AFinishedCallHandsBackItsResultFromAnotherThread) {
    const std::thread::id caller = std::this_thread::get_id();
    const std::optional<std::thread::id> ran =
        boundedCall<std::thread::id>([] { return std::this_thread::get_id(); }, CallBound{});
    ASSERT_TRUE(ran.has_value());
    EXPECT_NE(*ran, caller);
    const std::optional<std::string> text =
        boundedCall<std::string>([] { return std::string(1000, 'a'); }, CallBound{});
    EXPECT_EQ(text, std::string(1000, 'a'));
}

TEST(BoundedCallTest, ACallThatNeverAnswersFailsAfterTheBoundAndIsLeftToItself) {
    auto gate = std::make_shared<Gate>();
    const Clock::time_point start = Clock::now();
    const std::optional<std::string> result =
        boundedCall<std::string>(blockedCall(gate), CallBound{200ms, nullptr});
    EXPECT_FALSE(result.has_value());
    EXPECT_GE(Clock::now() - start, 200ms);
    EXPECT_TRUE(sound::openal::callAbandoned());
    // The abandoned call runs on to its end and writes its result into storage of its own;
    // the sanitizers would see it touch anything of the caller's.
    gate->open();
    gate->waitForFinished(1);
}

TEST(BoundedCallTest, AStopRequestEndsTheWaitLongBeforeTheBound) {
    struct Case {
        const char* name;
        bool stopBefore;  // raised before the call, or while it waits
    };
    for (const Case c : {Case{"raised while waiting", false}, Case{"raised before", true}}) {
        SCOPED_TRACE(c.name);
        auto gate = std::make_shared<Gate>();
        std::atomic<int> stop{c.stopBefore ? 2 : 0};
        std::thread raiser([&stop] {
            std::this_thread::sleep_for(100ms);
            stop = 2;
        });
        // A bound no test run comes near: the call can only end through the stop.
        const Clock::time_point start = Clock::now();
        const std::optional<std::string> result =
            boundedCall<std::string>(blockedCall(gate), CallBound{std::chrono::hours(1), &stop});
        const Clock::duration waited = Clock::now() - start;
        raiser.join();
        EXPECT_FALSE(result.has_value());
        EXPECT_LT(waited, 30min);
        gate->open();
        gate->waitForFinished(1);
    }
}

TEST(BoundedCallTest, ACallThatAnswersAfterAStopStillCounts) {
    // Closing a device that answers goes on after Ctrl+C: the stop only cuts short a wait.
    std::atomic<int> stop{2};
    const std::optional<int> result =
        boundedCall<int>([] { return 42; }, CallBound{std::chrono::hours(1), &stop});
    EXPECT_EQ(result, 42);
}

TEST(BoundedCallTest, ManyCallersAtOnceEachGetTheirOwnAnswer) {
    auto gate = std::make_shared<Gate>();
    std::atomic<int> right{0};
    std::atomic<int> abandoned{0};
    std::vector<std::thread> callers;
    for (int i = 0; i < 8; ++i) {
        callers.emplace_back([&, i] {
            if (i % 2 == 0) {
                right += boundedCall<int>([i] { return i * 3; }, CallBound{}) == i * 3;
            } else {
                abandoned += !boundedCall<std::string>(blockedCall(gate), CallBound{50ms, nullptr});
            }
        });
    }
    for (std::thread& t : callers) t.join();
    EXPECT_EQ(right, 4);
    EXPECT_EQ(abandoned, 4);
    gate->open();
    gate->waitForFinished(4);
}

}  // namespace
}  // namespace loadprobe::testing
