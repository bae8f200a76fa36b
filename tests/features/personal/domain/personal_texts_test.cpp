// The personal text table's languages, the seed-partner titles and notices,
// and which text a failed personal operation shows.
#include "core/error/data_format_exception.h"
#include "core/localization/course_time.h"
#include "core/network/api/user_api_exception.h"
#include "features/personal/domain/personal_texts.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

// Builds the localizations for one language, script and country. Latin-1 is enough because these
// codes are plain ASCII.
AppLocalizations personalLocale(const char* language, const char* script, const char* country) {
    return lookupAppLocalizations(AppLocale{QString::fromLatin1(language), QString::fromLatin1(script), QString::fromLatin1(country)});
}

// For Chinese, either the country TW or the script Hant selects the traditional column, and the
// other Chinese locales here get the simplified one. A key missing from the table throws
// ArgumentError instead of showing a blank, so callers must pass a key that exists.
TEST(PersonalTextTest, PicksTheColumnByLanguageScriptAndCountry) {
    EXPECT_EQ(personalText(personalLocale("en", "", ""), QStringLiteral("memory")), QStringLiteral("My memory"));
    EXPECT_EQ(personalText(personalLocale("zh", "", "TW"), QStringLiteral("memory")), QStringLiteral("我的記憶"));
    EXPECT_EQ(personalText(personalLocale("zh", "Hant", ""), QStringLiteral("memory")), QStringLiteral("我的記憶"));
    EXPECT_EQ(personalText(personalLocale("zh", "", "CN"), QStringLiteral("memory")), QStringLiteral("我的记忆"));
    EXPECT_EQ(personalText(personalLocale("zh", "", ""), QStringLiteral("memory")), QStringLiteral("我的记忆"));
    EXPECT_THROW(personalText(personalLocale("en", "", ""), QStringLiteral("nope")), ArgumentError);
}

// The edit-profile labels, hints and failure message in each language, as the profile pages show them.
TEST(PersonalTextTest, ProfileEditTextsInEachLanguage) {
    struct Case {
        const char* key;
        const char* simplified;
        const char* traditional;
        const char* english;
    };
    // Columns follow the struct's order: simplified, traditional, English. The "education" row has
    // the same text in both Chinese columns, so it cannot reveal a mix-up between them; the other
    // rows can.
    const Case cases[] = {
        {"selfIntroduction", "自我介绍", "自我介紹", "Self introduction"},
        {"selfIntroductionHint",
         "除了默认字段，你还希望如何描述自己？可以填写头衔（如“国家一级注册建筑师”）、正在从事的重要事业，或当下最迫切的希望与目标。",
         "除了預設欄位，你還希望如何描述自己？可以填寫頭銜（如「國家一級註冊建築師」）、正在從事的重要事業，或當下最迫切的希望與目標。",
         "What else describes you? Include a professional title, important work, or your most pressing hopes and goals."},
        {"education", "教育背景", "教育背景", "Education"},
        {"interests", "兴趣与爱好", "興趣與愛好", "Interests"},
        {"currentFocus", "当前关注事项", "目前關注事項", "Current focus"},
        {"optional", "选填", "選填", "Optional"},
        {"saveFailed", "保存未完成，请重试。填写内容已保留。", "儲存未完成，請重試。填寫內容已保留。",
         "Could not save. Your draft has been kept; please retry."},
    };
    for (const Case& c : cases) {
        const QString key = QString::fromLatin1(c.key);
        // The expected texts hold multi-byte characters, so they need fromUtf8; the fromLatin1
        // used for the ASCII key would garble them.
        EXPECT_EQ(personalText(personalLocale("zh", "", "CN"), key), QString::fromUtf8(c.simplified)) << c.key;
        EXPECT_EQ(personalText(personalLocale("zh", "", "TW"), key), QString::fromUtf8(c.traditional)) << c.key;
        EXPECT_EQ(personalText(personalLocale("en", "", ""), key), QString::fromUtf8(c.english)) << c.key;
    }
}

