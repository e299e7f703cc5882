/*
 * Stands in for the platform host in tests. Each request is kept in its own vector, and messages,
 * beeps, test-screen entry and exit, and flushes are also logged in one shared events list, so a
 * test can check both what was asked and in what order. Console text is only concatenated and logs
 * no event.
 */
#pragma once

// A host that records what the engine asks of the front end, in order.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Host.h"

namespace loadprobe::testing {

struct RecordedMessage {
    std::string text;
    std::string title;
    platform::MessageIcon icon;
};

struct RecordedBeep {
    uint32_t frequencyHz;
    uint32_t durationMs;
    friend bool operator==(const RecordedBeep&, const RecordedBeep&) = default;
};

class RecordingHost : public platform::Host {
public:
    std::vector<RecordedMessage> messages;
    std::string console;  // every console line, in order
    std::vector<RecordedBeep> beeps;
    std::vector<std::string> events;  // "message", "beep", "enter", "leave", "flush"
    bool enterSucceeds = true;
    bool inTestScreen = false;

    void messageBox(std::string_view text, std::string_view title,
                    platform::MessageIcon icon) override {
        messages.push_back({std::string(text), std::string(title), icon});
        events.push_back("message");
    }
    void consoleText(std::string_view text) override { console += text; }
    void beep(uint32_t frequencyHz, uint32_t durationMs) override {
        beeps.push_back({frequencyHz, durationMs});
        events.push_back("beep");
    }
    // Always logs "enter", even when enterSucceeds is false; inTestScreen then becomes false, as
    // after leaveTestScreen.
    bool enterTestScreen() override {
        events.push_back("enter");
        inTestScreen = enterSucceeds;
        return enterSucceeds;
    }
    void leaveTestScreen() override {
        events.push_back("leave");
        inTestScreen = false;
    }
    void flushDrawing() override { events.push_back("flush"); }
};

}  // namespace loadprobe::testing
