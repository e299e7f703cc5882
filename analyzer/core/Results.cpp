/*
 * Stores a set's samples in document order with bounds-checked access, and computes a set's mean
 * and standard deviation by copying its current sample values into a vector for the stat
 * functions.
 */
#include "core/Results.h"

#include <stdexcept>

#include "Stat/Stat.h"

namespace loadscope {

const TResult& TResultsList::Items(int index) const {
    if (index < 0 || index >= Count()) {
        throw std::out_of_range("sample index " + std::to_string(index) + " out of bounds");
    }
    return items_[static_cast<size_t>(index)];
}

std::vector<double> TResultsList::Values() const {
    std::vector<double> values;
    values.reserve(items_.size());
    for (const TResult& item : items_) values.push_back(item.Value);
    return values;
}

// The new items are built apart and moved in last, so an allocation failure leaves the old samples
// untouched.
void TResultsList::Assign(std::span<const double> values) {
    std::vector<TResult> items;
    items.reserve(values.size());
    for (const double value : values) items.push_back(TResult{value});
    items_ = std::move(items);
}

double TResultsSet::Mean() const {
    return stat::Mean(Samples.Values());
}

double TResultsSet::StandardDeviation() const {
    return stat::StandardDeviation(Samples.Values());
}

}  // namespace loadscope
