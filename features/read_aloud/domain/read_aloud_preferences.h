#pragma once
// The read-aloud settings: automatic reading of new AI answers, whether
// downloaded voices may be used, the preferred language, the speed and the
// chosen voice. Stored as one JSON text, normalised when read.
#include <QString>

#include <optional>

namespace verdane {

// The preferred language of the voice when none is chosen; stored by name.
enum class ReadAloudVoice { automatic, mandarin, cantonese, english };

QString readAloudVoiceName(ReadAloudVoice voice);

// The key of the stored preferences.
inline constexpr const char* readAloudPreferencesKey = "ai_read_aloud_preferences_v1";

struct ReadAloudPreferences {
    bool automatic = false;
    bool offlineEnabled = false;
    ReadAloudVoice voice = ReadAloudVoice::automatic;
    // A change is being written; never stored.
    bool saving = false;
    std::optional<QString> selectedVoiceId;
    double speed = 1.0;

    static constexpr double minimumSpeed = 0.75;
    static constexpr double maximumSpeed = 1.75;

    // Never fails: what cannot be read falls back to its default, member by member.
    static ReadAloudPreferences fromStored(const std::optional<QString>& text);
    // The stored JSON text, members in a fixed order, without white space.
    QString encode() const;

    struct Change {
        std::optional<bool> automatic;
        bool clearSelection = false;
        std::optional<bool> offlineEnabled;
        std::optional<bool> saving;
        std::optional<QString> selectedVoiceId;
        std::optional<double> speed;
        std::optional<ReadAloudVoice> voice;
    };
    // `saving` becomes false unless given; `clearSelection` wins over `selectedVoiceId`.
    ReadAloudPreferences copyWith(const Change& change) const;

    bool operator==(const ReadAloudPreferences&) const = default;
};

}  // namespace verdane
