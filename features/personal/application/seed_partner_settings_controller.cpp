/*
 * Loads and saves the settings form through a single routine, `run`, which differs for the two in
 * the request it sends. The `busy` flag in the state lets one of them run at a time and blocks
 * form edits meanwhile. Each answer replaces both the loaded settings and the form fields. A load
 * must succeed before a save, because the save needs the loaded version.
 */
#include "features/personal/application/seed_partner_settings_controller.h"

#include "core/di/guard.h"
#include "features/personal/application/personal_client.h"
#include "features/personal/domain/personal_texts.h"

namespace verdane {

SeedPartnerSettingsController::SeedPartnerSettingsController(std::shared_ptr<PersonalClient> api)
    : StateNotifier(SeedPartnerSettingsState{}), api_(std::move(api)) {}

QCoro::Task<> SeedPartnerSettingsController::load() {
    auto reading = run(false);
    co_await std::move(reading);
}

QCoro::Task<bool> SeedPartnerSettingsController::save() {
    auto saving = run(true);
    const bool saved = co_await std::move(saving);
    co_return saved;
}

void SeedPartnerSettingsController::setDefaultSendPermission(QString permission) {
    // An edit let in while busy would be lost anyway, since the answer overwrites the form fields.
    if (!state().busy) {
        update([&](SeedPartnerSettingsState& s) { s.defaultSendPermission = std::move(permission); });
    }
}

void SeedPartnerSettingsController::setReceiveNotifications(bool receive) {
    if (!state().busy) {
        update([&](SeedPartnerSettingsState& s) { s.receiveNotifications = receive; });
    }
}

QCoro::Task<bool> SeedPartnerSettingsController::run(bool saving) {
    // Without loaded settings there is no version to send, and the dereference below relies on
    // this check.
    if (state().busy || (saving && !state().loaded)) {
        co_return false;
    }
    // The controller may be gone when the await resumes, so `self` is tested before the state is
    // touched again. The local `api` keeps the client alive for the request even then.
    const auto self = guardOf(this);
    const std::shared_ptr<PersonalClient> api = api_;
    update([](SeedPartnerSettingsState& s) {
        s.busy = true;
        s.failure = nullptr;
    });
    bool done = false;
    try {
        std::optional<PartnerSettings> answer;
        if (saving) {
            auto putting = api->saveSettings(state().defaultSendPermission, state().receiveNotifications,
                                             state().loaded->version());
            answer = co_await std::move(putting);
        } else {
            auto reading = api->settings();
            answer = co_await std::move(reading);
        }
        if (!self) {
            co_return false;
        }
        // A save refreshes `loaded` too, so a second save goes out with the version the first one
        // returned.
        update([&](SeedPartnerSettingsState& s) {
            s.loaded = answer;
            s.defaultSendPermission = answer->defaultSendPermission();
            s.receiveNotifications = answer->receiveNotifications();
        });
        done = true;
    } catch (...) {
        // The form and `loaded` stay as they were, so the user's input survives a failed save.
        if (self) {
            update([](SeedPartnerSettingsState& s) { s.failure = std::current_exception(); });
        }
    }
    if (self) {
        update([](SeedPartnerSettingsState& s) { s.busy = false; });
    }
    // A load gives false even when it succeeds; `load` ignores the result.
    co_return done && saving;
}

const Provider<SeedPartnerSettingsController> seedPartnerSettingsControllerProvider{
    "seedPartnerSettingsControllerProvider",
    [](Ref& ref) { return std::make_shared<SeedPartnerSettingsController>(ref.read(personalClientProvider)); },
    Lifetime::autoDispose};

}  // namespace verdane
