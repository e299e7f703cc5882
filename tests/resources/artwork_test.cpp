// The pictures as the window finds them: linked in as Qt resources, with the sizes the layout
// is built on, and the background's black panels exactly under the child controls.

#include "resources/Artwork.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <array>
#include <cmath>

namespace {

struct Expected {
    const char* path;
    int width;
    int height;
    bool opaque;  // the skin copies and blends these as 24-bit pixels
};

constexpr std::array<Expected, 10> kPictures = {{
    {":/bitmaps/701", 450, 448, true},
    {":/bitmaps/702", 640, 480, true},
    {":/bitmaps/703", 140, 20, true},
    {":/bitmaps/704", 13, 13, true},
    {":/bitmaps/705", 13, 13, true},
    {":/bitmaps/706", 45, 15, true},
    {":/bitmaps/707", 13, 13, true},
    {":/bitmaps/708", 20, 20, true},
    {":/bitmaps/800", 226, 163, true},
    {":/icons/124", 256, 256, false},
}};

QImage load(const char* path) {
    return QImage(QString::fromLatin1(path));
}

TEST(Artwork, EveryPictureLoadsFromTheResourcesWithItsSize) {
    for (const Expected& picture : kPictures) {
        SCOPED_TRACE(picture.path);
        const QImage image = load(picture.path);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(picture.width, picture.height));
        if (picture.opaque) {
            EXPECT_FALSE(image.hasAlphaChannel());
        }
    }
    EXPECT_EQ(loadprobe::resources::bitmapPath(701), QStringLiteral(":/bitmaps/701"));
    EXPECT_EQ(loadprobe::resources::iconPath(loadprobe::resources::kProgramIcon),
              QStringLiteral(":/icons/124"));
}

QRgb gradientAt(int row) {
    const auto channel = [row](int top, int bottom) {
        return static_cast<int>(std::lround(top + (bottom - top) * row / 447.0));
    };
    return qRgb(channel(240, 171), channel(240, 184), channel(240, 204));
}

// Device list, sample rate field, buffer count field, time field.
constexpr std::array<QRect, 4> kPanels = {{
    {20, 40, 405, 93},
    {160, 150, 60, 16},
    {160, 180, 60, 16},
    {160, 320, 60, 16},
}};

bool inAnyPanel(QPoint p) {
    for (const QRect& panel : kPanels) {
        if (panel.contains(p)) return true;
    }
    return false;
}

// Every pixel: black inside a panel, the gradient of its row everywhere else. This covers the
// first and last rows and the pixel just outside each edge of each panel.
TEST(Artwork, BackgroundIsTheRowGradientWithBlackPanelsExactlyUnderTheControls) {
    const QImage image = load(":/bitmaps/701").convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.size(), QSize(450, 448));
    EXPECT_EQ(gradientAt(0), qRgb(240, 240, 240));
    EXPECT_EQ(gradientAt(447), qRgb(171, 184, 204));
    int wrong = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb expected = inAnyPanel({x, y}) ? qRgb(0, 0, 0) : gradientAt(y);
            const QRgb actual = image.pixel(x, y) | 0xff000000u;
            if (actual != expected && ++wrong <= 5) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << actual
                              << ", expected " << expected;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(Artwork, TestScreenIsBlackWithWhiteWordsAtTheLowerLeft) {
    const QImage image = load(":/bitmaps/702").convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.size(), QSize(640, 480));
    const auto isWhite = [&](int x, int y) { return qGray(image.pixel(x, y)) > 240; };
    EXPECT_EQ(image.pixel(0, 0) | 0xff000000u, qRgb(0, 0, 0));
    int whiteLowerLeft = 0;
    int whiteTopHalf = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            if (!isWhite(x, y)) continue;
            if (y < 240) ++whiteTopHalf;
            if (x < 320 && y >= 240) ++whiteLowerLeft;
        }
    }
    EXPECT_GT(whiteLowerLeft, 500);
    EXPECT_EQ(whiteTopHalf, 0);
}

TEST(Artwork, CheckedUncheckedAndDisabledBoxesDiffer) {
    const std::array<const char*, 3> paths = {":/bitmaps/704", ":/bitmaps/705", ":/bitmaps/707"};
    for (std::size_t i = 0; i < paths.size(); ++i) {
        for (std::size_t j = i + 1; j < paths.size(); ++j) {
            const QImage a = load(paths[i]).convertToFormat(QImage::Format_RGB32);
            const QImage b = load(paths[j]).convertToFormat(QImage::Format_RGB32);
            int differing = 0;
            for (int y = 0; y < 13; ++y) {
                for (int x = 0; x < 13; ++x) differing += a.pixel(x, y) != b.pixel(x, y);
            }
            // A handful of pixels would not be told apart on screen.
            EXPECT_GE(differing, 13) << paths[i] << " against " << paths[j];
        }
    }
}

// The version text is written in black over this corner, so it must stay light and plain.
TEST(Artwork, AboutPictureKeepsItsTopLeftCornerLightAndPlain) {
    const QImage image = load(":/bitmaps/800").convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.size(), QSize(226, 163));
    int lowest = 255;
    int highest = 0;
    for (int y = 0; y <= 22; ++y) {
        for (int x = 0; x <= 100; ++x) {
            lowest = std::min(lowest, qGray(image.pixel(x, y)));
            highest = std::max(highest, qGray(image.pixel(x, y)));
        }
    }
    EXPECT_GE(lowest, 220);
    EXPECT_LE(highest - lowest, 16);
}

TEST(Artwork, DesktopEntriesValidate) {
    const QString validator =
        QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty()) GTEST_SKIP() << "desktop-file-validate is not installed";
    const QString source = QStringLiteral(LOADPROBE_SOURCE_DIR);
    const QStringList entries = {source + "/bench/resources/loadprobe.desktop",
                                 source + "/analyzer/resources/loadscope.desktop"};
    for (const QString& entry : entries) {
        SCOPED_TRACE(entry.toStdString());
        ASSERT_TRUE(QFileInfo::exists(entry));
        QProcess check;
        check.setProcessChannelMode(QProcess::MergedChannels);
        check.start(validator, {entry});
        ASSERT_TRUE(check.waitForFinished(60000));
        const QByteArray output = check.readAll();
        EXPECT_EQ(check.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(check.exitCode(), 0) << output.toStdString();
        // Hints and warnings too: they mean a menu shows the entry oddly.
        EXPECT_TRUE(output.trimmed().isEmpty()) << output.toStdString();
    }
}

}  // namespace
