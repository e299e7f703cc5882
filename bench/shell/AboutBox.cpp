/*
 * Shows the about picture in a frameless modal dialog, writes the version text in black over its
 * top-left corner, and ends only on a left click or double click, both with result 1. Close
 * requests are ignored, so a click is the only way out.
 */
#include "shell/AboutBox.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "engine/Texts.h"
#include "shell/TextFont.h"

namespace loadprobe::shell {

QPoint aboutPosition(QSize screen) {
    // Centres the larger template size, not the box's own size. On a 1920 x 1080 screen this gives
    // (840, 435), so the 226 x 163 box sits slightly up and left of centre.
    return {screen.width() / 2 - kAboutTemplateSize.width() / 2,
            screen.height() / 2 - kAboutTemplateSize.height() / 2};
}

AboutBox::AboutBox(QWidget* owner, const QImage& picture)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), picture_(picture) {
    setModal(true);
    setFont(dialogFont());
    const QScreen* screen =
        owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->geometry().size() : QSize();
    setGeometry(QRect(aboutPosition(screenSize), kAboutSize));
    setFixedSize(kAboutSize);
}

void AboutBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.drawImage(QPoint(0, 0), picture_, QRect(QPoint(0, 0), kAboutSize));
    painter.setPen(Qt::black);
    painter.setFont(font());
    const QFontMetrics metrics(font());
    // drawText takes a baseline, so adding the ascent puts the text's top edge at kVersionAt.
    painter.drawText(kVersionAt + QPoint(0, metrics.ascent()), engine::text::kVersion);
}

void AboutBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) done(1);
}

void AboutBox::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) done(1);
}

void AboutBox::closeEvent(QCloseEvent* event) {
    event->ignore();
}

}  // namespace loadprobe::shell
