// The window saving its results onto a real full or read-only file system: the box and the
// status line say so, and nothing partial is left under the results file's name.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "ShellFixture.h"
#include "support/SmallFileSystem.h"

namespace loadprobe::testing {
namespace {

using shell::Control;

TEST_F(ShellTest, ASaveTheDiskRefusesLeavesNothingUnderTheName) {
    const std::string name = "VL3D_Tuesday_04_November_2003_15_22_30.xml";
    struct Case {
        const char* name;
        SmallFileSystem::Kind kind;
        std::string box;
        int error;
    };
    const Case cases[] = {
        {"full disk", SmallFileSystem::Kind::Full, "Cannot save " + name, ENOSPC},
        {"read-only", SmallFileSystem::Kind::ReadOnly, std::strerror(EROFS), EROFS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmallFileSystem disk("disk", c.kind);
        if (!disk.mounted()) GTEST_SKIP() << disk.reason();
        const auto home = std::filesystem::current_path();
        std::filesystem::current_path(disk.path());
        {
            shell::MainWindow& w = open();
            w.timeEdit().setText("0");
            dialogs.messages.clear();
            clickInside(Control::Start);
            EXPECT_EQ(w.status(), "Cannot save " + name + ": " + std::strerror(c.error));
            ASSERT_EQ(dialogs.messages.size(), 1u);
            EXPECT_EQ(dialogs.messages[0].text, c.box);
            EXPECT_EQ(dialogs.messages[0].title, "Error");
        }
        window.reset();
        std::filesystem::current_path(home);
        for (const auto& file : disk.files()) {
            EXPECT_EQ(file.find("VL3D_"), std::string::npos) << file;
        }
    }
}

}  // namespace
}  // namespace loadprobe::testing
