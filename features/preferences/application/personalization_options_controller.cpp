/*
 * Holds one on/off option that is published at once, then written, and set back to its previous
 * value if the write throws. The constructor starts the load and queues a reset of the outside
 * saving mark. saving_ admits one save at a time, and markSaving_ reports its start and end to the
 * outside.
 */
#include "features/preferences/application/personalization_options_controller.h"

#include "features/preferences/domain/user_preference_repository.h"

#include <QTimer>

namespace verdane {

// Only the negative words are tested, so " No " gives false, while "yes", an empty text or an
// unknown word gives true.
bool parsePreferenceBool(const QString& text) {
    const QString normalized = text.trimmed().toLower();
    return !(normalized == QLatin1String("false") || normalized == QLatin1String("0") ||
             normalized == QLatin1String("no"));
}

PersonalizationOptionsController::PersonalizationOptionsController(std::shared_ptr<UserPreferenceRepository> repository,
                                                                   std::function<void(bool)> markSaving)
    : StateNotifier(AsyncValue<bool>::loading()),
      repository_(std::move(repository)),
      markSaving_(std::move(markSaving)) {
    // A save of the previous account's controller may have left the mark set.
    QTimer::singleShot(0, this, [this] {
        // Runs from the event loop, after construction. If a save has begun by then, the mark
        // belongs to that save and must stay set.
        if (mounted() && markSaving_ && !saving_) {
            markSaving_(false);
        }
    });
    tasks_.start(load());
}

bool PersonalizationOptionsController::showsImagePreview() const {
    const bool* value = state().valueOrNull();
    return value ? *value : true;
}

QCoro::Task<> PersonalizationOptionsController::load() {
    const auto self = guardOf(this);
    auto reading = AsyncValue<std::optional<UserPreference>>::guard(repository_->getPreference(verdaneHomeImagePreviewKey));
    const AsyncValue<std::optional<UserPreference>> stored = co_await std::move(reading);
    if (!self) {
        co_return;
    }
    if (stored.hasError()) {
        setState(AsyncValue<bool>::error(stored.error()));
        co_return;
    }
    const std::optional<UserPreference>& preference = stored.value();
    setState(AsyncValue<bool>::data(preference ? parsePreferenceBool(preference->value) : true));
}

QCoro::Task<bool> PersonalizationOptionsController::setShowVerdaneHomeImagePreview(bool show) {
    // No co_await lies between this test and setting saving_, so a second call on the same thread
    // cannot slip in between.
    if (saving_) {
        co_return true;
    }
    const auto self = guardOf(this);
    const auto repository = repository_;
    saving_ = true;
    if (markSaving_) {
        markSaving_(true);
    }
    const bool previous = showsImagePreview();
    setState(AsyncValue<bool>::data(show));
    bool saved = true;
    try {
        auto writing = repository->setPreference(verdaneHomeImagePreviewKey,
                                                 show ? QStringLiteral("true") : QStringLiteral("false"));
        co_await std::move(writing);
    } catch (...) {
        saved = false;
    }
    // Without the controller neither the value nor the mark can be updated here; the delayed reset
    // in the next controller's constructor clears the mark.
    if (!self) {
        co_return saved;
    }
    if (!saved) {
        setState(AsyncValue<bool>::data(previous));
    }
    saving_ = false;
    if (markSaving_) {
        markSaving_(false);
    }
    co_return saved;
}

}  // namespace verdane
