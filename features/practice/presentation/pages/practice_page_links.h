#pragma once
// The practice pages that the calendar page opens but other features build:
// the practice hub, a plan's achievements, the content configuration editor
// and the reminder settings. Each entry builds the app's placeholder page by
// default; a feature that provides the real page sets its entry with
// `wiring.addRegistration(practicePageLinksProvider, name, ...)`, so several
// features fill in their own entries side by side.
#include "core/di/provider.h"
#include "features/practice/domain/practice_configuration.h"
#include "features/practice/domain/practice_type.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace verdane {

class ProviderContainer;

// What the configuration editor is opened with. Without a configuration it
// edits new content and, when `handBackImport` is set, hands the service's
// import answer (the object that holds "version") to `saved` before it closes;
// with one it edits that configuration at `version` and calls `saved` with
// no answer once the change is stored.
struct PracticeConfigurationEditorOpening {
    bool handBackImport = false;
    std::optional<PracticeConfiguration> configuration;
    std::optional<PracticeConfigurationVersion> version;
    std::function<void(std::optional<PracticeConfigurationAnswer> answer)> saved;
};

struct PracticePageLinks {
    // The hub of one practice type; `management` opens its management view.
    std::function<QWidget*(ProviderContainer&, PracticeType type, bool management)> hub = placeholderHub;
    // The achievements of one plan.
    std::function<QWidget*(ProviderContainer&, PracticeType type, QString planId)> achievements =
        placeholderAchievements;
    std::function<QWidget*(ProviderContainer&, PracticeConfigurationEditorOpening)> configurationEditor =
        placeholderConfigurationEditor;
    // The practice reminder settings, a full page.
    std::function<QWidget*(ProviderContainer&)> reminderSettings = placeholderReminderSettings;

    static QWidget* placeholderHub(ProviderContainer&, PracticeType, bool);
    static QWidget* placeholderAchievements(ProviderContainer&, PracticeType, QString);
    static QWidget* placeholderConfigurationEditor(ProviderContainer&, PracticeConfigurationEditorOpening);
    static QWidget* placeholderReminderSettings(ProviderContainer&);
};

extern const Provider<PracticePageLinks> practicePageLinksProvider;

}  // namespace verdane
