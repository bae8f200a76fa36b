/*
 * Checks how a starting locale is worked out from an optional stored language, an optional stored
 * country and the system locale, with zh_CN, zh_TW or en expected in the cases listed. Two
 * parameterized suites feed rows to resolveInitialLocale, one with nothing stored and one with a
 * stored language against a fixed system locale. Plain tests then cover a country stored alone,
 * language tags, display names and locales converted from QLocale. The functions under test are
 * static and get their input as arguments, so no test depends on another.
 */
#include "core/localization/localization_service.h"

#include <gtest/gtest.h>

#include <optional>

namespace verdane {
namespace {

// The three strings of a system locale are language, script and country, and an empty string means
// that the part is absent.
struct SystemCase {
    AppLocale system;
    QString expected;
};

class ResolveFromSystem : public testing::TestWithParam<SystemCase> {};

TEST_P(ResolveFromSystem, NothingStoredResolvesTheSystemLocale) {
    const auto& c = GetParam();
    const AppLocale resolved = LocalizationService::resolveInitialLocale(std::nullopt, std::nullopt, c.system);
    // The system locale is printed on failure because many rows share the same expected value.
    EXPECT_EQ(resolved.toString(), c.expected) << c.system.toString().toStdString();
}

// A script outranks the country: zh with Hans and HK gives zh_CN, while zh with HK and no script
// gives zh_TW. Matching is case-sensitive, so "EN" and "tw" are not recognised and end at zh_CN,
// as unsupported languages do.
INSTANTIATE_TEST_SUITE_P(Cases, ResolveFromSystem,
                         testing::Values(SystemCase{{"zh", "Hant", "HK"}, "zh_TW"},
                                         SystemCase{{"zh", "", "HK"}, "zh_TW"}, SystemCase{{"zh", "", "MO"}, "zh_TW"},
                                         SystemCase{{"zh", "", "TW"}, "zh_TW"},
                                         SystemCase{{"zh", "Hans", "HK"}, "zh_CN"},
                                         SystemCase{{"zh", "Hant", ""}, "zh_TW"}, SystemCase{{"zh", "", "SG"}, "zh_CN"},
                                         SystemCase{{"zh", "", ""}, "zh_CN"}, SystemCase{{"fr", "", "FR"}, "zh_CN"},
                                         SystemCase{{"ja", "", "JP"}, "zh_CN"}, SystemCase{{"de", "", ""}, "zh_CN"},
                                         SystemCase{{"en", "", "GB"}, "en"}, SystemCase{{"en", "", "US"}, "en"},
                                         SystemCase{{"EN", "", ""}, "zh_CN"}, SystemCase{{"ZH", "", "TW"}, "zh_CN"},
                                         SystemCase{{"zh", "", "tw"}, "zh_CN"}));

// An empty optional means nothing was stored; an empty string is a stored value that matches no
// language.
struct StoredCase {
    std::optional<QString> language;
    std::optional<QString> country;
    QString expected;
};

class ResolveFromStore : public testing::TestWithParam<StoredCase> {};

// The system locale given here is Traditional Chinese, so any case that consulted it
// would come out zh_TW.
TEST_P(ResolveFromStore, AStoredLanguageWinsOverTheSystemLocale) {
    const auto& c = GetParam();
    const AppLocale system{"zh", "Hant", "HK"};
    const AppLocale resolved = LocalizationService::resolveInitialLocale(c.language, c.country, system);
    EXPECT_EQ(resolved.toString(), c.expected);
}

// The country matters only beside "zh": "en" with TW stays en, and an empty language with TW gives
// zh_CN.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResolveFromStore,
    testing::Values(StoredCase{QString("zh"), std::nullopt, "zh_CN"}, StoredCase{QString("zh"), QString("TW"), "zh_TW"},
                    StoredCase{QString("zh"), QString("HK"), "zh_TW"}, StoredCase{QString("en"), QString("TW"), "en"},
                    StoredCase{QString(""), std::nullopt, "zh_CN"}, StoredCase{QString(""), QString("TW"), "zh_CN"},
                    StoredCase{QString("EN"), std::nullopt, "zh_CN"},
                    StoredCase{QString("fr"), QString("FR"), "zh_CN"}));

// TW would give zh_TW if it were read together with zh. With no stored language it is ignored, and
// the system's en_GB resolves to en.
TEST(ResolveFromStore, ACountryAloneDoesNotCountAsAStoredChoice) {
    const AppLocale resolved =
        LocalizationService::resolveInitialLocale(std::nullopt, QString("TW"), AppLocale{"en", "", "GB"});
    EXPECT_EQ(resolved.toString(), "en");
}

// The tag is taken from the resolved locale, not from the stored values, so a stored MO is sent as
// zh-TW.
TEST(ResolvedLocale, LanguageTagsAreWhatTheServiceIsSent) {
    EXPECT_EQ(LocalizationService::resolveInitialLocale(QString("en"), QString("TW")).toLanguageTag(), "en");
    EXPECT_EQ(LocalizationService::resolveInitialLocale(QString("zh"), std::nullopt).toLanguageTag(), "zh-CN");
    EXPECT_EQ(LocalizationService::resolveInitialLocale(QString("zh"), QString("MO")).toLanguageTag(), "zh-TW");
}

// Names are matched on the exact locale. Adding the script Hant to zh_TW is enough to miss the
// name and get the joined parts back.
TEST(LanguageDisplayName, NamesTheThreeLocalesAndEchoesAnyOther) {
    EXPECT_EQ(LocalizationService::getLanguageDisplayName(supported_locales::simplifiedChinese), "简体中文");
    EXPECT_EQ(LocalizationService::getLanguageDisplayName(supported_locales::traditionalChinese), "繁體中文");
    EXPECT_EQ(LocalizationService::getLanguageDisplayName(supported_locales::english), "English");
    EXPECT_EQ(LocalizationService::getLanguageDisplayName(AppLocale{"zh", "Hant", "TW"}), "zh_Hant_TW");
    EXPECT_EQ(LocalizationService::getLanguageDisplayName(AppLocale{"en", "", "GB"}), "en_GB");
}

// QLocale works out a script of its own for a name such as zh_HK, so the conversion must not upset
// the results that the bare parts give above.
TEST(SystemLocale, QtLocalesKeepTheirResolution) {
    EXPECT_EQ(LocalizationService::resolveSupportedLocale(AppLocale::fromQLocale(QLocale("zh_HK"))).toString(),
              "zh_TW");
    EXPECT_EQ(LocalizationService::resolveSupportedLocale(AppLocale::fromQLocale(QLocale("zh_SG"))).toString(),
              "zh_CN");
    EXPECT_EQ(LocalizationService::resolveSupportedLocale(AppLocale::fromQLocale(QLocale("en_GB"))).toString(), "en");
    EXPECT_EQ(LocalizationService::resolveSupportedLocale(AppLocale::fromQLocale(QLocale("fr_FR"))).toString(),
              "zh_CN");
}

}  // namespace
}  // namespace verdane
