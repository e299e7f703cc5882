/*
 * Opens the real benchmark window against a fake sound system, a virtual platform and scripted
 * dialogs, and records what the window asks of them. SetUp registers three devices before any
 * window exists, so the device enumeration in open() finds them. open() must run before selectRow,
 * clickInside, focused or focusMarkPixels, since all of them go through window. The dialog stub
 * keeps every message, save request and about box, and answers save requests from a queue. Tones,
 * and Start commands when asked for, go into vectors that the tests read afterwards.
 */
#pragma once

// The benchmark window on the virtual clock and the fake sound system, with its boxes answered
// from a script.

#include <QApplication>
#include <array>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "resources/Artwork.h"
#include "shell/Layout.h"
#include "shell/MainWindow.h"
#include "shell/ShellDialogs.h"
#include "support/FakeIdleCounter.h"
#include "support/FakeSoundSystem.h"
#include "support/TempDir.h"
#include "support/VirtualPlatform.h"

namespace loadprobe::testing {

// One message box as the window asked for it; owned is true only when a non-null owner widget was
// passed.
struct ShownMessage {
    bool owned;
    std::string text;
    std::string title;
};

class ScriptedDialogs final : public shell::ShellDialogs {
public:
    std::vector<ShownMessage> messages;
    std::vector<shell::SaveRequest> saveRequests;
    std::deque<shell::SaveAnswer> saveAnswers;  // none left: cancelled
    int aboutBoxes = 0;

    void messageBox(QWidget* owner, std::string_view text, std::string_view title,
                    platform::MessageIcon) override {
        messages.push_back({owner != nullptr, std::string(text), std::string(title)});
    }
    // Each request is recorded whether or not an answer is queued, so tests can count requests
    // apart from the answers. Queued answers are used in order.
    shell::SaveAnswer saveFile(QWidget&, const shell::SaveRequest& request) override {
        saveRequests.push_back(request);
        if (saveAnswers.empty()) return {};
        shell::SaveAnswer answer = saveAnswers.front();
        saveAnswers.pop_front();
        return answer;
    }
    void about(QWidget&, const QImage&) override { ++aboutBoxes; }
};

// The arguments of one Start command caught by open(true) instead of running the benchmark.
struct StartCall {
    engine::BenchSettings settings;
    bool batch;
    bool externalWave;
};

class ShellTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        sound.addDevice("Card One", "one.so");  // 64 3D buffers, every EAX probe answered
        auto& two =
            sound.addDevice("Plain Two", "two.so", FakeSoundSystem::plainCaps(100, 48000, 2, 64));
        // This device's EAX default probe reports unsupported, which the tests see as a disabled
        // EAX box on row 1.
        two.eaxDefault = {api::kErrUnsupported, 0};
        sound.addDevice("Tiny: Three/B", "three.so", FakeSoundSystem::plainCaps(100, 48000, 3, 1));
    }
    void TearDown() override {
        // The window is destroyed here, before the base teardown, rather than after it along with
        // the other members.
        window.reset();
        TempDirTest::TearDown();
    }

    // The window as the program opens it; recordStarts keeps the Start command from running.
    shell::MainWindow& open(bool recordStarts = false,
                            QString bitmapRoot = resources::bitmapRoot()) {
        shell::ShellServices services{
            platform,
            sound,
            dialogs,
            [this](uint32_t hz, uint32_t ms) {
                tones.push_back(std::to_string(hz) + "/" + std::to_string(ms));
            },
            std::make_unique<FakeIdleCounter>(&platform),
            std::move(bitmapRoot)};
        // Set before the window is built, so the window has it from its first state on.
        services.status = startStatus;
        if (recordStarts) {
            // Records the call and returns 1, so no benchmark runs and no results are written.
            services.start = [this](const engine::BenchSettings& s, bool batch, bool wave) {
                starts.push_back({s, batch, wave});
                return 1;
            };
        }
        // Replaces any earlier window; the services are moved in, so each call builds a fresh set.
        window = std::make_unique<shell::MainWindow>(std::move(services));
        window->show();
        return *window;
    }

    void selectRow(int row) { window->deviceList().setCurrentRow(row); }

    // A click at the first point inside a control.
    void clickInside(shell::Control c) {
        // Offset by (1,1) because a point on a control's top or left edge does not hit it, as the
        // click tests show.
        window->onClick(window->control(c).rect().topLeft() + QPoint(1, 1));
    }

    // What holds the keyboard focus, by a short name: a child control, a skinned control (whose
    // focus holder covers its hit area), "none" or "other".
    std::string focused() const {
        const QWidget* f = QApplication::focusWidget();
        if (f == nullptr) return "none";
        if (f == &window->deviceList()) return "list";
        if (f == &window->sampleRateEdit()) return "rate";
        if (f == &window->buffersEdit()) return "buffers";
        if (f == &window->timeEdit()) return "time";
        // A skinned control is known by its geometry alone: any direct child of the window whose
        // rect equals a control's hit rect gets that control's name.
        for (const auto& [c, name] : kControlNames) {
            if (f->parentWidget() == window.get() && f->geometry() == window->control(c).rect()) {
                return name;
            }
        }
        return "other";
    }

    // Black pixels on the ring kFocusMarkGap outside the control's hit area in picture.
    int focusMarkPixels(const QImage& picture, shell::Control c) const {
        const int gap = shell::layout::kFocusMarkGap;
        const QRect ring = window->control(c).rect().adjusted(-gap, -gap, gap, gap);
        int black = 0;
        for (int y = ring.top(); y <= ring.bottom(); ++y) {
            for (int x = ring.left(); x <= ring.right(); ++x) {
                const bool onRing =
                    x == ring.left() || x == ring.right() || y == ring.top() || y == ring.bottom();
                // Alpha is masked off, so only RGB zero counts as black.
                if (onRing && (picture.pixel(x, y) & 0xffffffu) == 0) ++black;
            }
        }
        return black;
    }

    // Maps each control to the short name that focused() returns and the tests compare against.
    static constexpr std::array<std::pair<shell::Control, const char*>, shell::kControlCount>
        kControlNames = {{{shell::Control::Start, "start"},
                          {shell::Control::SaveLog, "savelog"},
                          {shell::Control::About, "about"},
                          {shell::Control::Test2D, "2d"},
                          {shell::Control::Test3DSoftware, "3dsoft"},
                          {shell::Control::Test3DHardware, "3dhard"},
                          {shell::Control::TestEax, "eax"},
                          {shell::Control::Batch, "batch"},
                          {shell::Control::ExternalWave, "wave"}}};

    VirtualPlatform platform;
    FakeSoundSystem sound;
    ScriptedDialogs dialogs;
    std::vector<std::string> tones;
    std::vector<StartCall> starts;
    std::string startStatus;  // what the program tells the window about its folder
    // Null until open() runs.
    std::unique_ptr<shell::MainWindow> window;
};

}  // namespace loadprobe::testing
