#pragma once
// Whether the current privacy notice revision is accepted, and storing the
// acceptance. A failed or late write leaves consent off and puts the previous
// stored value back.
#include "core/di/state_notifier.h"
#include "core/storage/preferences_store.h"

#include <QCoroTask>
#include <QFuture>

#include <chrono>
#include <memory>
#include <optional>

namespace verdane {

class PrivacyConsentController : public StateNotifier<bool> {
    Q_OBJECT
public:
    PrivacyConsentController(std::shared_ptr<PreferencesStore> preferences, std::chrono::milliseconds writeLimit);

    // True when the acceptance was stored. Presses while a save runs share it.
    QCoro::Task<bool> accept();

    static bool accepted(const PreferencesStore& preferences);

private:
    std::shared_ptr<PreferencesStore> preferences_;
    std::chrono::milliseconds writeLimit_;
    std::optional<QFuture<bool>> saving_;
};

}  // namespace verdane
