#pragma once

// What the front end (window or terminal) does for the engine: message boxes, console lines,
// beeps and the full-screen test screen. The window shows them, the CLI prints them, tests
// record them.

#include <cstdint>
#include <string_view>

namespace loadprobe::platform {

enum class MessageIcon { None, Error, Warning, Information };

class Host {
public:
    virtual ~Host() = default;

    virtual void messageBox(std::string_view text, std::string_view title, MessageIcon icon) = 0;
    // The wave reader's console lines, text as given (it carries its own line ends). The
    // window prints them on standard output; the CLI keeps standard output for results and
    // prints them on standard error.
    virtual void consoleText(std::string_view text) = 0;
    // Blocks for the length of the tone.
    virtual void beep(uint32_t frequencyHz, uint32_t durationMs) = 0;
    // Switches to the test screen; false when it could not be shown (nothing is left changed).
    virtual bool enterTestScreen() = 0;
    virtual void leaveTestScreen() = 0;
    // Hands pending drawing to the display before a measurement starts.
    virtual void flushDrawing() = 0;
};

}  // namespace loadprobe::platform
