#pragma once
// The bootstrap coordinator in a shown window over the whole container
// against the test service, with the runner's update channel on a messenger
// of the test, the service's update trust, and a clock the test moves.
#include "core/file/features_channel.h"
#include "core/navigation/app_route_path.h"
#include "features/bootstrap/presentation/app_bootstrap_coordinator.h"
#include "features/updates/application/update_providers.h"
#include "tests/features/updates/update_chain_fixture.h"
#include "tests/support/signed_in_service.h"
#include "tests/support/qt_printers.h"
#include "tests/support/widget_fixture.h"

#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace verdane::test {

class BootstrapCoordinatorTest : public SignedInServiceTest {
protected:
    void SetUp() override {
        SignedInServiceTest::SetUp();
        useChannel(QStringLiteral("development"));
    }
    void TearDown() override {
        closeCoordinator();
        SignedInServiceTest::TearDown();
    }

    void useChannel(const QString& channel) {
        messenger_->setMethodCallHandler(kUpdatesChannel, updatesChannelHandler(UpdatesChannelSettings{channel}));
    }
    // The container with the test's channel and trust; open it with this before signing in.
    ProviderContainer& app() {
        return container({platformMessengerProvider.overrideWithValue(messenger_),
                          updateTrustProvider.overrideWithValue(std::make_shared<UpdateTrust>(serviceUpdateTrust(service())))});
    }
    void setBootstrap(Json state) { service().setState(QStringLiteral("bootstrap"), std::move(state)); }
    void goTo(const char* path) { app().read(currentAppRoutePathProvider)->setState(QString::fromLatin1(path)); }

    // Mounts a coordinator (a new run) and lets its first check finish.
    AppBootstrapCoordinator& mount() {
        closeCoordinator();
        window_ = std::make_unique<ThemedWindow>(AppThemePreset::classicLight, QSize(900, 700));
        auto* layout = new QVBoxLayout(&window_->widget);
        coordinator_ = new AppBootstrapCoordinator(app(), new QWidget, &window_->widget,
                                                   AppBootstrapCoordinator::Options{.clock = [this] { return micros_; }});
        layout->addWidget(coordinator_);
        settle();
        return *coordinator_;
    }
    void closeCoordinator() {
        delete coordinator_.data();
        window_.reset();
    }
    // Runs the event loop until no check runs (or a dialog waits for an answer).
    void settle() {
        QCoreApplication::processEvents();
        spinUntil([this] { return !coordinator_->checking() || shownRoute() != nullptr; }, 10000);
        spinUntil([] { return false; }, 30);
    }
    void resumeAfter(qint64 millis) {
        micros_ += millis * 1000;
        coordinator_->setLifecycleState(Qt::ApplicationActive);
        settle();
    }
    int bootstrapRequests() const {
        return int(service().requests(QStringLiteral("GET"), QStringLiteral("/api/app/bootstrap")).size());
    }
    int manifestRequests() const {
        return int(service().requests(QStringLiteral("GET"), QStringLiteral("/updates/latest.json")).size());
    }
    // The object name of the shown dialog, "" when none is shown.
    QString shownDialog() const {
        AppDialogRoute* route = shownRoute();
        return route ? route->page()->objectName() : QString();
    }
    void press(const char* button) {
        AppDialogRoute* route = shownRoute();
        ASSERT_NE(route, nullptr) << button;
        auto* found = route->findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_NE(found, nullptr) << button;
        found->click();
        spinUntil([this] { return shownRoute() == nullptr || coordinator_.isNull(); }, 3000);
        settle();
    }

    std::shared_ptr<PlatformMessenger> messenger_ = std::make_shared<PlatformMessenger>();
    std::unique_ptr<ThemedWindow> window_;
    QPointer<AppBootstrapCoordinator> coordinator_;
    qint64 micros_ = 1'000'000'000;
};

}  // namespace verdane::test
