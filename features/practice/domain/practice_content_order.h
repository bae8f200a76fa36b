#pragma once
// The orders in which a calendar plan can go through its content items.
#include <QString>

#include <optional>
#include <vector>

namespace verdane {

enum class PracticeContentOrder {
    original,   // the items as given
    fixedStep,  // fixedStepContentOrder of the given order
    random,     // shuffledContentOrder of the given order
    manual,     // arranged by hand
};

// The mode's name: "original", "fixedStep", "random" or "manual".
QString practiceContentOrderName(PracticeContentOrder order);

// A whole number drawn uniformly below `bound` from the system's
// cryptographically secure source.
int secureRandomBelow(int bound);

// A copy of `items` shuffled by Fisher-Yates over the secure source.
template <typename T>
std::vector<T> shuffledContentOrder(std::vector<T> items) {
    for (int position = int(items.size()) - 1; position > 0; --position) {
        std::swap(items[size_t(position)], items[size_t(secureRandomBelow(position + 1))]);
    }
    return items;
}

// The positions 0..count-1 taken from 0 on, advancing by `step` and wrapping,
// a taken position passed over to the next free one. A step below 1 throws
// ArgumentError naming "step".
std::vector<size_t> fixedStepPositions(size_t count, qint64 step);

template <typename T>
std::vector<T> fixedStepContentOrder(const std::vector<T>& items, qint64 step) {
    std::vector<T> ordered;
    for (const size_t position : fixedStepPositions(items.size(), step)) {
        ordered.push_back(items[position]);
    }
    return ordered;
}

// The typed step, trimmed, when it is a whole number from 1 to 2147483647.
std::optional<qint64> parseFixedContentStep(const QString& text);

}  // namespace verdane
