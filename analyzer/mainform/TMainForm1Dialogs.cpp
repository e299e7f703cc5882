#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>

#include "mainform/TMainForm1.h"
#include "mainform/TMainForm1TypedName.h"
#include "mainform/UiTexts.h"

namespace loadscope::ui {

namespace {

class QtDialogs final : public FormDialogs {
public:
    std::optional<std::string> chooseFile(QWidget& parent) override {
        QFileDialog dialog(&parent, kOpenDialogTitle);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // A typed name that does not exist is handed on; the load then stops without a word.
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilters({kXmlFilter, kAllFilesFilter});
        // The dialog gets no default suffix of its own: it would make a typed "normal" into
        // normal.XML whatever the folder holds, and normal.xml would never be found.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            return std::nullopt;
        }
        const std::string chosen =
            QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString();
        return fileForTypedName(chosen, kDefaultSuffix).string();
    }

    void messageBox(QWidget& parent, const std::string& text) override {
        QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(),
                        QString::fromStdString(text), QMessageBox::Ok, &parent);
        box.exec();
    }
};

}  // namespace

std::unique_ptr<FormDialogs> makeQtDialogs() {
    return std::make_unique<QtDialogs>();
}

}  // namespace loadscope::ui
