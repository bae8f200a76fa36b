// The plan editor's slot value: its time from a full and a minimal object,
// what is not an object refused with the format error, a mistyped time
// refused with the type error, and a move that keeps every other member.
#include "core/error/data_format_exception.h"
#include "core/error/platform_errors.h"
#include "features/practice/domain/practice_plan_slot.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

TEST(PracticePlanSlotTest, ReadsFullAndMinimalSlotsAndRefusesMalformedOnes) {
    const struct {
        const char* name;
        Json value;
        // The time read, "none", or the error kind of a refusal.
        QString expected;
    } cases[]{
        {"full slot", Json{{"slotId", "s1"}, {"scheduledAt", 1767312000000.6}, {"seedId", 4}}, "1767312000000"},
        {"minimal slot", Json::object(), "none"},
        {"null time", Json{{"scheduledAt", nullptr}}, "none"},
        {"text time", Json{{"scheduledAt", "8:00"}}, "TypeError"},
        {"slot that is a list", Json::array({1}), "apiObject"},
        {"slot that is a number", Json(1767312000000), "apiObject"},
    };
    for (const auto& c : cases) {
        QString read;
        try {
            const std::optional<qint64> at = PracticePlanSlot::fromJson(c.value).scheduledAt();
            read = at ? QString::number(*at) : QStringLiteral("none");
        } catch (const DataFormatException& e) {
            read = dataOperationName(e.operation());
        } catch (const TypeError&) {
            read = QStringLiteral("TypeError");
        }
        EXPECT_EQ(read, c.expected) << c.name;
    }
}

TEST(PracticePlanSlotTest, KeepsTheObjectItCameAsAndMovesOnlyItsTime) {
    const Json stored = Json::parse(R"({"slotId":"s1","scheduledAt":5,"seedId":null,"futureKey":{"b":1,"a":2}})");
    const PracticePlanSlot slot = PracticePlanSlot::fromJson(stored);
    EXPECT_EQ(slot.toJson().dump(), stored.dump());
    const PracticePlanSlot moved = slot.movedTo(9);
    EXPECT_EQ(moved.toJson().dump(), R"({"slotId":"s1","scheduledAt":9,"seedId":null,"futureKey":{"b":1,"a":2}})");
    EXPECT_EQ(slot.scheduledAt(), 5);
    EXPECT_FALSE(moved == slot);
    EXPECT_EQ(moved, slot.movedTo(9));
}

}  // namespace
}  // namespace verdane