// The message's "businessType" selects the text, and the caller's fallback is returned when there
// is no message, no type or a type that is not a partner one.
TEST(PartnerMessageTextTest, TitlesNoticesAndFallbacks) {
    const AppLocalizations en = personalLocale("en", "", "");
    // Builds a message that carries a type and no actor name, which is what leads to the general
    // wording in the body case.
    const auto thread = [](const char* type) { return std::optional<Json>(Json{{"businessType", type}}); };
    struct Case {
        std::optional<Json> message;
        // False asks for the title, true for the notice sentence beneath it.
        bool body;
        QString expected;
    };
    // Several types share a title: NOTICE and ACTION read as a mention, ACCEPTED and DECLINED as
    // an updated request. In the body the sender's name comes from "businessActorName", as in "Bob
    // accepted your seed partner request."; without it the request notice speaks of "Seed
    // partners".
    const std::vector<Case> cases{
        {std::nullopt, false, QStringLiteral("fallback")},
        {Json{{"subject", "x"}}, false, QStringLiteral("fallback")},
        {thread("SUPPORT"), false, QStringLiteral("fallback")},
        // Other keys of the table are no partner messages.
        {thread("error"), false, QStringLiteral("fallback")},
        {thread("NONE"), true, QStringLiteral("fallback")},
        {thread("SEED_PARTNER_REQUEST"), false, QStringLiteral("Seed partner request")},
        {thread("SEED_PARTNER_NOTICE"), false, QStringLiteral("Seed partner mention")},
        {thread("SEED_PARTNER_ACTION"), false, QStringLiteral("Seed partner mention")},
        {thread("SEED_PARTNER_ACCEPTED"), false, QStringLiteral("Seed partner request updated")},
        {thread("SEED_PARTNER_DECLINED"), false, QStringLiteral("Seed partner request updated")},
        {thread("SEED_PARTNER_REQUEST"), true, QStringLiteral("Seed partners would like to become your seed partner.")},
        {Json{{"businessType", "SEED_PARTNER_ACCEPTED"}, {"businessActorName", "Bob"}}, true,
         QStringLiteral("Bob accepted your seed partner request.")},
    };
    for (const Case& c : cases) {
        // The cases have no names, so a failure prints the message's JSON. An absent message has
        // to be tested for first, as there is nothing to dump.
        EXPECT_EQ(partnerMessageText(en, c.message, QStringLiteral("fallback"), c.body), c.expected)
            << (c.message ? c.message->dump() : "none");
    }
}

// The order of the checks is what counts: a specific error code is matched before the HTTP status,
// and whatever matches neither ends at the general "error" text.
TEST(PersonalErrorTest, FirstMatchWins) {
    const AppLocalizations en = personalLocale("en", "", "");
    // Takes the error as auto so that make_exception_ptr stores its concrete type. A base class
    // parameter would slice it, and personalError could no longer tell the kinds apart.
    const auto text = [&](auto error) { return personalError(en, std::make_exception_ptr(error)); };
    // Both this error and the next have status 409. The code MEMORY_VIP_REQUIRED must win here, or
    // the user would be told of a conflict instead of the missing VIP level.
    EXPECT_EQ(text(UserApiException(QStringLiteral("m"), {.errorCode = QStringLiteral("MEMORY_VIP_REQUIRED"), .statusCode = 409})),
              personalText(en, QStringLiteral("memoryVipDenied")));
    EXPECT_EQ(text(UserApiException(QStringLiteral("m"), {.statusCode = 409})), personalText(en, QStringLiteral("conflict")));
    EXPECT_EQ(text(UserApiException(QStringLiteral("m"), {.statusCode = 404})), personalText(en, QStringLiteral("notAvailable")));
    EXPECT_EQ(text(UserApiException(QStringLiteral("m"), {.statusCode = 405})), personalText(en, QStringLiteral("notAvailable")));
    // The exception's own message, "timeout", is not shown to the user; the localized general text
    // replaces it. The same holds for the data format error that follows.
    EXPECT_EQ(text(UserApiException(QStringLiteral("timeout"), {.networkUnavailable = true})), personalText(en, QStringLiteral("error")));
    EXPECT_EQ(text(DataFormatException(QStringLiteral("缺少对象数据"), DataOperation::apiObject)), personalText(en, QStringLiteral("error")));
    // Known permissions pass through, while null and an unknown word such as "ALL" become NOTICE,
    // the same default that PartnerSettings uses.
    EXPECT_EQ(sendPermissionOrNotice(Json("SHARE")), QStringLiteral("SHARE"));
    EXPECT_EQ(sendPermissionOrNotice(Json()), QStringLiteral("NOTICE"));
    EXPECT_EQ(sendPermissionOrNotice(Json("ALL")), QStringLiteral("NOTICE"));
}

// The instant is built in UTC and the expected text is fixed at UTC+8, so the result must not
// depend on the time zone of the machine running the test.
TEST(CourseTimeTest, BusinessTimeAtUtc8) {
    const AppLocalizations zh = personalLocale("zh", "", "CN");
    // 2026-03-07 00:05 UTC is 08:05 in UTC+8.
    const qint64 at = QDateTime(QDate(2026, 3, 7), QTime(0, 5), Qt::UTC).toMSecsSinceEpoch();
    // Input is milliseconds since the epoch. Month and day are written without padding, hour and
    // minute with two digits: 2026/3/7 08:05.
    EXPECT_EQ(formatCourseTime(zh, Json(at)), QStringLiteral("2026/3/7 08:05"));
    // A value that is not a number, here a text and then null, gives the "not set" label instead
    // of an exception.
    EXPECT_EQ(formatCourseTime(zh, Json("soon")), QStringLiteral("未设置"));
    EXPECT_EQ(formatCourseTime(zh, Json()), QStringLiteral("未设置"));
}

}  // namespace
}  // namespace verdane
