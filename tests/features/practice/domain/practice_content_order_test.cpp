/*
 * Pins down how practice items are ordered: a fixed step that circles through the list, a shuffle
 * that leaves its input alone, and the parsing of a typed step. The lists hold 0 to count - 1, so
 * a value in a result is also the position it came from.
 */
#include "core/error/platform_errors.h"
#include "features/practice/domain/practice_content_order.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace verdane {
namespace practice_content_order_test {
namespace {

std::vector<int> items(int count) {
    std::vector<int> values(size_t(count), 0);
    std::iota(values.begin(), values.end(), 0);
    return values;
}

TEST(PracticeContentOrderTest, FixedStepTakesEveryItemOnce) {
    struct StepCase {
        int count;
        qint64 step;
        std::vector<int> order;
    };
    // The step wraps at the end and a taken slot gives way to the next free one. With 6 items and
    // step 4: 0, 4, then 8 % 6 = 2, then 6 % 6 = 0 is taken so 1, then 5, then 9 % 6 = 3.
    const StepCase cases[] = {
        {5, 2, {0, 2, 4, 1, 3}}, {4, 2, {0, 2, 1, 3}}, {6, 4, {0, 4, 2, 1, 5, 3}}, {5, 1, {0, 1, 2, 3, 4}},
        {5, 5, {0, 1, 2, 3, 4}}, {5, 7, {0, 2, 4, 1, 3}}, {1, 3, {0}},             {0, 2, {}},
        {5, 2147483647, {0, 2, 4, 1, 3}},
    };
    for (const StepCase& c : cases) {
        EXPECT_EQ(fixedStepContentOrder(items(c.count), c.step), c.order) << c.count << " items, step " << c.step;
    }
    EXPECT_THROW(fixedStepContentOrder(items(3), 0), ArgumentError);
    // An empty list does not excuse a bad step: step 2 on no items gives an empty order, but -1
    // still throws.
    EXPECT_THROW(fixedStepContentOrder(items(0), -1), ArgumentError);
}

TEST(PracticeContentOrderTest, ShufflingPermutesACopy) {
    const std::vector<int> given = items(20);
    std::vector<int> shuffled = shuffledContentOrder(given);
    EXPECT_EQ(given, items(20));
    std::sort(shuffled.begin(), shuffled.end());
    EXPECT_EQ(shuffled, given);
    EXPECT_TRUE(shuffledContentOrder(std::vector<int>{}).empty());
    // Every position is reachable: over many draws each item lands first at least once.
    std::vector<bool> seenFirst(4, false);
    // Under an even shuffle one given item misses first place in all 400 rounds with probability
    // (3/4)^400, so chance failures are negligible.
    for (int round = 0; round < 400; ++round) {
        seenFirst[size_t(shuffledContentOrder(items(4)).front())] = true;
    }
    EXPECT_EQ(std::count(seenFirst.begin(), seenFirst.end(), true), 4);
}

TEST(PracticeContentOrderTest, TheStepFieldTakesWholeNumbersFromOne) {
    struct Typed {
        const char* text;
        std::optional<qint64> step;
    };
    // Surrounding spaces are dropped, and the accepted range ends at 2147483647: one more reads as
    // no step, just like 0, a fraction or a word.
    for (const Typed& c : {Typed{"2", 2}, Typed{" 7 ", 7}, Typed{"2147483647", 2147483647}, Typed{"0", std::nullopt},
                           Typed{"-3", std::nullopt}, Typed{"2147483648", std::nullopt}, Typed{"two", std::nullopt},
                           Typed{"", std::nullopt}, Typed{"1.5", std::nullopt}}) {
        EXPECT_EQ(parseFixedContentStep(QString::fromUtf8(c.text)), c.step) << c.text;
    }
}

}  // namespace
}  // namespace practice_content_order_test
}  // namespace verdane
