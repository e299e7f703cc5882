#include "shell/ShellDialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QString>

#include "shell/AboutBox.h"
#include "shell/QtText.h"

namespace loadprobe::shell {

namespace {

// The longest name (in bytes) a Linux file system takes for one path component.
constexpr size_t kMaxFileName = 255;

QMessageBox::Icon qtIcon(platform::MessageIcon icon) {
    switch (icon) {
        case platform::MessageIcon::Error:
            return QMessageBox::Critical;
        case platform::MessageIcon::Warning:
            return QMessageBox::Warning;
        case platform::MessageIcon::Information:
            return QMessageBox::Information;
        case platform::MessageIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

bool isValidFileName(std::string_view name) {
    return !name.empty() && name.size() <= kMaxFileName &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

void QtDialogs::messageBox(QWidget* owner, std::string_view text, std::string_view title,
                           platform::MessageIcon icon) {
    QMessageBox box(qtIcon(icon), qtText(title), qtText(text), QMessageBox::Ok, owner);
    box.exec();
}

SaveAnswer QtDialogs::saveFile(QWidget& owner, const SaveRequest& request) {
    if (!isValidFileName(request.defaultName)) return {SaveAnswer::Outcome::InvalidName, {}};
    QFileDialog dialog(&owner, qtText(request.title));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The filter reads as its own text; the pattern in brackets is what Qt filters by.
    dialog.setNameFilter(qtText(request.filterText) + " (" + qtText(request.filter) + ")");
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    // A report always replaces the file it is saved to.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.selectFile(qtText(request.defaultName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {SaveAnswer::Outcome::Cancelled, {}};
    }
    return {SaveAnswer::Outcome::Chosen,
            QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString()};
}

void QtDialogs::about(QWidget& owner, const QImage& picture) {
    AboutBox box(&owner, picture);
    box.exec();
}

}  // namespace loadprobe::shell
