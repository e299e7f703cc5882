/*
 * Puts the comparison window's file choice and message boxes behind the CompareDialogs interface.
 * makeCompareDialogs returns a Qt-backed implementation of it.
 */
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>

#include "scaling/CompareTexts.h"
#include "scaling/CompareWindow.h"

namespace loadscope::ui {

namespace {

class QtCompareDialogs final : public CompareDialogs {
public:
    std::optional<std::string> chooseSaveFile(QWidget& parent, const SaveTarget& target) override {
        QFileDialog dialog(&parent, target.title);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilter(target.filter);
        dialog.setDefaultSuffix(target.suffix);
        // Cancelling the dialog, or accepting it with no file selected, yields nullopt.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            return std::nullopt;
        }
        // encodeName gives the chosen name in the file system's 8-bit encoding, the same encoding
        // QFile::decodeName reads back when the table shows paths.
        return QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString();
    }

    void messageBox(QWidget* parent, const std::string& text, const std::string& details) override {
        QMessageBox box(QMessageBox::NoIcon, kCompareCaption, QString::fromStdString(text),
                        QMessageBox::Ok, parent);
        // Details are set only when there are some, so the box shows no details button otherwise.
        if (!details.empty()) box.setDetailedText(QString::fromStdString(details));
        box.exec();
    }
};

}  // namespace

std::unique_ptr<CompareDialogs> makeCompareDialogs() {
    return std::make_unique<QtCompareDialogs>();
}

}  // namespace loadscope::ui
