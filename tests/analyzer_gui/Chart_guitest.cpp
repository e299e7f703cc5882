// The chart on its own: its bottom axis, zoom with the left mouse button and scrolling with the
// right one.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include "mainform/Chart.h"

namespace loadscope::testing {
namespace {

// Each case pairs a span of the bottom axis with the tick step expected for it, and the span is
// printed when a case fails; for example a span of 239 must give ticks 50 apart and a span of 29
// ticks 5 apart.
TEST(ChartTicks, BottomAxisTicksAreWholeRoundSteps) {
    const struct {
        double span;
        double interval;
    } cases[] = {{0, 1}, {1, 1}, {9, 1}, {19, 2}, {29, 5}, {99, 10}, {239, 50}, {1000, 100}};
    for (const auto& c : cases) {
        EXPECT_EQ(ui::tickInterval(c.span), c.interval) << c.span;
    }
}

class ChartMouseTest : public ::testing::Test {
protected:
    // The view is sized and shown before any lines are set, so that the points the tests press and
    // drag at lie inside its viewport.
    ChartMouseTest() : view_(ui::ChartView::Animation::Off) {
        view_.resize(ui::kChartWidth, ui::kChartHeight);
        view_.show();
        ChartLines lines;
        // The before line holds 240 values cycling through 20 to 26, which is why the bottom axis
        // starts at 0 to 239.
        for (int k = 0; k < 240; ++k) {
            lines.before.push_back(20 + k % 7);
        }
        lines.after = lines.before;
        // The after line is cut to the first 230 of those values, so the bottom axis still has to
        // span the longer before line.
        lines.after.resize(230);
        view_.showLines(lines);
        // Lets the show and the new lines take effect before a test sends its first mouse event.
        QApplication::processEvents();
    }

    // Builds the event at a point in viewport coordinates, together with the same point mapped to
    // global coordinates, and delivers it at once with sendEvent rather than posting it.
    void send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, at, view_.viewport()->mapToGlobal(at), button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(view_.viewport(), &event);
    }

    // Follows the order a real drag reports: the press names the button and holds it, both moves
    // carry no button but keep it held, and the release names it with nothing held.
    void drag(Qt::MouseButton button, QPoint from, QPoint to) {
        send(QEvent::MouseButtonPress, from, button, button);
        send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, button);
        send(QEvent::MouseMove, to, Qt::NoButton, button);
        send(QEvent::MouseButtonRelease, to, button, Qt::NoButton);
    }

    double bottomMin() const { return view_.bottomAxis().min(); }
    double bottomMax() const { return view_.bottomAxis().max(); }

    ui::ChartView view_;
};

TEST_F(ChartMouseTest, RightDragScrollsWithoutZooming) {
    ASSERT_EQ(bottomMin(), 0);
    ASSERT_EQ(bottomMax(), 239);

    // A purely horizontal drag of 100 pixels to the right.
    drag(Qt::RightButton, {300, 120}, {400, 120});

    // The plot follows the mouse to the right: earlier positions come into view.
    EXPECT_LT(bottomMin(), 0);
    // A scroll only shifts the range, so the span stays at 239 and the left axis keeps its full 0
    // to 100.
    EXPECT_NEAR(bottomMax() - bottomMin(), 239, 1e-6);
    EXPECT_EQ(view_.leftAxis().min(), 0);
    EXPECT_EQ(view_.leftAxis().max(), 100);
}

TEST_F(ChartMouseTest, LeftDragZoomsInAndUpLeftDragZoomsOut) {
    // Dragging down and to the right marks a rectangle, which narrows both axes.
    drag(Qt::LeftButton, {150, 60}, {350, 180});
    EXPECT_GT(bottomMin(), 0);
    EXPECT_LT(bottomMax() - bottomMin(), 200);
    EXPECT_GT(view_.leftAxis().min(), 0);

    // The same drag run backwards, up and to the left, brings back the whole range of both axes.
    drag(Qt::LeftButton, {350, 180}, {150, 60});
    EXPECT_EQ(bottomMin(), 0);
    EXPECT_EQ(bottomMax(), 239);
    EXPECT_EQ(view_.leftAxis().max(), 100);
}

TEST_F(ChartMouseTest, NewLinesShowTheWholeSetAgain) {
    drag(Qt::LeftButton, {150, 60}, {350, 180});
    ASSERT_GT(bottomMin(), 0);

    // Two new lines of lengths 3 and 2 reset any zoom: the bottom axis runs from 0 to the last
    // index of the longer line, 2, and the left axis returns to 0 to 100.
    view_.showLines({{1, 2, 3}, {1, 2}});
    EXPECT_EQ(bottomMin(), 0);
    EXPECT_EQ(bottomMax(), 2);
    EXPECT_EQ(view_.leftAxis().min(), 0);
    EXPECT_EQ(view_.leftAxis().max(), 100);

    // Clearing empties both series at once.
    view_.clearLines();
    EXPECT_EQ(view_.beforeSeries().count(), 0);
    EXPECT_EQ(view_.afterSeries().count(), 0);
}

}  // namespace
}  // namespace loadscope::testing
