/*
 * Checks how saved reading preferences are brought into one normal form and how a voice is picked
 * from them. Stored text goes through fromStored and encode, and the result is compared as an
 * exact string. The voice rules then run in the order the product code needs them: the locales
 * give a language, the language gives a voice from a list, and a selected voice key takes
 * precedence over both. Small builders make the voices and locales, so each case shows just the
 * values that decide it.
 */
#include "features/read_aloud/domain/read_aloud_preferences.h"
#include "features/read_aloud/domain/read_aloud_voice_info.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

struct StoredCase {
    const char* name;
    // An absent value stands for nothing saved yet, which is a different input from saved text
    // that cannot be parsed.
    std::optional<QString> stored;
    QString encoded;
};

TEST(ReadAloudPreferencesTest, StoredTextsReadAsTheirNormalForm) {
    // The comparison is by text, so member order and number format count: 1.0 must not become 1.
    // selectedVoiceId is left out when no voice is selected.
    const QString defaults = R"({"automatic":false,"offlineEnabled":false,"voice":"automatic","speed":1.0})";
    const std::vector<StoredCase> cases{
        {"nothing stored", std::nullopt, defaults},
        {"not JSON", QStringLiteral("{"), defaults},
        {"not an object", QStringLiteral("[true]"), defaults},
        {"speed above the range", QStringLiteral(R"({"speed":3})"),
         R"({"automatic":false,"offlineEnabled":false,"voice":"automatic","speed":1.75})"},
        {"speed below the range", QStringLiteral(R"({"speed":0.1})"),
         R"({"automatic":false,"offlineEnabled":false,"voice":"automatic","speed":0.75})"},
        {"speed as text", QStringLiteral(R"({"speed":"fast"})"), defaults},
        {"unknown language", QStringLiteral(R"({"voice":"french"})"), defaults},
        {"members in another order",
         QStringLiteral(R"({"speed":1.25,"voice":"cantonese","automatic":true,"offlineEnabled":true})"),
         R"({"automatic":true,"offlineEnabled":true,"voice":"cantonese","speed":1.25})"},
        {"retired English id drops the selection and automatic reading",
         QStringLiteral(R"({"automatic":true,"offlineEnabled":true,"selectedVoiceId":"kokoro:v1.1:0"})"),
         R"({"automatic":false,"offlineEnabled":true,"voice":"automatic","speed":1.0})"},
        {"downloaded voice while offline voices are off",
         QStringLiteral(R"({"automatic":true,"offlineEnabled":false,"selectedVoiceId":"melo:v1:0"})"),
         R"({"automatic":false,"offlineEnabled":false,"voice":"automatic","speed":1.0})"},
        {"a system voice stays with offline voices off",
         QStringLiteral(R"({"automatic":true,"selectedVoiceId":"system:sit/cmn"})"),
         R"({"automatic":true,"offlineEnabled":false,"voice":"automatic","speed":1.0,"selectedVoiceId":"system:sit/cmn"})"},
        {"truthy numbers are not true", QStringLiteral(R"({"automatic":1,"offlineEnabled":"true"})"), defaults},
    };
    for (const StoredCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadAloudPreferences preferences = ReadAloudPreferences::fromStored(c.stored);
        EXPECT_EQ(preferences.encode(), c.encoded);
        // The saving flag is not part of the encoded text, so preferences that were just read must
        // have it off.
        EXPECT_FALSE(preferences.saving);
        // The normal form must be stable: reading the encoded text again gives an equal value, so
        // a clamped speed such as 3 to 1.75 does not move a second time.
        EXPECT_EQ(ReadAloudPreferences::fromStored(preferences.encode()), preferences) << "reads back the same";
    }
}

TEST(ReadAloudPreferencesTest, CopyWithClearsSavingAndLetsClearSelectionWin) {
    ReadAloudPreferences saving;
    saving.saving = true;
    saving.selectedVoiceId = QStringLiteral("system:a");
    // Both members are set on purpose: clearing has to beat the new id, otherwise "x" would remain
    // selected.
    const ReadAloudPreferences next = saving.copyWith({.clearSelection = true, .selectedVoiceId = QStringLiteral("x")});
    EXPECT_FALSE(next.saving);
    EXPECT_FALSE(next.selectedVoiceId.has_value());
    // A member that is not named in the change keeps its old value, so changing the speed does not
    // lose the selection.
    EXPECT_EQ(saving.copyWith({.speed = 1.5}).selectedVoiceId, QStringLiteral("system:a"));
}

// Without an identifier the voice has to be told apart by locale and name, which the key test
// below relies on.
ReadAloudVoiceInfo voice(const char* locale, const char* name, std::optional<QString> identifier = {},
                         bool network = false) {
    return {QString::fromLatin1(locale), QString::fromLatin1(name), std::move(identifier), network};
}

// The middle member of the locale stays empty; these cases differ in language and country alone.
AppLocale locale(const char* language, const char* country = "") {
    return {QString::fromLatin1(language), {}, QString::fromLatin1(country)};
}

