#pragma once

// A motion thread stand-in: a suspend count with scriptable failures and a record of calls.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/SafePointThread.h"

namespace loadprobe::testing {

class FakeMotion : public platform::Suspendable {
public:
    int32_t count = 0;
    bool failSuspend = false;
    bool failResume = false;
    std::vector<std::string> calls;

    int32_t suspend() override {
        calls.push_back("suspend");
        return failSuspend ? -1 : count++;
    }
    int32_t resume() override {
        calls.push_back("resume");
        if (failResume) return -1;
        const int32_t previous = count;
        if (count > 0) --count;
        return previous;
    }
};

}  // namespace loadprobe::testing
