/*
 * Converts the settings between their stored JSON text and the struct. fromStored applies the
 * rules on reading, encode writes the one normal form, and copyWith derives a changed copy.
 * Start-up compares the stored text with encode's result, so a change to the members, their order
 * or their number format makes existing texts be rewritten once.
 */
#include "features/read_aloud/domain/read_aloud_preferences.h"

#include "features/read_aloud/domain/read_aloud_voice_info.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace verdane {
namespace {

// The retired id form of the English voices.
constexpr const char* retiredEnglishVoicePrefix = "kokoro:v1.1:";

// Compares with readAloudVoiceName, so names are written and read from one place. A new voice has
// to be added to this list as well, or its stored name would be read as automatic.
std::optional<ReadAloudVoice> voiceNamed(const std::string& name) {
    for (const ReadAloudVoice voice : {ReadAloudVoice::automatic, ReadAloudVoice::mandarin, ReadAloudVoice::cantonese,
                                       ReadAloudVoice::english}) {
        if (readAloudVoiceName(voice).toStdString() == name) {
            return voice;
        }
    }
    return std::nullopt;
}

}  // namespace

QString readAloudVoiceName(ReadAloudVoice voice) {
    switch (voice) {
        case ReadAloudVoice::automatic:
            return QStringLiteral("automatic");
        case ReadAloudVoice::mandarin:
            return QStringLiteral("mandarin");
        case ReadAloudVoice::cantonese:
            return QStringLiteral("cantonese");
        case ReadAloudVoice::english:
            return QStringLiteral("english");
    }
    return QStringLiteral("automatic");
}

ReadAloudPreferences ReadAloudPreferences::fromStored(const std::optional<QString>& text) {
    ReadAloudPreferences preferences;
    if (!text) {
        return preferences;
    }
    // With exceptions switched off, broken JSON gives a discarded value, which is not an object
    // and so ends in the defaults below.
    const nlohmann::json stored = nlohmann::json::parse(text->toStdString(), nullptr, false);
    if (!stored.is_object()) {
        return preferences;
    }
    const auto member = [&](const char* name) -> const nlohmann::json* {
        const auto found = stored.find(name);
        return found == stored.end() ? nullptr : &*found;
    };
    // Only a real JSON true counts; the number 1 or the text "true" reads as false.
    const auto isTrue = [](const nlohmann::json* value) { return value && value->is_boolean() && value->get<bool>(); };

    // Read before the voice id, because whether a voice that is not a system voice may stay chosen
    // depends on it.
    preferences.offlineEnabled = isTrue(member("offlineEnabled"));
    bool selectionDropped = false;
    if (const auto* id = member("selectedVoiceId"); id && id->is_string()) {
        const QString value = QString::fromStdString(id->get<std::string>());
        const bool retired = value.startsWith(QLatin1String(retiredEnglishVoicePrefix));
        // A system voice is always kept, another voice only while offline voices are on, and an id
        // in the retired form never.
        if (!retired && (value.startsWith(QLatin1String(systemVoiceKeyPrefix)) || preferences.offlineEnabled)) {
            preferences.selectedVoiceId = value;
        } else {
            selectionDropped = true;
        }
    }
    // Losing the chosen voice also switches automatic reading off, so new answers are not suddenly
    // read in a different voice. A stored true together with a retired id therefore gives false
    // and no selection.
    preferences.automatic = isTrue(member("automatic")) && !selectionDropped;
    if (const auto* speed = member("speed"); speed && speed->is_number() && std::isfinite(speed->get<double>())) {
        // A stored 3 becomes 1.75 and 0.1 becomes 0.75; a speed that is not a number leaves 1.0.
        preferences.speed = std::clamp(speed->get<double>(), minimumSpeed, maximumSpeed);
    }
    if (const auto* voice = member("voice"); voice && voice->is_string()) {
        preferences.voice = voiceNamed(voice->get<std::string>()).value_or(ReadAloudVoice::automatic);
    }
    return preferences;
}

// Put together by hand because a default nlohmann object would sort its members by name. The
// defaults give {"automatic":false,"offlineEnabled":false,"voice":"automatic","speed":1.0}; the
// voice id is added only when one is chosen.
QString ReadAloudPreferences::encode() const {
    // nlohmann writes a double in its shortest exact form, with ".0" for a whole value.
    std::string out = "{\"automatic\":";
    out += automatic ? "true" : "false";
    out += ",\"offlineEnabled\":";
    out += offlineEnabled ? "true" : "false";
    out += ",\"voice\":" + nlohmann::json(readAloudVoiceName(voice).toStdString()).dump();
    out += ",\"speed\":" + nlohmann::json(speed).dump();
    if (selectedVoiceId) {
        out += ",\"selectedVoiceId\":" + nlohmann::json(selectedVoiceId->toStdString()).dump();
    }
    out += "}";
    return QString::fromStdString(out);
}

ReadAloudPreferences ReadAloudPreferences::copyWith(const Change& change) const {
    ReadAloudPreferences next = *this;
    next.automatic = change.automatic.value_or(automatic);
    next.offlineEnabled = change.offlineEnabled.value_or(offlineEnabled);
    // Unlike the other members this does not fall back to the current value, so any copy that does
    // not ask for `saving` ends the saving state.
    next.saving = change.saving.value_or(false);
    next.speed = change.speed.value_or(speed);
    next.voice = change.voice.value_or(voice);
    if (change.clearSelection) {
        next.selectedVoiceId.reset();
    } else if (change.selectedVoiceId) {
        next.selectedVoiceId = change.selectedVoiceId;
    }
    return next;
}

}  // namespace verdane
