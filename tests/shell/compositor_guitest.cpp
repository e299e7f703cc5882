// The window's pixels between paints: what is drawn straight onto the surface shows at once and
// stays out of the back buffer, and a paint composes anew unless only straight drawing came
// since the last one.

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <optional>
#include <string>
#include <vector>

#include "ShellFixture.h"
#include "resources/Artwork.h"
#include "shell/Layout.h"
#include "shell/SkinBitmap.h"
#include "shell/WindowCompositor.h"

namespace loadprobe::testing {
namespace {

using shell::Control;

class CompositorTest : public ::testing::Test {
protected:
    CompositorTest() {
        for (QRect place : shell::kControlRects) {
            controls.emplace_back(place, compositor.picture(shell::kBackgroundBitmap));
        }
    }

    shell::SkinControl& control(Control c) { return controls[static_cast<size_t>(c)]; }
    shell::WindowScene scene() { return {controls, {}, {}, std::nullopt}; }

    // Whether the box's place in image shows the checked picture.
    bool showsChecked(const QImage& image, Control box) {
        const QRect place = control(box).rect();
        return image.copy(place) == compositor.picture(shell::kCheckedBitmap);
    }

    ScriptedDialogs dialogs;
    std::vector<QRect> repainted;
    shell::WindowCompositor compositor{resources::bitmapRoot(), dialogs,
                                       [this](QRect area) { repainted.push_back(area); }};
    std::vector<shell::SkinControl> controls;
};

TEST_F(CompositorTest, APaintComposesUnlessOnlyStraightDrawingCameSinceTheLast) {
    // What happens between two paints: "straight" draws the wave box straight onto the surface,
    // "invalidate" asks for a composition. Meanwhile the batch box is ticked without drawing;
    // only a composition takes it into the back buffer.
    struct Case {
        std::vector<std::string> between;
        bool composes;
    };
    const std::vector<Case> cases = {
        {{"straight"}, false},
        {{}, true},  // a paint the display asked for
        {{"invalidate"}, true},
        {{"straight", "invalidate"}, true},
        {{"invalidate", "straight"}, true},
        {{"straight", "straight"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.between));
        control(Control::Batch).checked = false;
        compositor.invalidate(shell::layout::kBatchBox);
        compositor.paint(scene());
        ASSERT_FALSE(showsChecked(compositor.backBuffer(), Control::Batch));

        control(Control::Batch).checked = true;
        for (const std::string& event : c.between) {
            if (event == "straight") {
                compositor.drawCheckBoxStraight(control(Control::ExternalWave));
            } else {
                compositor.invalidate(shell::layout::kTestArea);
            }
        }
        const QImage& shown = compositor.paint(scene());
        EXPECT_EQ(&shown, &compositor.surface());
        EXPECT_EQ(showsChecked(compositor.backBuffer(), Control::Batch), c.composes);
        EXPECT_EQ(showsChecked(shown, Control::Batch), c.composes);
    }
}

TEST_F(CompositorTest, StraightDrawingShowsAtOnceAndAsksForItsAreaOnly) {
    compositor.compose(scene());
    const QImage composed = compositor.backBuffer().copy();

    control(Control::Batch).checked = true;
    repainted.clear();
    compositor.drawCheckBoxStraight(control(Control::Batch));
    EXPECT_TRUE(showsChecked(compositor.surface(), Control::Batch));
    EXPECT_EQ(repainted, std::vector<QRect>{shell::layout::kBatchBox});

    control(Control::Start).blendLevel = shell::kHoverLevel;
    repainted.clear();
    compositor.drawButtonsStraight(controls);
    EXPECT_EQ(compositor.surface().copy(shell::layout::kStartButton),
              control(Control::Start).composed().convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(repainted,
              (std::vector<QRect>{shell::layout::kStartButton, shell::layout::kSaveLogButton,
                                  shell::layout::kAboutButton}));

    control(Control::TestEax).disabled = true;
    repainted.clear();
    compositor.drawCheckBoxesStraight(controls);
    EXPECT_EQ(compositor.surface().copy(shell::layout::kTestEaxBox),
              compositor.picture(shell::kDisabledBitmap));
    EXPECT_EQ(repainted.size(), 6u);

    EXPECT_EQ(compositor.backBuffer(), composed);  // none of it composes
}

}  // namespace
}  // namespace loadprobe::testing
