/*
 * Names the content orders and supplies the random draws and step positions that the header's
 * templates use to reorder items.
 */
#include "features/practice/domain/practice_content_order.h"

#include "core/error/platform_errors.h"

#include <sodium.h>

#include <stdexcept>

namespace verdane {

QString practiceContentOrderName(PracticeContentOrder order) {
    switch (order) {
        case PracticeContentOrder::original:
            return QStringLiteral("original");
        case PracticeContentOrder::fixedStep:
            return QStringLiteral("fixedStep");
        case PracticeContentOrder::random:
            return QStringLiteral("random");
        case PracticeContentOrder::manual:
            return QStringLiteral("manual");
    }
    return QString();
}

int secureRandomBelow(int bound) {
    // Initialized once, on the first call; sodium_init gives 1 when the library was already set
    // up, which also counts as ready.
    static const bool ready = sodium_init() >= 0;
    if (!ready) {
        throw std::runtime_error("The secure random source is not available");
    }
    return int(randombytes_uniform(uint32_t(bound)));
}

std::vector<size_t> fixedStepPositions(size_t count, qint64 step) {
    if (step < 1) {
        throw ArgumentError(QStringLiteral("step: Must be positive: %1").arg(step));
    }
    std::vector<size_t> taken;
    std::vector<bool> used(count, false);
    size_t position = 0;
    while (taken.size() < count) {
        // Ends because the outer condition leaves at least one position free. For count 4 and step
        // 2 it takes 0 and 2, finds 0 taken, moves to 1, then takes 3.
        while (used[position]) {
            position = (position + 1) % count;
        }
        used[position] = true;
        taken.push_back(position);
        // The step is reduced first, so a huge one can't overflow the sum.
        position = size_t((qint64(position) + step % qint64(count)) % qint64(count));
    }
    return taken;
}

std::optional<qint64> parseFixedContentStep(const QString& text) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok || value < 1 || value > 2147483647) {
        return std::nullopt;
    }
    return value;
}

}  // namespace verdane
