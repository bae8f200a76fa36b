/*
 * Checks the lookups that turn a catalogue and a key into interface text for several topics. They
 * differ mainly in what an unknown key gives: a fallback row, the key itself or an ArgumentError.
 * Catalogues come from catalogueFor for the three interface languages and from macau() for a
 * locale outside them. Placeholder filling, the choice of singular rows and the mapping of server
 * reasons and update codes are covered as well.
 */
#include "core/error/platform_errors.h"
#include "core/localization/topic_texts.h"
#include "tests/support/l10n_test_support.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

using test::catalogueFor;

// Passes zh with MO as it stands, without resolveSupportedLocale, so that each topic's own rule
// for such a locale shows.
AppLocalizations macau() { return lookupAppLocalizations({"zh", "", "MO"}); }

TEST(V149Text, FillsPlaceholdersInOnePass) {
    struct Case {
        QString language;
        QString key;
        QStringList arguments;
        QString expected;
    };
    // A placeholder without an argument stays in the text instead of raising an error: "price"
    // with only "5" keeps its {1}. An unknown key gives the unavailable text in the catalogue's
    // language.
    const Case cases[] = {
        {"en", "selectedTags", {"3"}, "3 tags selected"},
        {"zh_TW", "tagCapacity", {"12", "20"}, "12 / 20 個自訂標籤"},
        {"en", "price", {"5"}, "Price: 5–{1} points"},
        {"en", "noSuchKey", {}, "Unavailable. Please try again later."},
        {"zh_CN", "noSuchKey", {}, "暂不可用，请稍后重试"},
        // User text that contains a placeholder is not rescanned.
        {"en", "characterCount", {"{1}", "x"}, "{1}/x"},
        {"en", "characterCount", {"{0}", "{0}"}, "{0}/{0}"},
        {"zh_CN", "inspiration", {}, "灵感"},
        {"en", "termServicePoints", {}, "Term service points"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(v149Text(catalogueFor(c.language), c.key, c.arguments), c.expected) << c.key.toStdString();
    }
}

// Leaving out the balance leaves nothing after the label, not a visible placeholder. Chat and
// service texts each have their own unavailable wording.
TEST(CourseTexts, FallBackToTheirUnavailableRow) {
    EXPECT_EQ(courseChatText(catalogueFor("en"), "balance"), "Available points: ");
    EXPECT_EQ(courseChatText(catalogueFor("en"), "balance", QString("7")), "Available points: 7");
    EXPECT_EQ(courseChatText(catalogueFor("zh_TW"), "noSuchKey"), "暫不可繼續聊天，已有會話仍可閱讀。");
    EXPECT_EQ(courseServiceText(catalogueFor("en"), "noSuchKey"),
              "Unavailable right now. Keep your draft and try again later.");
    EXPECT_EQ(courseServiceText(catalogueFor("zh_TW"), "SUBMITTED"), "待批改");
}

// The server's whole Chinese sentence serves as the key. A sentence that is not known passes
// through unchanged, even in English, so the reader still gets the reason.
TEST(CourseServiceReason, MapsOnlyTheThreeServerReasons) {
    EXPECT_EQ(courseServiceReason(catalogueFor("en"), "尚未到开放时间，请在开放后填写。"),
              "This questionnaire is not open yet. Return when it opens.");
    EXPECT_EQ(courseServiceReason(catalogueFor("zh_TW"), "本期已提交；需要修改时请联系课程方退回。"),
              "本期已提交；需要修改時請聯絡課程方退回。");
    EXPECT_EQ(courseServiceReason(catalogueFor("en"), "课程方暂停了问卷"), "课程方暂停了问卷");
}

// The third argument is the count and the fourth the limit. A value of 1 selects the singular
// wording, an omitted limit reads as 20, and an omitted count leaves {count} standing in the
// plural row.
TEST(InspirationAssistantText, ChoosesSingularKeysAndFillsLimitAndCount) {
    const auto en = catalogueFor("en");
    EXPECT_EQ(inspirationAssistantText(en, "sourcesHint", std::nullopt, 1),
              "Choose one record. Tap another to replace it before sending.");
    EXPECT_EQ(inspirationAssistantText(en, "sourcesHint", std::nullopt, 5),
              "Choose up to 5 of your own records. Your selection is fixed after sending.");
    EXPECT_EQ(inspirationAssistantText(en, "limit"), "Choose up to 20 sources");
    EXPECT_EQ(inspirationAssistantText(en, "limit", std::nullopt, 1), "Choose up to 1 source");
    EXPECT_EQ(inspirationAssistantText(en, "selected", 1), "1 source selected");
    EXPECT_EQ(inspirationAssistantText(en, "selected", 4), "4 sources selected");
    EXPECT_EQ(inspirationAssistantText(en, "selected"), "{count} sources selected");
    EXPECT_EQ(inspirationAssistantText(en, "noSuchKey"), "noSuchKey");
}

// For the same Macau locale, read-aloud and update texts are Traditional while v149Text is
// Simplified. Merging the topics' language rules would change one side or the other.
TEST(TopicLanguageRules, DifferForLocalesOutsideTheThree) {
    EXPECT_EQ(readAloudText(macau(), "title"), "語音朗讀");
    EXPECT_EQ(v149Text(macau(), "inspiration"), "灵感");
    EXPECT_EQ(updateText(macau(), "title"), "應用更新");
    EXPECT_EQ(readAloudText(catalogueFor("en"), "noSuchKey"), "noSuchKey");
    EXPECT_EQ(calendarManagementText(catalogueFor("zh_TW"), "statistics"), "duz統計");
    EXPECT_EQ(textPreferencesText(catalogueFor("en"), "bold"), "Bold");
    EXPECT_EQ(privacyNoticeText(catalogueFor("zh_CN"), "agree"), "同意");
    EXPECT_THROW(privacyNoticeText(catalogueFor("en"), "noSuchKey"), ArgumentError);
}

TEST(UpdateErrorText, MapsCodesOntoRowsAndAnythingElseToFailed) {
    const auto en = catalogueFor("en");
    // Read from the table rather than written out, so that the test checks the mapping and not the
    // wording.
    const QString failed = updateText(en, "failed");
    EXPECT_EQ(updateErrorText(en, "UPDATE_HASH_MISMATCH"), updateText(en, "signature"));
    EXPECT_EQ(updateErrorText(en, "UPDATE_HTTP_FAILED"), updateText(en, "network"));
    EXPECT_EQ(updateErrorText(en, "UPDATE_ACCESS_DENIED"), updateText(en, "launchdenied"));
    EXPECT_EQ(updateErrorText(en, "UPDATE_SOMETHING_ELSE"), failed);
    EXPECT_EQ(updateErrorText(en, ""), failed);
    EXPECT_EQ(updateText(en, "noSuchKey"), failed);
    // An unknown key also yields the failed row, so without this line the hash check above would
    // still pass if the signature row were gone.
    EXPECT_NE(updateText(en, "signature"), failed);
}

}  // namespace
}  // namespace verdane
