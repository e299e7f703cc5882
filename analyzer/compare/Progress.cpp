#include "compare/Progress.h"

#include <ostream>
#include <utility>

namespace loadscope::compare {

namespace {

// Nothing flickers past in a run that ends sooner than this, and a long one redraws a few
// times a second at most.
constexpr auto kFirstDraw = std::chrono::milliseconds(250);
constexpr auto kRedraw = std::chrono::milliseconds(100);

constexpr const char* kWipeLine = "\r\x1b[K";

}  // namespace

Progress::Progress(std::ostream& err, bool shown, std::size_t total,
                   std::function<Clock::time_point()> now)
    : err_(err),
      shown_(shown),
      total_(total),
      now_(std::move(now)),
      nextDraw_(now_() + kFirstDraw) {}

void Progress::reading(std::size_t number) {
    if (!shown_) return;
    const auto now = now_();
    if (now < nextDraw_) return;
    nextDraw_ = now + kRedraw;
    err_ << kWipeLine << kReading << number << '/' << total_ << std::flush;
    drawn_ = true;
}

void Progress::clear() {
    if (!drawn_) return;
    err_ << kWipeLine << std::flush;
    drawn_ = false;
}

}  // namespace loadscope::compare
