/*
 * Decides which voice reads a text. A stored choice is looked up by its key; without a usable one,
 * resolveReadAloudVoice settles the language and chooseReadAloudVoice picks a system voice for it.
 * Voice locales pass through normalisedLocale before they are compared, so the literals they meet
 * are lower case with hyphens. The voices of the packs carry their pack in the id's prefix and
 * their speaker number in its last part.
 */
#include "features/read_aloud/domain/read_aloud_voice_info.h"

namespace verdane {
namespace {

// Deprecated language and region codes and their current forms, as locales replace them.
QString canonicalLanguage(QString code) {
    code = code.toLower();
    static const QHash<QString, QString> replaced{{QStringLiteral("iw"), QStringLiteral("he")},
                                                  {QStringLiteral("in"), QStringLiteral("id")},
                                                  {QStringLiteral("ji"), QStringLiteral("yi")},
                                                  {QStringLiteral("jw"), QStringLiteral("jv")},
                                                  {QStringLiteral("mo"), QStringLiteral("ro")}};
    return replaced.value(code, code);
}

QString canonicalRegion(QString code) {
    code = code.toUpper();
    static const QHash<QString, QString> replaced{{QStringLiteral("BU"), QStringLiteral("MM")},
                                                  {QStringLiteral("DD"), QStringLiteral("DE")},
                                                  {QStringLiteral("FX"), QStringLiteral("FR")},
                                                  {QStringLiteral("TP"), QStringLiteral("TL")},
                                                  {QStringLiteral("YD"), QStringLiteral("YE")},
                                                  {QStringLiteral("ZR"), QStringLiteral("CD")}};
    return replaced.value(code, code);
}

QString normalisedLocale(const QString& locale) { return locale.toLower().replace(QLatin1Char('_'), QLatin1Char('-')); }

// Expects a locale from normalisedLocale. The suffix test catches tags with a script in between:
// "zh-hant-hk" passes, "zh-hant-tw" does not.
bool isCantoneseLocale(const QString& locale) {
    return locale.startsWith(QLatin1String("yue")) || locale == QLatin1String("zh-hk") ||
           locale == QLatin1String("zh-mo") ||
           (locale.startsWith(QLatin1String("zh-")) &&
            (locale.endsWith(QLatin1String("-hk")) || locale.endsWith(QLatin1String("-mo"))));
}

bool matches(const QString& locale, ReadAloudVoice language) {
    switch (language) {
        case ReadAloudVoice::cantonese:
            return isCantoneseLocale(locale);
        case ReadAloudVoice::english:
            // The hyphen keeps out other languages whose codes begin with "en".
            return locale == QLatin1String("en") || locale.startsWith(QLatin1String("en-"));
        case ReadAloudVoice::mandarin:
            // Cantonese tags can also start with "zh-", so they are taken out here: "zh-tw" is
            // Mandarin, "zh-hk" is not, and no locale counts as both.
            return (locale == QLatin1String("zh") || locale.startsWith(QLatin1String("zh-")) ||
                    locale.startsWith(QLatin1String("cmn"))) &&
                   !isCantoneseLocale(locale);
        case ReadAloudVoice::automatic:
            // Automatic has to be resolved to a language first; passed on as it is, it matches no
            // voice.
            return false;
    }
    return false;
}

ReadAloudVoiceInfo packVoice(const char* id, const char* name, const char* locale) {
    return {.locale = QString::fromLatin1(locale),
            .name = QString::fromLatin1(name),
            .identifier = QString::fromLatin1(id),
            .networkRequired = false};
}

}  // namespace

bool ReadAloudVoiceInfo::downloaded() const {
    return identifier && (identifier->startsWith(QLatin1String("kokoro:")) ||
                          identifier->startsWith(QLatin1String("melo:")) ||
                          identifier->startsWith(QLatin1String("canto:")));
}

QString ReadAloudVoiceInfo::key() const {
    if (downloaded()) {
        return *identifier;
    }
    // The prefix marks a choice that holds even with offline voices off. Without an identifier the
    // key is built from locale and name, as in "system:en-US|Voice A", so two such voices with
    // equal locale and name share one key.
    return QLatin1String(systemVoiceKeyPrefix) + (identifier ? *identifier : locale + QLatin1Char('|') + name);
}

QString ReadAloudVoiceInfo::displayName() const { return name.isEmpty() ? locale : name; }

namespace downloaded_voices {
ReadAloudVoiceInfo mandarin() { return packVoice("melo:v1:0", "MeloTTS", "zh-CN"); }
ReadAloudVoiceList english() {
    return {packVoice("kokoro:en-v1.1:0", "Kokoro Maple", "en-US"), packVoice("kokoro:en-v1.1:1", "Kokoro Sol", "en-US"),
            packVoice("kokoro:en-v1.1:2", "Kokoro Vale", "en-GB")};
}
ReadAloudVoiceInfo cantonese() { return packVoice("canto:v1:0", "Canto-TTS Nano", "yue-HK"); }
}  // namespace downloaded_voices

std::optional<int> downloadedVoiceSpeaker(const QString& id) {
    bool ok = false;
    // "kokoro:en-v1.1:2" gives 2. An id that ends in a colon, or whose last part is negative or
    // not a number, gives none.
    const int speaker = id.section(QLatin1Char(':'), -1).toInt(&ok);
    return ok && speaker >= 0 ? std::optional<int>(speaker) : std::nullopt;
}

ReadAloudVoice resolveReadAloudVoice(ReadAloudVoice voice, const AppLocale& appLocale, const AppLocale& systemLocale) {
    if (voice != ReadAloudVoice::automatic) {
        return voice;
    }
    // An English app reads English whatever the region. For other app languages the region alone
    // counts, so a French app on a Hong Kong system gets Cantonese.
    if (canonicalLanguage(appLocale.languageCode) == QLatin1String("en")) {
        return ReadAloudVoice::english;
    }
    // The app's country steps in just when the system reports none.
    const QString region = canonicalRegion(systemLocale.countryCode.isEmpty() ? appLocale.countryCode
                                                                              : systemLocale.countryCode);
    if (region == QLatin1String("HK") || region == QLatin1String("MO")) {
        return ReadAloudVoice::cantonese;
    }
    return ReadAloudVoice::mandarin;
}

std::optional<ReadAloudVoiceInfo> resolveSelectedReadAloudVoice(const ReadAloudVoiceList& voices,
                                                                const ReadAloudPreferences& preferences,
                                                                const AppLocale& appLocale,
                                                                const AppLocale& systemLocale) {
    const auto& selected = preferences.selectedVoiceId;
    // With offline voices off, a chosen downloaded voice is passed over and the automatic choice
    // below runs; a system voice stays chosen either way.
    if (selected && (preferences.offlineEnabled || selected->startsWith(QLatin1String(systemVoiceKeyPrefix)))) {
        for (const ReadAloudVoiceInfo& voice : voices) {
            if (voice.key() == *selected) {
                return voice;
            }
        }
        return std::nullopt;
    }
    // The automatic choice leaves downloaded voices out, even with offline voices on: they have to
    // be selected by key.
    ReadAloudVoiceList system;
    for (const ReadAloudVoiceInfo& voice : voices) {
        if (!voice.downloaded()) {
            system.append(voice);
        }
    }
    return chooseReadAloudVoice(system, resolveReadAloudVoice(preferences.voice, appLocale, systemLocale),
                                systemLocale);
}

std::optional<ReadAloudVoiceInfo> chooseReadAloudVoice(const ReadAloudVoiceList& voices, ReadAloudVoice language,
                                                       const AppLocale& systemLocale) {
    ReadAloudVoiceList matching;
    for (const ReadAloudVoiceInfo& voice : voices) {
        if (matches(normalisedLocale(voice.locale), language)) {
            matching.append(voice);
        }
    }
    // Network need outranks the tag: a local "en-GB" voice wins over a networked "en-US" one. When
    // no match is local, the networked ones stay in play.
    ReadAloudVoiceList preferred;
    for (const ReadAloudVoiceInfo& voice : matching) {
        if (!voice.networkRequired) {
            preferred.append(voice);
        }
    }
    if (preferred.isEmpty()) {
        preferred = matching;
    }
    if (preferred.isEmpty()) {
        return std::nullopt;
    }
    QString tag;
    switch (language) {
        case ReadAloudVoice::cantonese:
            // A "yue-HK" voice normalises to "yue-hk", so it misses this tag and can be chosen
            // just as the first in the list.
            tag = QStringLiteral("zh-hk");
            break;
        case ReadAloudVoice::english:
            tag = QStringLiteral("en-us");
            break;
        default:
            tag = canonicalRegion(systemLocale.countryCode) == QLatin1String("TW") ? QStringLiteral("zh-tw")
                                                                                   : QStringLiteral("zh-cn");
    }
    for (const ReadAloudVoiceInfo& voice : preferred) {
        if (normalisedLocale(voice.locale) == tag) {
            return voice;
        }
    }
    // No voice has the exact tag, so the order of the caller's list decides.
    return preferred.first();
}

}  // namespace verdane
