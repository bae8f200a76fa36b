/*
 * Checks how a locale leads to a catalogue and which texts that catalogue returns. There are two
 * ways in: lookupAppLocalizations takes a locale as it stands and throws for an unsupported
 * language, while AppLocalizations::of first resolves the locale of a widget, so even a German one
 * gets a catalogue. Texts are then read by key, by their Simplified Chinese source, or through
 * messages with arguments. A key or source without an entry comes back unchanged instead of
 * failing.
 */
#include "core/error/platform_errors.h"
#include "core/localization/app_localizations.h"
#include "core/localization/app_inline_text.h"
#include "tests/support/l10n_test_support.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace verdane {
namespace {

using test::catalogueFor;

struct VariantCase {
    AppLocale locale;
    AppLocalizations::Variant variant;
    QString name;
};

TEST(LookupAppLocalizations, ChoosesTheVariantByLanguageAndCountry) {
    // For Chinese the country alone selects TW or CN. Hong Kong, Singapore, and the Hant script
    // without a country all end in the general zh variant, because this lookup does no resolving
    // of its own.
    const VariantCase cases[] = {
        {{"zh", "", "TW"}, AppLocalizations::Variant::zhTw, "zh_TW"},
        {{"zh", "", "CN"}, AppLocalizations::Variant::zhCn, "zh_CN"},
        {{"zh", "", "HK"}, AppLocalizations::Variant::zh, "zh"},
        {{"zh", "Hant", ""}, AppLocalizations::Variant::zh, "zh"},
        {{"zh", "", "SG"}, AppLocalizations::Variant::zh, "zh"},
        {{"en", "", "GB"}, AppLocalizations::Variant::en, "en"},
    };
    for (const auto& c : cases) {
        const AppLocalizations l10n = lookupAppLocalizations(c.locale);
        EXPECT_EQ(l10n.variant(), c.variant) << c.locale.toString().toStdString();
        EXPECT_EQ(l10n.localeName(), c.name);
    }
}

TEST(LookupAppLocalizations, RefusesOtherLanguagesNamingTheLocale) {
    // Only the language counts for support: English with a country and Chinese with a script are
    // both accepted.
    EXPECT_FALSE(AppLocalizations::isSupported({"fr", "", ""}));
    EXPECT_TRUE(AppLocalizations::isSupported({"en", "", "GB"}));
    EXPECT_TRUE(AppLocalizations::isSupported({"zh", "Hant", "TW"}));
    try {
        lookupAppLocalizations({"fr", "", ""});
        FAIL() << "expected ArgumentError";
    } catch (const ArgumentError& e) {
        // Only the start of the message is fixed, the part that names the refused locale; its
        // remaining wording may change.
        EXPECT_TRUE(e.message().startsWith("AppLocalizations.delegate failed to load unsupported locale \"fr\"."));
    }
}

TEST(AppLocalizationsOf, AViewTakesTheCatalogueOfItsLocaleResolved) {
    struct Case {
        const char* locale;
        AppLocalizations::Variant variant;
        const char* inlineText;
    };
    // Compare with the direct lookup: zh_HK gives zhTw here but zh there, because a view's locale
    // is resolved first. The Hant script leads to zhTw even for Singapore, and an unsupported
    // language falls to zhCn instead of throwing.
    const Case cases[] = {
        {"en_US", AppLocalizations::Variant::en, "Copy"},   {"zh_CN", AppLocalizations::Variant::zhCn, "复制"},
        {"zh_HK", AppLocalizations::Variant::zhTw, "複製"}, {"zh_Hant_SG", AppLocalizations::Variant::zhTw, "複製"},
        {"de_DE", AppLocalizations::Variant::zhCn, "复制"},
    };
    for (const Case& c : cases) {
        QWidget root;
        root.setLocale(QLocale(QString::fromLatin1(c.locale)));
        QWidget child(&root);  // inherits the root's locale
        EXPECT_EQ(AppLocalizations::of(&child).variant(), c.variant) << c.locale;
        // The three texts are passed as Simplified, Traditional and English, and the view's
        // variant picks one of them.
        EXPECT_EQ(appInlineText(&child, "复制", "複製", "Copy"), QString::fromUtf8(c.inlineText)) << c.locale;
    }
}

TEST(AppLocalizationsOf, FeatureTextsOfAViewFollowItsLanguage) {
    QWidget english;
    english.setLocale(QLocale(QStringLiteral("en_US")));
    QWidget taiwan;
    taiwan.setLocale(QLocale(QStringLiteral("zh_TW")));
    QWidget mainland;
    mainland.setLocale(QLocale(QStringLiteral("zh_CN")));
    // The Simplified text itself serves as the key for the other languages, which is why the
    // mainland view gets it back as it is.
    const QString source = QStringLiteral("取消");
    EXPECT_EQ(appFeatureText(&english, source), QStringLiteral("Cancel"));
    EXPECT_EQ(appFeatureText(&taiwan, source), featureText(lookupAppLocalizations({"zh", "", "TW"}), source));
    EXPECT_EQ(appFeatureText(&mainland, source), source);
    // An unknown source is shown untranslated, even in an English view.
    EXPECT_EQ(appFeatureText(&english, QStringLiteral("没有这条文本")), QStringLiteral("没有这条文本"));
}

struct KeyCase {
    QString language;
    QString key;
    QString expected;
};

TEST(AppLocalizationsText, TraditionalFallsBackToSimplifiedOnlyWhereItHasNoText) {
    // Spaces and line breaks at the ends, as in "Up to " or the leading newline before "Enrolled",
    // belong to the text and must not be trimmed. Two keys may share one English text while their
    // Chinese differs, as the two "Messages" entries do, so keys cannot be merged by their
    // English. An unknown key returns itself.
    const KeyCase cases[] = {
        {"zh_TW", "common_got_it", "知道了"},
        {"zh_TW", "common_save", "儲存"},
        {"zh_CN", "common_save", "保存"},
        {"en", "common_save", "Save"},
        {"zh_TW", "feature_sync", "同步"},
        {"zh_TW", "feature_saving", "正在保存…"},
        {"zh_TW", "feature_awaiting_sync", " · 待同步"},
        {"zh_TW", "feature_record_a4ffdbbe3c", "目前顯示本機快取"},
        {"en", "feature_commitment", "Commitment"},
        {"en", "feature_in_progress", "In progress"},
        {"en", "feature_awaiting_sync", " · awaiting sync"},
        {"en", "feature_enrolled_in_progress", "\nEnrolled · in progress"},
        {"en", "feature_today_s_actions_will_be_read_by_the_server", "Today’s actions will be read by the server.\n"},
        {"zh_TW", "app_notice_cf8efb4c42", "客服消息"},
        {"zh_TW", "ui_text_09b08155c7", "通知管理"},
        {"en", "ui_text_4da199fae9", "Messages"},
        {"en", "ui_text_036d21cd93", "Messages"},
        {"zh_CN", "ui_text_4da199fae9", "消息"},
        {"zh_CN", "ui_text_036d21cd93", "消息列表"},
        {"en", "ui_text_eea3b2d2f0", "Up to "},
        {"en", "ui_text_cb0faf0e9d", " · Incomplete"},
        {"zh_TW", "feature_v145_a3e55c4d37", "已正式提交"},
        {"en", "v149_error_039", "The local draft could not be found."},
        {"en", "no_such_key", "no_such_key"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(catalogueFor(c.language).text(c.key), c.expected)
            << c.language.toStdString() << " " << c.key.toStdString();
    }
}

struct UnitCase {
    QString language;
    QString unit;
    qint64 number;
    QString sequence;
    QString remaining;
};

TEST(AppLocalizationsMessages, UnitVariantsMatchExactlyThenAfterTheLastDot) {
    // The unit is tried whole, then by what follows its last dot: "CheckinUnit.DAY" ends in DAY
    // and gets the daily wording, but "DAY.x" ends in x and gets the general one. Lower-case "day"
    // and an empty unit match nothing either. Numbers are inserted plainly, so 1234567 has no
    // separators and 0 is not special.
    const UnitCase cases[] = {
        {"en", "WEEK", 3, "Check-in 3 that week", "3 remaining this week"},
        {"zh_TW", "UNKNOWN", 3, "打卡序號：3", "剩餘 3 次"},
        {"zh_CN", "MONTH", 0, "当月第 0 次打卡", "本月剩余 0 次"},
        {"en", "", 12, "Check-in sequence: 12", "12 remaining"},
        {"zh_TW", "CheckinUnit.DAY", 2, "當日第 2 次打卡", "本日剩餘 2 次"},
        {"en", "DAY.x", 1, "Check-in sequence: 1", "1 remaining"},
        {"zh_CN", "day", 1, "打卡序号：1", "剩余 1 次"},
        {"en", "WEEK", 1234567, "Check-in 1234567 that week", "1234567 remaining this week"},
    };
    for (const auto& c : cases) {
        const auto l10n = catalogueFor(c.language);
        EXPECT_EQ(l10n.tavix_checkin_sequence(c.unit, c.number), c.sequence) << c.unit.toStdString();
        EXPECT_EQ(l10n.tavix_checkin_remaining(c.unit, c.number), c.remaining) << c.unit.toStdString();
    }
}

TEST(AppLocalizationsMessages, ReminderBodyNamesThePractice) {
    // The name goes in unchanged, inside the quotation marks of each language: corner brackets in
    // both Chinese texts, curly quotes in English.
    EXPECT_EQ(catalogueFor("zh_CN").practice_reminder_body("ziz"), "来做「ziz」的记录吧");
    EXPECT_EQ(catalogueFor("zh_TW").practice_reminder_body("ziz"), "來做「ziz」的記錄吧");
    EXPECT_EQ(catalogueFor("en").practice_reminder_body("ziz"), "Time to record “ziz”");
}

}  // namespace
}  // namespace verdane
