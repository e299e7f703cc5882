#pragma once

// The benchmark's window: the device list, three number fields, skinned check boxes and
// buttons over a background picture, and the Start, Save log and About commands.

#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QShortcut>
#include <QTimer>
#include <QWidget>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/BenchSettings.h"
#include "engine/IdleCounter.h"
#include "platform/Platform.h"
#include "resources/Artwork.h"
#include "shell/NumberField.h"
#include "shell/ShellHost.h"
#include "shell/SkinControl.h"
#include "shell/SkinFocus.h"
#include "shell/TestScreen.h"
#include "shell/WindowCompositor.h"

namespace loadprobe::app {
class Program;
}

namespace loadprobe::sound {
struct DeviceInfo;
namespace api {
class SoundSystem;
}
}  // namespace loadprobe::sound

namespace loadprobe::shell {

class ShellDialogs;

// A run or a batch for the Start command: 1 for success, 0 for failure.
using StartRun =
    std::function<int32_t(const engine::BenchSettings& settings, bool batch, bool externalWave)>;

struct ShellServices {
    platform::Platform& platform;
    sound::api::SoundSystem& sound;
    ShellDialogs& dialogs;
    Tone tone;
    std::unique_ptr<engine::IdleCounter> idleCounter = nullptr;  // null: one per processor
    QString bitmapRoot = resources::bitmapRoot();
    TestScreen::ScreenSource screen = {};  // empty: the primary screen
    StartRun start = {};                   // empty: the program's own run
    // Non-zero once a stop signal came: a run ends at its next sample, unsaved, and the window
    // closes as soon as no run is under way. Optional.
    const std::atomic<int>* stopRequest = nullptr;
    // The status line until the first run or report replaces it: where files are saved.
    std::string status = {};
};

enum class TestBox : size_t { Test2D, Test3DSoftware, Test3DHardware, TestEax };
inline constexpr size_t kTestCount = 4;

inline constexpr size_t kMaxDeviceTitle = 127;
inline constexpr size_t kMaxTestTitle = 47;

class MainWindow final : public QWidget {
public:
    // Start-up in the program's order, ending with the window composed; the caller shows it.
    explicit MainWindow(ShellServices services);
    ~MainWindow() override;

    // The window's commands and reactions, as the mouse reaches them.
    void onClick(QPoint point);
    void hover(QPoint point);
    // The menu the window opens on a right click.
    std::unique_ptr<QMenu> createWindowMenu();

    app::Program& program() { return *program_; }
    SkinControl& control(Control c) { return controls_[static_cast<size_t>(c)]; }
    const SkinControl& control(Control c) const { return controls_[static_cast<size_t>(c)]; }
    const std::string& deviceTitle() const { return deviceTitle_; }
    // The line below the controls: where the last run's results went, or why they did not;
    // before that, where files are saved.
    const std::string& status() const { return status_; }
    const std::string& testTitle(TestBox box) const {
        return testTitles_[static_cast<size_t>(box)];
    }
    int32_t selectedDevice() const { return selectedDevice_; }
    QListWidget& deviceList() { return deviceList_; }
    NumberField& sampleRateEdit() { return sampleRate_; }
    NumberField& buffersEdit() { return buffers_; }
    NumberField& timeEdit() { return time_; }
    TestScreen& testScreen() { return testScreen_; }
    const WindowCompositor& compositor() const { return compositor_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void selectDevice();
    void startCommand();
    // Space on a skinned control that has the keyboard focus: what a click inside it does.
    void press(Control which);
    // The program's own run, leaving in status_ where its results went.
    void runProgram(bool batch, bool externalWave);
    const sound::DeviceInfo& selectedInfo() const;
    void setUpWindow();
    void setUpChildren();
    void createControls();
    void setUpKeyboard();
    // Closes the window once a stop was requested and no run is under way.
    void watchStopRequest();
    void closeIfStopped();
    void fillDeviceList();
    void updateDeviceTitle();
    void updateTestBoxes();
    void updateTestTitles();
    // What a composition draws: the controls' states, the texts, the focus.
    WindowScene scene();
    std::optional<Control> focusedControl() const;
    void saveLog();
    void showAbout();

    platform::Platform& platform_;
    ShellDialogs& dialogs_;
    StartRun start_;
    TestScreen testScreen_;
    ShellHost host_;
    QImage aboutPicture_;
    WindowCompositor compositor_;
    std::unique_ptr<app::Program> program_;
    std::string deviceTitle_;
    std::string status_;  // where files are saved, or where the last run's results went
    std::array<std::string, kTestCount> testTitles_;
    QListWidget deviceList_{this};
    NumberField sampleRate_{this};
    NumberField buffers_{this};
    NumberField time_{this};
    std::vector<SkinControl> controls_;
    std::array<std::unique_ptr<SkinFocus>, kControlCount> focus_;
    int32_t selectedDevice_ = 0;
    engine::BenchSettings settings_;
    QShortcut closeShortcut_{this};
    QTimer stopWatch_{this};
    const std::atomic<int>* stopRequest_ = nullptr;
    bool running_ = false;
    QShortcut aboutShortcut_{this};
};

// The value of a number field: its leading digits (of at most 31 characters), 0 when there
// are none; a value beyond the largest int32 reads as the largest.
int32_t editValue(const std::string& text);

}  // namespace loadprobe::shell
