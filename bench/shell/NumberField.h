#pragma once

// A number field of the main window: a multi-line edit that takes digits only and keeps Enter
// as a line break, so "1", Enter, "9" is two lines and the number is the first one's digits.

#include <QPlainTextEdit>
#include <QString>

namespace loadprobe::shell {

class NumberField final : public QPlainTextEdit {
public:
    explicit NumberField(QWidget* parent);

    // The whole text, line breaks included.
    QString text() const { return toPlainText(); }
    void setText(const QString& text) { setPlainText(text); }
    Qt::Alignment alignment() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
};

}  // namespace loadprobe::shell
