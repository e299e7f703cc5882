#pragma once

// The terminal's side of the host: message boxes become lines on standard error, and so do the
// console lines (standard output carries only results), beeps sound through the given tone
// function, and there is no test screen to switch to. Their control characters are escaped
// (a path or a device name in them never writes to the terminal); their own line feeds stay.

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/Host.h"
#include "platform/Terminal.h"

namespace loadprobe::cli {

class CliHost final : public platform::Host {
public:
    using Tone = std::function<void(uint32_t frequencyHz, uint32_t durationMs)>;

    CliHost(std::ostream& err, Tone tone) : err_(err), tone_(std::move(tone)) {}

    void messageBox(std::string_view text, std::string_view, platform::MessageIcon) override {
        if (holdBoxes_) {
            heldBoxes_.push_back(platform::escapeControlsInLines(text));
        } else {
            err_ << platform::escapeControlsInLines(text) << '\n' << std::flush;
        }
    }
    // While a run saves, its message boxes are held back: a save that fails is told in one
    // line of its own with the reason, which says all that its boxes say.
    void holdBoxes() { holdBoxes_ = true; }
    void dropHeldBoxes() { heldBoxes_.clear(); }
    void showHeldBoxes() {
        for (const std::string& text : std::exchange(heldBoxes_, {})) err_ << text << '\n';
        err_ << std::flush;
    }
    void releaseBoxes() {
        showHeldBoxes();
        holdBoxes_ = false;
    }
    // The reader's lines about the test wave are held back until a run starts playing: a
    // command that plays nothing (a device list, a report, a refused device) has no use for them.
    void consoleText(std::string_view text) override {
        if (holdConsole_) {
            heldConsole_ += platform::escapeControlsInLines(text);
        } else {
            err_ << platform::escapeControlsInLines(text) << std::flush;
        }
    }
    void releaseConsole() {
        holdConsole_ = false;
        err_ << heldConsole_ << std::flush;
        heldConsole_.clear();
    }
    void beep(uint32_t frequencyHz, uint32_t durationMs) override {
        if (tone_) tone_(frequencyHz, durationMs);
    }
    bool enterTestScreen() override { return true; }
    void leaveTestScreen() override {}
    void flushDrawing() override { err_.flush(); }

private:
    std::ostream& err_;
    Tone tone_;
    bool holdConsole_ = true;
    std::string heldConsole_;
    bool holdBoxes_ = false;
    std::vector<std::string> heldBoxes_;
};

}  // namespace loadprobe::cli
