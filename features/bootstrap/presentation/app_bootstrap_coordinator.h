#pragma once
// An invisible view in the root view's stack of coordinators, inside the
// sign-in coordinator, showing its child unchanged. After the first frame and
// on every return to the foreground (at most one start per 3 s) it asks the
// service for bootstrap information and shows what it carries: a forced or an
// optional update prompt, or an announcement once a signed-in user is on
// "/verdane". At most every 6 h it also reads the website's signed manifest
// and offers a newer installer. Every failure is silent; one dialog at a time.
#include "core/di/provider.h"
#include "features/bootstrap/domain/app_bootstrap_data.h"
#include "features/bootstrap/domain/app_runtime_info.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

namespace verdane {

class AppBootstrapCoordinator : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // Monotonic microseconds for the 3 s and 6 h spacing; a steady clock unless given.
        std::function<qint64()> clock;
    };

    AppBootstrapCoordinator(ProviderContainer& container, QWidget* child, QWidget* parent = nullptr,
                            Options options = {});

    // The application's lifecycle state as the platform reports it; a return
    // to the foreground starts a check.
    void setLifecycleState(Qt::ApplicationState state);
    QCoro::Task<> checkBootstrap(bool ignoreThrottle = false);

    bool checking() const { return checking_; }
    bool dialogShowing() const { return dialogShowing_; }
    bool forceUpdateRequired() const { return forceUpdateRequired_; }
    const std::optional<qint64>& lastPromptedBuild() const { return lastPromptedBuild_; }

private:
    bool canShowAnnouncement() const;
    // The widget dialogs show over; null while this view is not shown.
    QWidget* dialogContext();
    void handleAnnouncementGateChanged();
    QCoro::Task<bool> showAnnouncementIfNeeded(std::optional<AppAnnouncement> announcement);
    QCoro::Task<> announceQuietly();
    QCoro::Task<> showUpdate(ClientVersionPolicy policy, AppRuntimeInfo runtime, bool force);
    QCoro::Task<> checkWebsiteUpdate();

    ProviderContainer& container_;
    std::function<qint64()> clock_;
    bool checking_ = false;
    bool dialogShowing_ = false;
    std::optional<qint64> lastCheckAt_;
    std::optional<qint64> lastWebsiteCheckAt_;
    bool forceUpdateRequired_ = false;
    QString shownAnnouncementId_;
    std::optional<qint64> lastPromptedBuild_;
    bool bootstrapLoaded_ = false;
    std::optional<AppAnnouncement> lastAnnouncement_;
    ProviderSubscription signInSubscription_;
    ProviderSubscription routeSubscription_;
};

}  // namespace verdane
