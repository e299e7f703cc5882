#pragma once

// The about box: the about picture with the version over its corner, closed only by a click.

#include <QDialog>
#include <QImage>

namespace loadprobe::shell {

inline constexpr QSize kAboutSize{226, 163};
// The box's size before it takes the picture's: 160 x 130 units of its 8-point dialog font.
// The box is centred by this size, so it sits a little above and left of the centre.
inline constexpr QSize kAboutTemplateSize{240, 211};
inline constexpr QPoint kVersionAt{5, 5};

// Where a box of the template size is centred on a screen of that size.
QPoint aboutPosition(QSize screen);

class AboutBox final : public QDialog {
public:
    AboutBox(QWidget* owner, const QImage& picture);

    // Escape and the close command end nothing here.
    void reject() override {}

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QImage picture_;
};

}  // namespace loadprobe::shell
