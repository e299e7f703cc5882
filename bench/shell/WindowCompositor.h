#pragma once

// The benchmark window's pixels: the skin's eight pictures, the back buffer every composition
// is made in and the surface the window shows. Between two compositions the buttons and boxes
// are drawn straight onto the surface; the compositor keeps track of which of the two the next
// paint needs.

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "shell/Layout.h"
#include "shell/SkinBitmap.h"
#include "shell/SkinControl.h"

namespace loadprobe::shell {

class ShellDialogs;

// The nine skinned controls, in the order their pictures are drawn.
enum class Control : size_t {
    Start,
    SaveLog,
    About,
    Test2D,
    Test3DSoftware,
    Test3DHardware,
    TestEax,
    Batch,
    ExternalWave,
};
inline constexpr size_t kControlCount = 9;

// The controls' places, in Control order.
inline constexpr std::array<QRect, kControlCount> kControlRects = {
    layout::kStartButton, layout::kSaveLogButton,     layout::kAboutButton,
    layout::kTest2DBox,   layout::kTest3DSoftwareBox, layout::kTest3DHardwareBox,
    layout::kTestEaxBox,  layout::kBatchBox,          layout::kExternalWaveBox,
};

// The six check boxes, in the order they are drawn.
inline constexpr std::array<Control, 6> kCheckBoxes = {
    Control::Test2D,  Control::Test3DSoftware, Control::Test3DHardware,
    Control::TestEax, Control::Batch,          Control::ExternalWave,
};

// Where the focus mark of a control with this hit area runs.
QRect focusRing(QRect hit);

// A text with its top-left corner at a point, black or in the grey of a disabled test.
struct PlacedText {
    QPoint at;
    std::string_view text;
    bool grey = false;
};

// Everything a composition draws over the background, read anew at each one.
struct WindowScene {
    std::span<SkinControl> controls;  // all nine, in Control order
    std::vector<PlacedText> texts;    // in the order they are drawn
    std::string_view status;          // cut in the middle to fit the status line
    std::optional<Control> focused;   // the control with the keyboard focus, if one has it
};

class WindowCompositor {
public:
    // repaint: the window is asked to paint this area. A picture that cannot be loaded is
    // reported through dialogs, and the compositor draws without it.
    WindowCompositor(const QString& bitmapRoot, ShellDialogs& dialogs,
                     std::function<void(QRect)> repaint);

    const QImage& picture(BitmapId id) const;

    // The whole window anew into the back buffer, then onto the surface.
    void compose(const WindowScene& scene);
    // The next paint composes anew; area is repainted.
    void invalidate(QRect area);
    // What a paint shows: the surface, composed anew first unless only straight drawing
    // happened since the last paint.
    const QImage& paint(const WindowScene& scene);

    // Straight onto the surface, left out of the back buffer until the next composition: the
    // three buttons at their levels, the six check boxes, or one check box.
    void drawButtonsStraight(std::span<SkinControl> controls);
    void drawCheckBoxesStraight(std::span<const SkinControl> controls);
    void drawCheckBoxStraight(const SkinControl& box);

    // The last composition, and what is on the window.
    const QImage& backBuffer() const { return backBuffer_; }
    const QImage& surface() const { return surface_; }

private:
    void drawButtons(QImage& target, std::span<SkinControl> controls) const;
    void drawCheckBoxes(QImage& target, std::span<const SkinControl> controls) const;
    void drawCheckBox(QImage& target, const SkinControl& box) const;
    void drawTexts(QImage& target, const WindowScene& scene) const;
    void drawnStraight(QRect area);

    std::vector<SkinBitmap> bitmaps_;
    QFont font_;
    QImage backBuffer_;
    QImage surface_;
    std::function<void(QRect)> repaint_;
    bool composeRequested_ = true;
    bool straightPending_ = false;
};

}  // namespace loadprobe::shell
