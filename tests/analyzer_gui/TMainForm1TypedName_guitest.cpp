// A name typed in the open dialog without a suffix finds the results file whatever the letter
// case of its ".xml", on a real folder with real files; and the window's own dialog goes by it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <string>
#include <vector>

#include "TempDirTest.h"
#include "core/Analyzer.h"
#include "mainform/TMainForm1.h"
#include "mainform/TMainForm1TypedName.h"
#include "mainform/UiTexts.h"
#include "support/ResultsXml.h"

namespace loadscope::testing {
namespace {

namespace fs = std::filesystem;

struct TypedCase {
    const char* name;
    std::vector<std::string> files;  // in the folder; a name ending in '/' is a folder
    std::string typed;               // relative to the folder
    std::string expected;            // relative to the folder
};

class TypedNameTest : public TempDirTest, public ::testing::WithParamInterface<TypedCase> {
protected:
    void makeFiles(const std::vector<std::string>& names) const {
        for (const std::string& name : names) {
            if (name.ends_with('/')) {
                fs::create_directory(path(name));
            } else {
                write(name, "<TestResults/>");
            }
        }
    }
};

TEST_P(TypedNameTest, FindsTheFileOfTheDefaultSuffixInAnyCase) {
    makeFiles(GetParam().files);

    EXPECT_EQ(ui::fileForTypedName(path(GetParam().typed), ui::kDefaultSuffix),
              fs::path(path(GetParam().expected)));
}

INSTANTIATE_TEST_SUITE_P(
    Dialog, TypedNameTest,
    ::testing::Values(
        TypedCase{"lower_case_file", {"normal.xml"}, "normal", "normal.xml"},
        TypedCase{"upper_case_file", {"normal.XML"}, "normal", "normal.XML"},
        TypedCase{"mixed_case_file", {"other.xml", "normal.Xml"}, "normal", "normal.Xml"},
        TypedCase{"no_such_file", {"other.xml", "normal.txt"}, "normal", "normal.XML"},
        TypedCase{"the_default_suffix_first", {"normal.xml", "normal.XML"}, "normal", "normal.XML"},
        TypedCase{"else_first_in_byte_order", {"normal.xml", "normal.xMl"}, "normal", "normal.xMl"},
        TypedCase{"name_case_counts", {"Normal.xml"}, "normal", "normal.XML"},
        TypedCase{"whole_name_only",
                  {"normal2.xml", "normal.xml.bak", "normal.xmlx"},
                  "normal",
                  "normal.XML"},
        TypedCase{"folder_is_no_file", {"normal.xml/"}, "normal", "normal.XML"},
        TypedCase{"typed_suffix_kept", {"normal.xml"}, "normal.XML", "normal.XML"},
        TypedCase{"other_typed_suffix_kept", {"normal.xml"}, "normal.txt", "normal.txt"},
        TypedCase{"in_a_subfolder", {"runs/", "runs/normal.xml"}, "runs/normal", "runs/normal.xml"},
        TypedCase{"missing_folder", {}, "missing/normal", "missing/normal.XML"}),
    [](const auto& info) { return std::string(info.param.name); });

class OpenDialogTest : public TempDirTest {};

// Types `name` into the open dialog once it is up, in `folder`, and presses Open.
void typeIntoOpenDialog(const QString& folder, const QString& name) {
    QTimer::singleShot(0, [folder, name] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            ADD_FAILURE() << "no open dialog";
            return;
        }
        dialog->setDirectory(folder);
        dialog->selectFile(name);
        static_cast<QDialog*>(dialog)->accept();  // the Open button
    });
}

TEST_F(OpenDialogTest, ATypedNameWithoutSuffixOpensItsLowerCaseXmlFile) {
    write("normal.xml", resultsXml(threeSets()));
    ui::TMainForm1 window(ui::makeQtDialogs(), ui::ChartView::Animation::Off);
    window.show();

    typeIntoOpenDialog(QString::fromStdString(path("")), "normal");
    QTest::mouseClick(&window.SpeedButton1(), Qt::LeftButton);

    EXPECT_EQ(window.windowTitle().toStdString(), std::string(kCaptionWithFile) + "normal.xml");
    EXPECT_EQ(window.StringGrid1().columnCount(), 4);
}

}  // namespace
}  // namespace loadscope::testing