TEST(ReadAloudVoiceRulesTest, TheLanguageFollowsTheLocales) {
    struct Case {
        AppLocale app, system;
        ReadAloudVoice expected;
    };
    // An English app ignores a Hong Kong system. For a Chinese app, HK or MO in either locale
    // gives Cantonese: zh-CN with a system of en-hk is still Cantonese, so the region counts in
    // lower case and whatever the system language is. Without such a region the answer is
    // Mandarin.
    const std::vector<Case> cases{
        {locale("en"), locale("zh", "HK"), ReadAloudVoice::english},
        {locale("zh"), locale("zh", "HK"), ReadAloudVoice::cantonese},
        {locale("zh"), locale("zh", "MO"), ReadAloudVoice::cantonese},
        {locale("zh", "HK"), locale("en"), ReadAloudVoice::cantonese},
        {locale("zh", "TW"), locale("zh"), ReadAloudVoice::mandarin},
        {locale("zh", "CN"), locale("en", "hk"), ReadAloudVoice::cantonese},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resolveReadAloudVoice(ReadAloudVoice::automatic, c.app, c.system), c.expected)
            << c.app.toLanguageTag().toStdString() << " / " << c.system.toLanguageTag().toStdString();
    }
    // A language chosen by hand is returned as it is, even where both locales would lead to
    // Cantonese.
    EXPECT_EQ(resolveReadAloudVoice(ReadAloudVoice::english, locale("zh"), locale("zh", "HK")), ReadAloudVoice::english);
}

TEST(ReadAloudVoiceRulesTest, ChoosingPrefersOfflineVoicesThenThePreferredTag) {
    // Tags are written with hyphens and underscores, and the preferred voice is not always first,
    // so neither exact spelling nor list order is enough to pass.
    const ReadAloudVoiceList voices{
        voice("zh-TW", "Online Taiwan", QStringLiteral("a"), true), voice("zh_CN", "Online", QStringLiteral("b"), true),
        voice("cmn", "Offline", QStringLiteral("c")),               voice("yue", "Canto", QStringLiteral("d")),
        voice("zh-Hant-HK", "Hong Kong", QStringLiteral("e")),      voice("en-GB", "Brit", QStringLiteral("f")),
        voice("en_US", "Yank", QStringLiteral("g")),
    };
    EXPECT_EQ(chooseReadAloudVoice(voices, ReadAloudVoice::mandarin, locale("zh", "TW"))->name, "Offline")
        << "an offline voice wins over the preferred tag";
    // Both English voices are offline, so the tag decides: en_US is taken although en-GB comes
    // earlier in the list.
    EXPECT_EQ(chooseReadAloudVoice(voices, ReadAloudVoice::english, locale("en"))->name, "Yank");
    EXPECT_EQ(chooseReadAloudVoice(voices, ReadAloudVoice::cantonese, locale("en"))->name, "Canto");
    // Automatic is not a language a voice can match. It has to be resolved first, and passing it
    // here gives no voice.
    EXPECT_FALSE(chooseReadAloudVoice(voices, ReadAloudVoice::automatic, locale("en")));
    // With online voices alone the offline rule cannot decide, which leaves the choice to the
    // preferred tag.
    const ReadAloudVoiceList online{voice("zh-TW", "Taiwan", {}, true), voice("zh-CN", "Mainland", {}, true)};
    EXPECT_EQ(chooseReadAloudVoice(online, ReadAloudVoice::mandarin, locale("zh"))->name, "Mainland")
        << "the zh-cn tag when the system region is not TW";
    EXPECT_EQ(chooseReadAloudVoice(online, ReadAloudVoice::mandarin, locale("zh", "TW"))->name, "Taiwan");
}

TEST(ReadAloudVoiceRulesTest, ASelectedVoiceHasNoFallback) {
    const ReadAloudVoiceList voices{voice("cmn", "Mandarin", QStringLiteral("sit/cmn")), downloaded_voices::cantonese()};
    ReadAloudPreferences preferences;
    preferences.offlineEnabled = true;
    // This key is not in the list. The system voice would suit the locales, yet it must not
    // silently replace the selected one.
    preferences.selectedVoiceId = QStringLiteral("melo:v1:0");
    EXPECT_FALSE(resolveSelectedReadAloudVoice(voices, preferences, locale("zh"), locale("zh", "CN")))
        << "the pack is gone: no voice";
    preferences.selectedVoiceId = QStringLiteral("canto:v1:0");
    // The locales point to Mandarin, so getting the Cantonese voice shows that the selection is
    // stronger than the language.
    EXPECT_EQ(resolveSelectedReadAloudVoice(voices, preferences, locale("zh"), locale("zh", "CN")),
              downloaded_voices::cantonese());
    // The selected id stays set here; just the switch changes. The locales then resolve to
    // Mandarin, and the system voice is found.
    preferences.offlineEnabled = false;
    EXPECT_EQ(resolveSelectedReadAloudVoice(voices, preferences, locale("zh"), locale("zh", "CN"))->name, "Mandarin")
        << "a downloaded selection with offline voices off falls back to the system voices";
}

TEST(ReadAloudVoiceRulesTest, KeysOfSystemAndDownloadedVoices) {
    EXPECT_EQ(voice("zh-CN", "Ting", QStringLiteral("id.7")).key(), "system:id.7");
    EXPECT_EQ(voice("zh-CN", "Ting").key(), "system:zh-CN|Ting");
    // The position in the English list equals the speaker number at the end of the key: index 2
    // gives ":2", which downloadedVoiceSpeaker reads back as 2.
    EXPECT_EQ(downloaded_voices::english()[2].key(), "kokoro:en-v1.1:2");
    EXPECT_TRUE(downloaded_voices::mandarin().downloaded());
    EXPECT_EQ(downloadedVoiceSpeaker(QStringLiteral("kokoro:en-v1.1:2")), 2);
}

}  // namespace
}  // namespace verdane::test
