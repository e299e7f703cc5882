// skin-speed: what one mouse move over the benchmark window costs in pixel work, the blend of
// the three buttons (3,875 pixels) over their saved backgrounds onto the window's surface.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <array>

#include "resources/Artwork.h"
#include "shell/Layout.h"
#include "shell/SkinBitmap.h"
#include "shell/SkinControl.h"

namespace {

using namespace loadprobe::shell;

// Bitmaps and controls are loaded before the timed loop, so each iteration times only the blending
// of all three buttons.
void HoverBlend(benchmark::State& state) {
    const QString root = loadprobe::resources::bitmapRoot();
    const QImage background = loadBitmap(root, kBackgroundBitmap);
    const std::array<QImage, 3> faces = {loadBitmap(root, kStartBitmap),
                                         loadBitmap(root, kSaveLogBitmap),
                                         loadBitmap(root, kAboutButtonBitmap)};
    // The buttons pair with faces by index, so the order here must match the order of the faces
    // array.
    std::array<SkinControl, 3> buttons = {SkinControl(layout::kStartButton, background),
                                          SkinControl(layout::kSaveLogButton, background),
                                          SkinControl(layout::kAboutButton, background)};
    // The surface is allocated once, outside the loop, so no allocation is counted in the timing.
    QImage surface(layout::kWindowWidth, layout::kWindowHeight, QImage::Format_RGB32);
    int level = kRestLevel;
    for (auto _ : state) {
        // The level alternates every iteration, so each pass draws a different level than the one
        // before.
        level = level == kRestLevel ? kHoverLevel : kRestLevel;
        for (size_t i = 0; i < buttons.size(); ++i) {
            buttons[i].blendLevel = level;
            buttons[i].drawButton(surface, faces[i]);
        }
        // This marks the surface's pixels as used, so the drawing is not removed as unused work.
        benchmark::DoNotOptimize(surface.constBits());
    }
    // 2800 + 675 + 400 = 3875 pixels per iteration, so the items rate reads as pixels blended per
    // second.
    state.SetItemsProcessed(state.iterations() * (140 * 20 + 45 * 15 + 20 * 20));
}
BENCHMARK(HoverBlend);

}  // namespace

int main(int argc, char** argv) {
    // An explicit platform setting is kept; otherwise offscreen lets the benchmark run without a
    // display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
