// The skin's pixels: the highlight blend, the unblended check boxes, hit areas, and copies that
// run past the target's edge.

#include <gtest/gtest.h>

#include <QImage>

#include "shell/SkinControl.h"

namespace loadprobe::shell {
namespace {

QImage filled(QSize size, QRgb colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The 32 bits as stored, fourth byte included.
uint32_t rawPixel(const QImage& image, int x, int y) {
    return reinterpret_cast<const uint32_t*>(image.constScanLine(y))[x];
}

TEST(SkinControlTest, ButtonBlendsFaceOverTheSavedBackground) {
    QImage background = filled({100, 100}, qRgb(10, 20, 30));
    background.setPixel(41, 51, qRgb(255, 255, 255));
    SkinControl button(QRect(40, 50, 4, 3), background);
    background.fill(qRgb(99, 99, 99));  // saved at creation: later changes do not matter
    const QImage face = filled({4, 3}, qRgb(250, 200, 100));
    QImage target = filled({100, 100}, qRgb(1, 2, 3));

    struct Case {
        int level;
        uint32_t plain;   // over (10, 20, 30)
        uint32_t bright;  // over (255, 255, 255)
    };
    // (bg * (255 - level) + face * level) >> 8 per channel; the fourth byte is 0.
    for (const Case& c : {Case{128, 0x00816d40u, 0x00fbe2b0u}, Case{255, 0x00f9c763u, 0x00f9c763u},
                          Case{0, 0x0009131du, 0x00fefefeu}}) {
        SCOPED_TRACE(c.level);
        button.blendLevel = c.level;
        button.drawButton(target, face);
        EXPECT_EQ(rawPixel(target, 40, 50), c.plain);
        EXPECT_EQ(rawPixel(target, 41, 51), c.bright);
        EXPECT_EQ(rawPixel(button.composed(), 0, 0), c.plain);
        EXPECT_EQ(target.pixel(44, 50), qRgb(1, 2, 3));  // right of the button
        EXPECT_EQ(target.pixel(40, 53), qRgb(1, 2, 3));  // below it
    }
}

TEST(SkinControlTest, CheckBoxCopiesThePictureForItsState) {
    const QImage on = filled({13, 13}, qRgb(0, 200, 0));
    const QImage off = filled({13, 13}, qRgb(200, 0, 0));
    const QImage grey = filled({13, 13}, qRgb(128, 128, 128));
    SkinControl box(QRect(20, 210, 13, 13), filled({450, 448}, qRgb(240, 240, 240)));
    QImage target = filled({450, 450}, 0);
    box.blendLevel = 255;  // never used for boxes
    struct Case {
        bool checked, disabled;
        QRgb shown;
    };
    for (const Case& c : {Case{true, false, qRgb(0, 200, 0)}, Case{false, false, qRgb(200, 0, 0)},
                          Case{true, true, qRgb(128, 128, 128)}}) {
        box.checked = c.checked;
        box.disabled = c.disabled;
        box.drawCheckBox(target, on, off, grey);
        EXPECT_EQ(target.pixel(20, 210), c.shown);
        EXPECT_EQ(target.pixel(32, 222), c.shown);
        EXPECT_EQ(target.pixel(33, 223), qRgb(0, 0, 0));
    }
}

TEST(SkinControlTest, OnlyPointsStrictlyInsideAnEnabledControlToggleIt) {
    SkinControl box(QRect(20, 210, 13, 13), QImage());
    struct Case {
        QPoint point;
        bool inside;
    };
    const Case cases[] = {{{20, 210}, false}, {{21, 210}, false}, {{20, 211}, false},
                          {{21, 211}, true},  {{32, 222}, true},  {{33, 222}, false},
                          {{32, 223}, false}, {{26, 216}, true},  {{0, 0}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x() << "," << c.point.y());
        const bool was = box.checked;
        EXPECT_EQ(box.hitToggle(c.point), c.inside);
        EXPECT_EQ(box.checked, c.inside ? !was : was);
    }
    const bool kept = box.checked;
    box.disabled = true;
    EXPECT_FALSE(box.hitToggle({26, 216}));
    EXPECT_EQ(box.checked, kept);
}

TEST(SkinControlTest, CopiesAreClippedToTheTarget) {
    QImage target = filled({10, 10}, qRgb(1, 1, 1));
    copyPixels(target, 7, -2, filled({5, 5}, qRgb(9, 9, 9)));
    EXPECT_EQ(target.pixel(7, 0), qRgb(9, 9, 9));
    EXPECT_EQ(target.pixel(9, 2), qRgb(9, 9, 9));
    EXPECT_EQ(target.pixel(9, 3), qRgb(1, 1, 1));
    EXPECT_EQ(target.pixel(6, 0), qRgb(1, 1, 1));
    copyPixels(target, 20, 20, filled({5, 5}, qRgb(9, 9, 9)));  // wholly outside: nothing
    copyPixels(target, 0, 0, QImage());
    EXPECT_EQ(target.pixel(0, 0), qRgb(1, 1, 1));
    // Part of a source: its top-left pixel lands at (x, y), also when the part runs off it.
    QImage source = filled({4, 4}, qRgb(2, 2, 2));
    source.setPixel(1, 1, qRgb(5, 5, 5));
    source.setPixel(3, 3, qRgb(6, 6, 6));
    copyPixels(target, 0, 0, source, QRect(1, 1, 5, 5));
    EXPECT_EQ(target.pixel(0, 0), qRgb(5, 5, 5));
    EXPECT_EQ(target.pixel(2, 2), qRgb(6, 6, 6));
    EXPECT_EQ(target.pixel(3, 3), qRgb(1, 1, 1));
    // A control at the picture's edge saves black where the picture ends.
    SkinControl edge(QRect(8, 8, 4, 4), filled({10, 10}, qRgb(50, 50, 50)));
    edge.blendLevel = 0;
    QImage out = filled({20, 20}, qRgb(7, 7, 7));
    edge.drawButton(out, QImage());
    EXPECT_EQ(rawPixel(out, 8, 8), 0x313131u);
    EXPECT_EQ(rawPixel(out, 11, 11), 0u);
}

}  // namespace
}  // namespace loadprobe::shell
