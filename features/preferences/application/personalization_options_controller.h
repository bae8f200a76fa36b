#pragma once
// The home image preview option: whether the home page's action cards show
// the small image preview. Stored as "true" or "false" under
// "verdane_home_show_image_preview"; absent (or unreadable) counts as true.
#include "core/di/async_value.h"
#include "core/di/state_notifier.h"
#include "core/platform/owned_tasks.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace verdane {

class UserPreferenceRepository;

inline const QString verdaneHomeImagePreviewKey = QStringLiteral("verdane_home_show_image_preview");

// Trimmed and lower-cased: "true", "1", "yes" → true; "false", "0", "no" → false; anything else true.
bool parsePreferenceBool(const QString& text);

class PersonalizationOptionsController : public StateNotifier<AsyncValue<bool>> {
    Q_OBJECT
public:
    // `markSaving` tells the page whether a save of this option runs; a new
    // controller (a new account) clears it.
    PersonalizationOptionsController(std::shared_ptr<UserPreferenceRepository> repository,
                                     std::function<void(bool saving)> markSaving);

    // What the cards follow: the loaded value, true while none is loaded or after a failed read.
    bool showsImagePreview() const;
    // True when saved, or when a save already runs (nothing changes then);
    // false after a failed save, whose value is rolled back.
    QCoro::Task<bool> setShowVerdaneHomeImagePreview(bool show);

private:
    QCoro::Task<> load();

    std::shared_ptr<UserPreferenceRepository> repository_;
    std::function<void(bool)> markSaving_;
    bool saving_ = false;
    OwnedTasks tasks_;
};

}  // namespace verdane
