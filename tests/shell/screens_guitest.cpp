// The full-screen test screen and the about box.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include "shell/AboutBox.h"
#include "shell/TestScreen.h"

namespace loadprobe::shell {
namespace {

// The picture is all black except its bottom-right pixel, which is white, so the last pixel of the
// picture can be found on screen once it has been scaled.
QImage testPicture() {
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(Qt::black);
    picture.setPixel(639, 479, qRgb(255, 255, 255));
    return picture;
}

// Only top-level widgets that are visible are counted. This is used to check that entering the
// test screen adds exactly one visible window and that leaving it takes that window away again.
int visibleTopLevels() {
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible()) ++count;
    }
    return count;
}

TEST(TestScreenTest, EnterCoversTheScreenAndLeaveGivesItBack) {
    QWidget mainWindow;
    mainWindow.show();
    TestScreen screen;
    const int before = visibleTopLevels();
    for (int pass = 0; pass < 2; ++pass) {  // a batch enters and leaves again and again
        SCOPED_TRACE(pass);
        // ASSERT stops the pass before shown is used when enter fails.
        ASSERT_TRUE(screen.enter(mainWindow, testPicture()));
        ASSERT_TRUE(screen.active());
        QWidget* shown = screen.window();
        EXPECT_TRUE(shown->isVisible());
        EXPECT_TRUE(shown->isFullScreen());
        EXPECT_EQ(shown->windowTitle(), "VESTRELBENCHWINDOW");
        EXPECT_EQ(shown->geometry(), QGuiApplication::primaryScreen()->geometry());
        EXPECT_TRUE(shown->windowFlags() & Qt::WindowStaysOnTopHint);
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
        EXPECT_EQ(QCursor::pos(), QPoint(0, 0));
        EXPECT_EQ(visibleTopLevels(), before + 1);

        // The picture fills the screen with its shape kept; its last pixel is the white one.
        const QImage seen = shown->grab().toImage();
        // The picture is scaled to fit with its shape kept, and then centred. For example, on a
        // 1920x1080 screen the 640x480 picture becomes 1440x1080, so its last pixel lands at
        // (1679, 1079).
        const QSize size = QSize(640, 480).scaled(shown->size(), Qt::KeepAspectRatio);
        const QPoint corner((shown->width() + size.width()) / 2 - 1,
                            (shown->height() + size.height()) / 2 - 1);
        // The check only asks for some red, so an edge pixel that scaling has blended still
        // passes.
        EXPECT_GT(qRed(seen.pixel(corner)), 0);
        // The alpha byte is masked off, so only the colour of the top-left pixel is compared with
        // black.
        EXPECT_EQ(seen.pixel(0, 0) & 0xffffffu, 0u);

        // Neither Escape nor Alt+F4 ends the test screen; only leave() does.
        QTest::keyClick(shown, Qt::Key_Escape);
        QTest::keyClick(shown, Qt::Key_F4, Qt::AltModifier);
        EXPECT_TRUE(screen.active());
        EXPECT_TRUE(shown->isVisible());

        screen.leave(mainWindow);
        EXPECT_FALSE(screen.active());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(visibleTopLevels(), before);
        EXPECT_TRUE(mainWindow.isVisible());
    }
}

TEST(TestScreenTest, FailedEnterLeavesNothingBehind) {
    QWidget mainWindow;
    mainWindow.show();
    // The provider returns no screen, which makes enter fail.
    TestScreen screen([] { return static_cast<QScreen*>(nullptr); });
    const int before = visibleTopLevels();
    const int windows = static_cast<int>(QApplication::topLevelWidgets().size());
    EXPECT_FALSE(screen.enter(mainWindow, testPicture()));
    EXPECT_FALSE(screen.active());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(visibleTopLevels(), before);
    // The count covers hidden top-level widgets as well, so a failed enter must not leave a window
    // behind, even a hidden one.
    EXPECT_EQ(static_cast<int>(QApplication::topLevelWidgets().size()), windows);
}

TEST(AboutBoxTest, SitsWhereTheTemplateSizeIsCentredAndEndsOnlyByAClick) {
    QImage picture(226, 163, QImage::Format_RGB32);
    picture.fill(qRgb(200, 220, 240));
    QWidget owner;
    AboutBox box(&owner, picture);
    EXPECT_TRUE(box.isModal());
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    EXPECT_EQ(box.geometry(),
              QRect(QPoint(screen.width() / 2 - 120, screen.height() / 2 - 105), QSize(226, 163)));
    // For a 1024x768 screen: (512 - 120, 384 - 105) = (392, 279).
    EXPECT_EQ(aboutPosition(QSize(1024, 768)), QPoint(392, 279));
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));

    // The version is written in black over the picture's top-left corner.
    const QImage seen = box.grab().toImage();
    bool versionDrawn = false;
    for (int y = 5; y < 20; ++y) {
        // The picture's green channel is 220, so any green value below 64 in this band can only
        // come from the dark version text.
        for (int x = 5; x < 80; ++x) versionDrawn |= qGreen(seen.pixel(x, y)) < 64;
    }
    EXPECT_TRUE(versionDrawn);
    // Away from the text, the picture is drawn unchanged: 0xc8dcf0 is (200, 220, 240).
    EXPECT_EQ(seen.pixel(200, 150) & 0xffffffu, 0xc8dcf0u);

    QSignalSpy finished(&box, &QDialog::finished);
    // Escape, close() and reject() do not end the box, and neither does a right click; none of
    // them emits finished.
    QTest::keyClick(&box, Qt::Key_Escape);
    box.close();
    box.reject();
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(finished.count(), 0);
    QTest::mouseClick(&box, Qt::RightButton, {}, QPoint(100, 80));
    EXPECT_TRUE(box.isVisible());
    // Only a left click ends the box. It emits finished once, and the result is 1,
    // QDialog::Accepted.
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(100, 80));
    EXPECT_FALSE(box.isVisible());
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(box.result(), 1);
}

}  // namespace
}  // namespace loadprobe::shell
