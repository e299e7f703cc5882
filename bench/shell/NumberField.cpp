#include "shell/NumberField.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextOption>
#include <algorithm>

namespace loadprobe::shell {

namespace {

// The digits the number is read from; other scripts' digits would read as no number at all.
bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Typed text that is neither a digit nor a control character stays out of the field.
bool refused(const QString& typed) {
    return std::any_of(typed.begin(), typed.end(),
                       [](QChar c) { return c.isPrint() && !isDigit(c); });
}

}  // namespace

NumberField::NumberField(QWidget* parent) : QPlainTextEdit(parent) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab moves on to the next control, as in every field of the window; only Enter stays.
    setTabChangesFocus(true);
    document()->setDocumentMargin(0);
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(Qt::AlignRight);
    document()->setDefaultTextOption(option);
}

Qt::Alignment NumberField::alignment() const {
    return document()->defaultTextOption().alignment();
}

void NumberField::keyPressEvent(QKeyEvent* event) {
    const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
    if (!shortcut && refused(event->text())) {
        event->ignore();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void NumberField::insertFromMimeData(const QMimeData* source) {
    // Pasted text keeps its digits and line breaks, like typed text.
    QString kept;
    for (QChar c : source->text()) {
        if (isDigit(c) || c == u'\n') kept.append(c);
    }
    insertPlainText(kept);
}

}  // namespace loadprobe::shell
