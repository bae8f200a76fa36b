#pragma once
// One voice an engine can speak with, the ids under which voices are chosen,
// and the rules that pick the voice to read with.
#include "core/localization/app_locale.h"
#include "features/read_aloud/domain/read_aloud_preferences.h"

#include <QList>
#include <QString>

#include <optional>

namespace verdane {

inline constexpr const char* systemVoiceKeyPrefix = "system:";

struct ReadAloudVoiceInfo {
    // As the voice reports it, with "-" or "_": "zh-CN", "en_US", "yue-HK".
    QString locale;
    // Empty when the platform gives none.
    QString name;
    // The platform's identifier, or the id of a downloaded voice.
    std::optional<QString> identifier;
    bool networkRequired = false;

    // A voice of a downloaded pack ("kokoro:", "melo:" or "canto:").
    bool downloaded() const;
    // The id under which the voice is selected and stored.
    QString key() const;
    // The name, or the locale when the name is empty.
    QString displayName() const;

    bool operator==(const ReadAloudVoiceInfo&) const = default;
};

using ReadAloudVoiceList = QList<ReadAloudVoiceInfo>;

// The voices of the three downloadable packs.
namespace downloaded_voices {
ReadAloudVoiceInfo mandarin();
// Speakers 0, 1 and 2 of the English pack.
ReadAloudVoiceList english();
ReadAloudVoiceInfo cantonese();
}  // namespace downloaded_voices

// The speaker number of a downloaded id: its last ":"-separated part.
std::optional<int> downloadedVoiceSpeaker(const QString& id);

// The language to read in: `voice` unless it is automatic, else from the locales.
ReadAloudVoice resolveReadAloudVoice(ReadAloudVoice voice, const AppLocale& appLocale, const AppLocale& systemLocale);

// The voice to read with, without falling back from a chosen voice that is gone.
std::optional<ReadAloudVoiceInfo> resolveSelectedReadAloudVoice(const ReadAloudVoiceList& voices,
                                                                const ReadAloudPreferences& preferences,
                                                                const AppLocale& appLocale,
                                                                const AppLocale& systemLocale);

// The best voice of `voices` for `language`: voices that need no network first,
// then the one with the language's preferred tag.
std::optional<ReadAloudVoiceInfo> chooseReadAloudVoice(const ReadAloudVoiceList& voices, ReadAloudVoice language,
                                                       const AppLocale& systemLocale);

}  // namespace verdane
