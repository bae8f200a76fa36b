// The answer of a GOAL field: what it reads from a full and a minimal answer,
// that what is not an object is no answer, and that the stored answer comes
// back as it was read.
#include "features/tavix/domain/entities/tavix_goal_answer.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

TEST(TavixGoalAnswer, ReadsFullAndMinimalAnswersAndTakesNoObjectAsNone) {
    struct Case {
        const char* name;
        Json stored;
        bool given;
        std::optional<QString> goalId;
        std::optional<QString> title;
    };
    const Case cases[] = {
        {"full, with a key the client does not know", Json{{"goalId", "g1"}, {"title", "跑半马"}, {"deadline", 1700}}, true,
         QStringLiteral("g1"), QStringLiteral("跑半马")},
        {"minimal", Json::object(), true, std::nullopt, std::nullopt},
        {"members of other types", Json{{"goalId", 7}, {"title", Json::array()}}, true, std::nullopt, std::nullopt},
        {"cleared", Json(), false, std::nullopt, std::nullopt},
        {"a text", Json("g1"), false, std::nullopt, std::nullopt},
        {"a list", Json::array({Json{{"goalId", "g1"}}}), false, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<TavixGoalAnswer> answer = TavixGoalAnswer::fromJson(c.stored);
        ASSERT_EQ(answer.has_value(), c.given) << c.name;
        EXPECT_EQ(tavixGoalAnswerJson(answer), c.given ? c.stored : Json()) << c.name;
        if (answer) {
            EXPECT_EQ(answer->goalId(), c.goalId) << c.name;
            EXPECT_EQ(answer->title(), c.title) << c.name;
        }
    }
}

TEST(TavixGoalAnswer, AChosenGoalIsItsSnapshot) {
    const TavixGoalAnswer answer = TavixGoalAnswer::chosen(QStringLiteral("g2"), QStringLiteral("Read"));
    EXPECT_EQ(answer.json(), (Json{{"goalId", "g2"}, {"title", "Read"}}));
    EXPECT_EQ(TavixGoalAnswer::fromJson(answer.json()), answer);
}

}  // namespace
}  // namespace verdane
