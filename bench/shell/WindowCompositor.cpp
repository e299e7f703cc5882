/*
 * Builds the benchmark window's picture in two ways. A full composition copies the background into
 * the back buffer, draws the buttons, check boxes, texts and focus mark over it, then copies the
 * result to the surface the window shows. Straight drawing paints buttons or boxes directly onto
 * the surface and marks that only a repaint is needed. Two flags connect these paths: invalidate
 * asks for a new composition, drawnStraight records that only straight drawing happened, and paint
 * reads and clears both.
 */
#include "shell/WindowCompositor.h"

#include <QColor>
#include <QFontMetrics>
#include <QPainter>
#include <array>
#include <utility>

#include "shell/QtText.h"
#include "shell/TextFont.h"

namespace loadprobe::shell {

namespace {

// Each button with its face picture, in the order the buttons are drawn.
constexpr std::array<std::pair<Control, BitmapId>, 3> kButtons = {{
    {Control::Start, kStartBitmap},
    {Control::SaveLog, kSaveLogBitmap},
    {Control::About, kAboutButtonBitmap},
}};

// Indexes by the enum's value, so the span must hold all nine controls in Control order; the
// returned reference points into the span's elements, not into the copied span.
template <typename Controls>
auto& controlIn(Controls controls, Control which) {
    return controls[static_cast<size_t>(which)];
}

// Filling with 0 in RGB32 gives opaque-looking black until the first composition covers it.
QImage blackImage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(0);
    return image;
}

// Dotted like the rest of the skin's fine lines: every other pixel of the ring, starting at its
// top-left corner, in the texts' black.
void drawFocusMark(QImage& target, QRect hit) {
    // Clipped to the image, so a ring that would run past an edge loses only its outer pixels.
    const QRect ring = focusRing(hit).intersected(target.rect());
    for (int y = ring.top(); y <= ring.bottom(); ++y) {
        for (int x = ring.left(); x <= ring.right(); ++x) {
            const bool onRing =
                x == ring.left() || x == ring.right() || y == ring.top() || y == ring.bottom();
            // The parity test keeps the ring's top-left pixel: with left 10 and top 20, (10,20)
            // gives 0 and is drawn, (11,20) is skipped and (12,20) is drawn.
            if (onRing && (x - ring.left() + y - ring.top()) % 2 == 0) {
                target.setPixel(x, y, qRgb(0, 0, 0));
            }
        }
    }
}

}  // namespace

// Grows the hit area outward by the gap on every side: a gap of 2 turns a 20 x 20 area at (10,10)
// into 24 x 24 at (8,8).
QRect focusRing(QRect hit) {
    constexpr int gap = layout::kFocusMarkGap;
    return hit.adjusted(-gap, -gap, gap, gap);
}

WindowCompositor::WindowCompositor(const QString& bitmapRoot, ShellDialogs& dialogs,
                                   std::function<void(QRect)> repaint)
    : font_(windowFont()),
      backBuffer_(blackImage(layout::kBackBufferSize, layout::kBackBufferSize)),
      surface_(blackImage(layout::kWindowWidth, layout::kWindowHeight)),
      repaint_(std::move(repaint)) {
    // The picture ids must be consecutive from the background to the About button, because picture
    // indexes bitmaps_ by the id minus the background id.
    for (int id = kBackgroundBitmap; id <= kAboutButtonBitmap; ++id) {
        bitmaps_.emplace_back(bitmapRoot, id, dialogs);
    }
}

const QImage& WindowCompositor::picture(BitmapId id) const {
    return bitmaps_[static_cast<size_t>(id - kBackgroundBitmap)].image();
}

void WindowCompositor::compose(const WindowScene& scene) {
    const QRect shown(0, 0, layout::kWindowWidth, layout::kWindowHeight);
    // The background goes first and covers everything from the last composition, so each
    // composition depends only on the scene.
    copyPixels(backBuffer_, 0, 0, picture(kBackgroundBitmap), shown);
    drawButtons(backBuffer_, scene.controls);
    drawCheckBoxes(backBuffer_, scene.controls);
    drawTexts(backBuffer_, scene);
    // Drawn last, so the mark lies over the control and its texts.
    if (scene.focused) drawFocusMark(backBuffer_, controlIn(scene.controls, *scene.focused).rect());
    copyPixels(surface_, 0, 0, backBuffer_, shown);
}

void WindowCompositor::invalidate(QRect area) {
    composeRequested_ = true;
    repaint_(area);
}

const QImage& WindowCompositor::paint(const WindowScene& scene) {
    // Drawing made straight onto the surface only needs showing; anything else is a request to
    // compose the window anew from the current states.
    if (composeRequested_ || !straightPending_) compose(scene);
    composeRequested_ = false;
    straightPending_ = false;
    return surface_;
}

void WindowCompositor::drawButtonsStraight(std::span<SkinControl> controls) {
    drawButtons(surface_, controls);
    // Only the button areas are repainted; the back buffer keeps the old buttons until the next
    // composition.
    for (const auto& [which, face] : kButtons) drawnStraight(controlIn(controls, which).rect());
}

void WindowCompositor::drawCheckBoxesStraight(std::span<const SkinControl> controls) {
    drawCheckBoxes(surface_, controls);
    for (Control box : kCheckBoxes) drawnStraight(controlIn(controls, box).rect());
}

void WindowCompositor::drawCheckBoxStraight(const SkinControl& box) {
    drawCheckBox(surface_, box);
    drawnStraight(box.rect());
}

void WindowCompositor::drawButtons(QImage& target, std::span<SkinControl> controls) const {
    for (const auto& [which, face] : kButtons) {
        controlIn(controls, which).drawButton(target, picture(face));
    }
}

void WindowCompositor::drawCheckBoxes(QImage& target, std::span<const SkinControl> controls) const {
    for (Control box : kCheckBoxes) drawCheckBox(target, controlIn(controls, box));
}

void WindowCompositor::drawCheckBox(QImage& target, const SkinControl& box) const {
    box.drawCheckBox(target, picture(kCheckedBitmap), picture(kUncheckedBitmap),
                     picture(kDisabledBitmap));
}

void WindowCompositor::drawTexts(QImage& target, const WindowScene& scene) const {
    QPainter painter(&target);
    painter.setFont(font_);
    painter.setBackgroundMode(Qt::TransparentMode);
    const QFontMetrics metrics(font_);
    // Drawing at the baseline shifted down by the ascent puts each text's top-left corner at its
    // point.
    const QPoint baseline(0, metrics.ascent());
    const QColor grey(layout::kDisabledGrey, layout::kDisabledGrey, layout::kDisabledGrey);
    for (const PlacedText& placed : scene.texts) {
        painter.setPen(placed.grey ? grey : QColor(Qt::black));
        painter.drawText(placed.at + baseline, qtText(placed.text));
    }
    // Eliding in the middle keeps both ends of a long path visible within the status line's width.
    const QString status =
        metrics.elidedText(qtText(scene.status), Qt::ElideMiddle, layout::kStatusLine.width());
    painter.setPen(Qt::black);
    painter.drawText(layout::kStatusLine.topLeft() + baseline, status);
}

void WindowCompositor::drawnStraight(QRect area) {
    straightPending_ = true;
    repaint_(area);
}

}  // namespace loadprobe::shell
