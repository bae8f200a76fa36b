/*
 * Runs the goal validators and the emoji test over tables of inputs. A validator returns
 * std::nullopt for input it accepts and otherwise a message in the requested locale, so a single
 * comparison shows both whether the input passed and which rule it broke.
 */
#include "core/utils/input_validators.h"
#include <QList>

#include <gtest/gtest.h>

namespace verdane {
namespace {

const QString en = QStringLiteral("en");

TEST(InputValidators, GoalNameLengthCountsUtf16Units) {
    struct Case {
        std::optional<QString> name;
        std::optional<QString> message;
    };
    const std::optional<QString> missing = QStringLiteral("Please enter goal name");
    const std::optional<QString> tooLong = QStringLiteral("Goal name must not exceed 50 characters");
    // Blanks at the ends do not count: 2 + 50 + 2 characters pass. An emoji outside the basic
    // plane takes two units, so 25 of them make 50 and pass, while 26 make 52 and fail. The
    // replace() calls only build those runs, one emoji for each placeholder character.
    for (const Case& c :
         {Case{QString(50, u'a'), std::nullopt}, Case{QString(51, u'a'), tooLong},
          Case{QStringLiteral("  ") + QString(50, u'a') + QStringLiteral("  "), std::nullopt},
          Case{QStringLiteral("    "), missing}, Case{std::nullopt, missing},
          Case{QString(25, QChar(0xD83D)).replace(QChar(0xD83D), QStringLiteral("\U0001F600")), std::nullopt},
          Case{QString(26, u'x').replace(u'x', QStringLiteral("\U0001F600")), tooLong}}) {
        EXPECT_EQ(InputValidators::validateGoalName(c.name, en), c.message)
            << c.name.value_or(QStringLiteral("<none>")).toStdString();
    }
}

TEST(InputValidators, GoalDescriptionChecksLengthBeforeEmoji) {
    struct Case {
        std::optional<QString> description;
        std::optional<QString> message;
    };
    const std::optional<QString> tooLong = QStringLiteral("Goal description must not exceed 100 characters");
    const std::optional<QString> emoji = QStringLiteral("Goal description cannot contain emojis");
    // 100 letters and a cup make 101 units and break both rules, so the message returned shows
    // that length is tested first. Unlike a name, a description may be blank or missing.
    for (const Case& c : {Case{QStringLiteral("   "), std::nullopt}, Case{std::nullopt, std::nullopt},
                          Case{QString(100, u'a'), std::nullopt}, Case{QString(101, u'a'), tooLong},
                          Case{QString(100, u'a') + QStringLiteral("☕"), tooLong},
                          Case{QStringLiteral("morning ☕"), emoji}, Case{QStringLiteral("目标"), std::nullopt}}) {
        EXPECT_EQ(InputValidators::validateGoalDescription(c.description, en), c.message)
            << c.description.value_or(QStringLiteral("<none>")).toStdString();
    }
}

TEST(InputValidators, EmojiRangesAreTestedByWholeCodePoint) {
    struct Case {
        QString text;
        bool emoji;
    };
    // U+2B55 and U+2B56 sit on either side of a range's end. U+1F600 and U+1F650 share the high
    // surrogate 0xD83D but differ in their answer, so looking at single units could not tell them
    // apart. That surrogate alone is no emoji.
    for (const Case& c :
         {Case{QStringLiteral("☕"), true}, Case{QString(QChar(0xFE0F)), true}, Case{QStringLiteral("\U0001F600"), true},
          Case{QStringLiteral("\U0001F1E8\U0001F1F3"), true}, Case{QStringLiteral("\U0001F918"), true},
          Case{QString(QChar(0x2B55)), true}, Case{QString(QChar(0x2B56)), false}, Case{QString(QChar(0x2193)), false},
          Case{QStringLiteral("中"), false}, Case{QStringLiteral("a"), false},
          Case{QStringLiteral("\U0001F650"), false}, Case{QString(QChar(0xD83D)), false}}) {
        // Prints the first code point in hex; value(0, 0) gives 0 if there is none.
        EXPECT_EQ(InputValidators::containsEmoji(c.text), c.emoji) << std::hex << c.text.toUcs4().value(0, 0);
    }
}

TEST(InputValidators, MessagesFollowTheMessageTable) {
    struct Case {
        const char* locale;
        const char* message;
    };
    for (const Case& c :
         {Case{"zh", "请输入目标名称"}, Case{"zh_CN", "请输入目标名称"}, Case{"zh_TW", "請輸入目標名稱"},
          Case{"en", "Please enter goal name"}, Case{"fr", "Please enter goal name"}}) {
        // QString() still fills the optional, so this is an empty name and not std::nullopt. zh_CN
        // shares the text of zh, zh_TW has its own, and fr falls back to English.
        EXPECT_EQ(InputValidators::validateGoalName(QString(), QString::fromLatin1(c.locale)),
                  QString::fromUtf8(c.message));
    }
    EXPECT_EQ(InputValidators::validateGoalDescription(QStringLiteral("☕"), QStringLiteral("zh_TW")),
              QStringLiteral("目標詳情不能包含表情符號"));
    EXPECT_EQ(InputValidators::validateGoalDescription(QString(101, u'a'), QStringLiteral("zh")),
              QStringLiteral("目标详情不能超过100个字符"));
}

}  // namespace
}  // namespace verdane
