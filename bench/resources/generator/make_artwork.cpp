// make_artwork: draws every picture of loadprobe (window skin, test screen, about picture) and
// the two program icons from shapes and text, and writes them as PNG files named by their ids.
//
//   lp-artwork <output folder>
//
// The build uses the PNG files checked in under bench/resources/images/; this program only
// redraws them (scripts/make-artwork.sh). The fonts are loaded from their files rather than
// by family name so that a machine with other fonts installed draws the same pictures.

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QStringList>
#include <QTextStream>
#include <cmath>
#include <functional>
#include <vector>

namespace {

constexpr auto kSansRegular = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
constexpr auto kSansBold = "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf";
constexpr auto kDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

struct Fonts {
    QString sans;    // text of buttons, titles and the credit line
    QString symbol;  // the question mark of the About button
};

QFont font(const QString& family, int pixelSize, bool bold) {
    QFont f(family);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

// A picture without alpha: the window copies and blends these pixel by pixel.
QImage opaque(int width, int height, const QColor& fill) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

QImage transparent(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

int lerpChannel(int from, int to, int step, int steps) {
    return static_cast<int>(std::lround(from + (to - from) * static_cast<double>(step) / steps));
}

// 701: the window's background. The panels are black exactly where the device list and the
// three number fields sit, so that the child controls' frames never show the gradient.
QImage background() {
    constexpr int kWidth = 450;
    constexpr int kHeight = 448;
    QImage image = opaque(kWidth, kHeight, Qt::black);
    for (int y = 0; y < kHeight; ++y) {
        const QRgb row =
            qRgb(lerpChannel(240, 171, y, kHeight - 1), lerpChannel(240, 184, y, kHeight - 1),
                 lerpChannel(240, 204, y, kHeight - 1));
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        std::fill(line, line + kWidth, row);
    }
    const QRect panels[] = {
        {20, 40, 405, 93}, {160, 150, 60, 16}, {160, 180, 60, 16}, {160, 320, 60, 16}};
    for (const QRect& panel : panels) {
        for (int y = panel.top(); y <= panel.bottom(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            std::fill(line + panel.left(), line + panel.right() + 1, qRgb(0, 0, 0));
        }
    }
    return image;
}

// 702: the still picture of the full-screen test screen.
QImage testScreen(const Fonts& fonts) {
    QImage image = opaque(640, 480, Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::white);
    p.setFont(font(fonts.sans, 72, true));
    p.drawText(QPoint(40, 350), QStringLiteral("TESTING"));
    p.drawText(QPoint(40, 435), QStringLiteral("PLEASE WAIT"));
    return image;
}

// 703, 706, 708: a dark face with a bevel; the window blends it half into the background and
// fully while the mouse is over it, so the face needs contrast of its own.
QImage buttonFace(int width, int height, const QString& text, const QFont& textFont) {
    QImage image = opaque(width, height, Qt::black);
    QPainter p(&image);
    QLinearGradient fill(0, 0, 0, height);
    fill.setColorAt(0.0, QColor(78, 108, 160));
    fill.setColorAt(1.0, QColor(28, 46, 86));
    p.fillRect(image.rect(), fill);
    p.setPen(QColor(140, 170, 215));
    p.drawLine(1, 1, width - 2, 1);
    p.drawLine(1, 1, 1, height - 2);
    p.setPen(QColor(12, 20, 42));
    p.drawRect(0, 0, width - 1, height - 1);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(textFont);
    p.setPen(Qt::white);
    p.drawText(image.rect(), Qt::AlignCenter, text);
    return image;
}

enum class Box { Checked, Unchecked, Disabled };

// 704, 705, 707: drawn pixel by pixel; at 13 x 13 anti-aliasing only blurs the cross.
QImage checkBox(Box look) {
    const bool disabled = look == Box::Disabled;
    QImage image = opaque(13, 13, disabled ? QColor(214, 214, 214) : QColor(255, 255, 255));
    const QRgb frame = disabled ? qRgb(150, 150, 150) : qRgb(36, 44, 64);
    const QRgb shade = disabled ? qRgb(196, 196, 196) : qRgb(200, 206, 218);
    for (int i = 0; i < 13; ++i) {
        image.setPixel(i, 0, frame);
        image.setPixel(i, 12, frame);
        image.setPixel(0, i, frame);
        image.setPixel(12, i, frame);
    }
    for (int i = 1; i < 12; ++i) {  // a sunken inner edge
        image.setPixel(i, 1, shade);
        image.setPixel(1, i, shade);
    }
    if (look == Box::Checked) {
        const QRgb ink = qRgb(0, 0, 0);
        for (int i = 3; i <= 9; ++i) {
            image.setPixel(i, i, ink);
            image.setPixel(12 - i, i, ink);
            if (i < 9) {
                image.setPixel(i + 1, i, ink);
                image.setPixel(11 - i, i, ink);
            }
        }
    }
    return image;
}

// A listener seen from above: head, nose pointing up, two ears.
void drawListener(QPainter& p, QPointF centre, qreal radius, const QColor& colour) {
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(centre, radius, radius);
    QPainterPath nose;
    nose.moveTo(centre + QPointF(-radius * 0.35, -radius * 0.85));
    nose.lineTo(centre + QPointF(0, -radius * 1.35));
    nose.lineTo(centre + QPointF(radius * 0.35, -radius * 0.85));
    nose.closeSubpath();
    p.drawPath(nose);
    p.drawEllipse(centre + QPointF(-radius, 0), radius * 0.28, radius * 0.45);
    p.drawEllipse(centre + QPointF(radius, 0), radius * 0.28, radius * 0.45);
}

// Rings of sound around the listener, fading outwards, and sources on an orbit around it.
void drawSoundField(QPainter& p, QPointF centre, qreal firstRing, qreal ringStep, int rings,
                    const QColor& waveColour, qreal penWidth) {
    for (int i = 0; i < rings; ++i) {
        QColor c = waveColour;
        c.setAlphaF(waveColour.alphaF() * (1.0 - 0.22 * i));
        p.setPen(QPen(c, penWidth, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        const qreal r = firstRing + ringStep * i;
        const QRectF box(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
        // Two arcs on each side leave the front and the back open: waves reaching the ears.
        p.drawArc(box, 16 * 20, 16 * 140);
        p.drawArc(box, 16 * 200, 16 * 140);
    }
}

void drawSources(QPainter& p, QPointF centre, qreal orbit, qreal dot, const QColor& colour) {
    const qreal angles[] = {30.0, 145.0, 250.0};
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    for (const qreal degrees : angles) {
        const qreal a = qDegreesToRadians(degrees);
        p.drawEllipse(centre + QPointF(orbit * std::cos(a), -orbit * std::sin(a)), dot, dot);
    }
}

// 800: the about picture. The box writes its version text in black over the top-left corner,
// so that corner stays light and empty.
QImage aboutPicture(const Fonts& fonts) {
    constexpr int kWidth = 226;
    constexpr int kHeight = 163;
    constexpr int kCreditBand = 20;
    QImage image = opaque(kWidth, kHeight, Qt::white);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, kHeight - kCreditBand);
    sky.setColorAt(0.0, QColor(250, 251, 253));
    sky.setColorAt(0.35, QColor(238, 242, 249));
    sky.setColorAt(1.0, QColor(190, 204, 228));
    p.fillRect(0, 0, kWidth, kHeight - kCreditBand, sky);
    p.fillRect(0, kHeight - kCreditBand, kWidth, kCreditBand, QColor(26, 38, 70));

    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QPointF listener(172, 98);
    p.setPen(QPen(QColor(110, 130, 170), 1, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(listener, 38, 38);
    drawSoundField(p, listener, 16, 9, 3, QColor(40, 80, 160, 220), 2.0);
    drawSources(p, listener, 38, 4, QColor(232, 132, 40));
    drawListener(p, listener, 8, QColor(26, 38, 70));

    p.setPen(QColor(24, 44, 96));
    p.setFont(font(fonts.sans, 20, true));
    p.drawText(QPoint(8, 46), QStringLiteral("Vestrel 3DSound"));
    p.setPen(QColor(60, 70, 92));
    p.setFont(font(fonts.sans, 12, false));
    p.drawText(QPoint(9, 64), QStringLiteral("CPU Utilization test"));

    p.setPen(QColor(220, 228, 244));
    p.setFont(font(fonts.sans, 10, false));
    p.drawText(QRect(0, kHeight - kCreditBand, kWidth, kCreditBand), Qt::AlignCenter,
               QStringLiteral("loadprobe for Linux - OpenAL Soft + Qt"));
    return image;
}

QPainterPath iconTile() {
    QPainterPath tile;
    tile.addRoundedRect(QRectF(12, 12, 232, 232), 44, 44);
    return tile;
}

// 124: loadprobe's icon, the about picture's listener and sound field on a dark tile.
QImage programIcon() {
    QImage image = transparent(256, 256);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 12, 0, 244);
    fill.setColorAt(0.0, QColor(62, 100, 168));
    fill.setColorAt(1.0, QColor(18, 30, 66));
    p.fillPath(iconTile(), fill);
    const QPointF listener(128, 134);
    p.setPen(QPen(QColor(255, 255, 255, 90), 3, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(listener, 86, 86);
    drawSoundField(p, listener, 40, 20, 3, QColor(255, 255, 255, 230), 9.0);
    drawSources(p, listener, 86, 11, QColor(250, 170, 60));
    drawListener(p, listener, 20, Qt::white);
    return image;
}

// loadscope's icon: a small line chart, one jagged series and its smoothed companion.
QImage analyzerIcon() {
    QImage image = transparent(256, 256);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(iconTile(), QColor(244, 247, 252));
    p.setPen(QPen(QColor(70, 90, 130), 6));
    p.setBrush(Qt::NoBrush);
    p.drawPath(iconTile());

    const QRectF plot(48, 44, 168, 156);
    p.setPen(QPen(QColor(206, 214, 228), 3));
    for (int i = 1; i <= 3; ++i) {
        const qreal y = plot.top() + plot.height() * i / 4;
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }
    p.setPen(QPen(QColor(40, 52, 80), 7, Qt::SolidLine, Qt::SquareCap));
    p.drawLine(plot.bottomLeft(), plot.topLeft());
    p.drawLine(plot.bottomLeft(), plot.bottomRight());

    const std::vector<qreal> raw = {0.45, 0.62, 0.38, 0.70, 0.52, 0.95, 0.48, 0.66, 0.41, 0.58};
    const std::vector<qreal> smooth = {0.50, 0.53, 0.55, 0.57, 0.56, 0.58, 0.57, 0.56, 0.55, 0.55};
    const auto polyline = [&](const std::vector<qreal>& values) {
        QPolygonF line;
        for (std::size_t i = 0; i < values.size(); ++i) {
            const qreal x = plot.left() + 10 + (plot.width() - 18) * i / (values.size() - 1);
            line << QPointF(x, plot.bottom() - 8 - (plot.height() - 16) * values[i]);
        }
        return line;
    };
    p.setPen(QPen(QColor(40, 96, 210), 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(polyline(raw));
    p.setPen(QPen(QColor(236, 124, 40), 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(polyline(smooth));
    return image;
}

struct Picture {
    QString name;
    bool alpha;
    std::function<QImage()> draw;
};

std::vector<Picture> pictures(const Fonts& fonts) {
    const QFont face = font(fonts.sans, 12, true);
    return {
        {"701", false, background},
        {"702", false, [&] { return testScreen(fonts); }},
        {"703", false, [=] { return buttonFace(140, 20, "Start benchmark", face); }},
        {"704", false, [] { return checkBox(Box::Checked); }},
        {"705", false, [] { return checkBox(Box::Unchecked); }},
        {"706", false, [=] { return buttonFace(45, 15, "Save log", font(fonts.sans, 9, true)); }},
        {"707", false, [] { return checkBox(Box::Disabled); }},
        {"708", false, [=] { return buttonFace(20, 20, "?", font(fonts.symbol, 14, true)); }},
        {"800", false, [&] { return aboutPicture(fonts); }},
        {"124", true, programIcon},
        {"loadscope", true, analyzerIcon},
    };
}

bool loadFont(const char* path, QString& family) {
    const int id = QFontDatabase::addApplicationFont(QString::fromUtf8(path));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (id < 0 || families.isEmpty()) {
        QTextStream(stderr) << "lp-artwork: cannot load font " << path
                            << " (Debian packages fonts-liberation, fonts-dejavu-core)\n";
        return false;
    }
    family = families.first();
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: lp-artwork <output folder>\n";
        return 2;
    }
    Fonts fonts;
    QString bold;
    if (!loadFont(kSansRegular, fonts.sans) || !loadFont(kSansBold, bold) ||
        !loadFont(kDejaVuBold, fonts.symbol)) {
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(QStringLiteral("."))) {
        QTextStream(stderr) << "lp-artwork: cannot create " << out.path() << "\n";
        return 1;
    }
    int failures = 0;
    for (const Picture& picture : pictures(fonts)) {
        const QImage image = picture.draw().convertToFormat(picture.alpha ? QImage::Format_ARGB32
                                                                          : QImage::Format_RGB888);
        const QString path = out.filePath(picture.name + QStringLiteral(".png"));
        if (!image.save(path, "PNG")) {
            QTextStream(stderr) << "lp-artwork: cannot write " << path << "\n";
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
