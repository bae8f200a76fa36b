#pragma once
// The app's own container against the local test service: the overrides the
// shipped app builds at start-up (appOverrides, every part's wiring), a
// VERDANE_HOME in a temporary folder, the API and media origins pointed at the
// service, two seeded accounts ("u1" Ann and "u2" Bob, password "secret1"),
// and sign-in through the real auth controller. Every test that needs a
// signed-in container uses this one, with options for what it replaces.
//
//   class QueueTest : public verdane::test::SignedInAppTest {
//       void SetUp() override { SignedInAppTest::SetUp(); openApp({.signIn = "u1", .manualTime = true}); }
//   };
//   TEST_F(QueueTest, ...) { container().read(...); timers().advance(3s); signIn("u2"); }
//
// No real dialog opens (file dialogs and the image picker answer from the
// test's scripts), a failed request is tried again without a pause, and
// animations have no length unless `motion` is asked for.
#include "app/app_start_values.h"
#include "app/app_wiring.h"
#include "core/diagnostics/diagnostic_store.h"
#include "core/di/provider.h"
#include "core/file/dialogs/file_service_providers.h"
#include "core/network/api/api_client_providers.h"
#include "core/platform/api_config.h"
#include "core/storage/preferences_store.h"
#include "core/storage/storage_providers.h"
#include "core/theme/app_motion.h"
#include "core/theme/app_scope.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/application/auth_providers.h"
#include "features/offline_records/application/offline_providers.h"
#include "features/offline_records/application/offline_queue_left_hooks.h"
#include "features/offline_records/application/offline_sync_engine.h"
#include "features/verdane/application/history_read_gate.h"
#include "features/verdane/application/action_controller.h"
#include "features/verdane/application/verdane_providers.h"
#include "tests/support/async.h"
#include "tests/support/manual_timers.h"
#include "tests/support/scripted_file_dialogs.h"
#include "tests/support/test_service.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace verdane::test {

// The time the home controller reads with manual time.
inline const QDateTime appTestNow = QDateTime::fromMSecsSinceEpoch(1'765'000'000'000);

// The provider's own builder in place of what the app wires for it (in
// SignedInAppOptions::overrides).
template <typename T>
ProviderOverride unwired(const Provider<T>& provider) {
    return {provider.info().key, provider.info().builder, provider.name()};
}

struct SignedInAppOptions {
    // Signed in once the container is open ("u1" or "u2"); none stays a guest.
    std::optional<QString> signIn;
    // The home controller's clock reads the fixture's `now`, and the history
    // read gate waits on the fixture's timers.
    bool manualTime = false;
    // Animations at their real lengths.
    bool motion = false;
    // Changes the appearance values read from the preferences, as a stored
    // preference would.
    std::function<void(AppStartValues&)> startValues;
    // Registrations beside the app's.
    std::function<void(ContainerWiring&)> wiring;
    // Entries after the app's; one for a provider the app overrides replaces it.
    std::vector<ProviderOverride> overrides;
};

class SignedInAppTest : public TestServiceTest {
protected:
    void SetUp() override {
        TestServiceTest::SetUp();
        newInstallation();
        qputenv("VERDANE_API_ORIGIN", service().baseUrl().toUtf8());
        qputenv("VERDANE_MEDIA_ORIGIN", service().baseUrl().toUtf8());
        service().setState(QStringLiteral("auth"), Json{{"users", Json::array({account("u1", "13800000001", "Ann"),
                                                                               account("u2", "13800000002", "Bob")})}});
    }
    void TearDown() override {
        closeApp();
        qunsetenv("VERDANE_API_ORIGIN");
        qunsetenv("VERDANE_MEDIA_ORIGIN");
        qunsetenv("VERDANE_HOME");
    }

    // A new process over the same files: the app's container with `options`,
    // its stored sign-in restored, then `options.signIn` signed in unless it
    // already is.
    void openApp(SignedInAppOptions options = {}) {
        closeApp();
        options_ = options;
        // The previous process's settings writes reach the file before this one reads it.
        if (prefs_) {
            await(prefs_->written());
        }
        prefs_ = await(PreferencesStore::open());
        auto diagnostics = std::make_shared<DiagnosticStore>(
            DiagnosticStoreOptions{.apiBaseAddress = ApiConfig::fromEnvironment().apiBaseUrl()});
        await(diagnostics->initialize());
        AppStartValues values = AppStartValues::read(*prefs_, QSizeF(1280, 800));
        values.elegantMotion = options.motion;
        if (options.startValues) {
            options.startValues(values);
        }

        ContainerWiring wiring = appWiring();
        if (options.wiring) {
            options.wiring(wiring);
        }
        std::vector<ProviderOverride> overrides =
            appOverrides({.preferences = prefs_, .values = values, .diagnostics = diagnostics}, wiring);
        // Another attempt follows a failed request at once.
        overrides.push_back(apiRetryDelayProvider.overrideWithValue(std::make_shared<RetryInterceptor::Delay>(
            [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; })));
        overrides.push_back(fileDialogsProvider.overrideWithValue(fileDialogs_));
        overrides.push_back(imagePickerProvider.overrideWithValue(imagePicker_));
        if (options.manualTime) {
            timers_ = std::make_shared<ManualTimers>();
            overrides.push_back(verdaneClockProvider.overrideWithValue(
                std::make_shared<ActionController::Clock>([this] { return now; })));
            overrides.push_back(historyReadGateProvider.overrideWith([timers = timers_](Ref& ref) {
                ref.watch(currentUserIdProvider);
                auto gate = std::make_shared<HistoryReadGate>(std::make_unique<TimersGateTimer>(timers));
                ref.onDispose([gate] { gate->dispose(); });
                return gate;
            }));
        }
        for (ProviderOverride& each : options.overrides) {
            overrides.push_back(std::move(each));
        }
        container_ = std::make_unique<ProviderContainer>(std::move(overrides));
        await(auth()->restored());
        if (options.signIn && *container_->read(currentUserIdProvider) != *options.signIn) {
            signIn(*options.signIn);
        }
    }
    void closeApp() {
        if (container_) {
            container_->dispose();
        }
        container_.reset();
    }
    // Another installation: the container closed and a new, empty home.
    void newInstallation() {
        closeApp();
        home_ = std::make_unique<QTemporaryDir>();
        qputenv("VERDANE_HOME", home_->path().toUtf8());
    }

    bool appOpen() const { return container_ != nullptr; }
    // The open container; one with the default options on first use.
    ProviderContainer& container() {
        if (!container_) {
            openApp();
        }
        return *container_;
    }
    std::shared_ptr<AuthController> auth() { return container().read(authControllerProvider); }

    // Signs in as "u1" or "u2", signing out of the current account first.
    void signIn(const QString& userId) {
        const std::shared_ptr<AuthController> controller = auth();
        if (controller->state().isLoggedIn) {
            await(controller->logout());
        }
        await(controller->loginWithPassword(phoneOf(userId), QStringLiteral("secret1")));
        ASSERT_EQ(*container().read(currentUserIdProvider), userId);
    }
    void signOut() { await(auth()->logout()); }
    static QString phoneOf(const QString& userId) {
        return userId == QLatin1String("u2") ? QStringLiteral("13800000002") : QStringLiteral("13800000001");
    }

    // What the app's sync coordinator does once records are queued: one
    // synchronisation of the queue, then the views that lay queued records
    // over their lists read them again.
    void synchronizeQueue() {
        await(container().read(offlineSyncEngineProvider)->synchronize());
        for (const OfflineQueueLeftReload& reload : container().read(offlineQueueLeftHooksProvider)->anyRecord) {
            reload(container());
        }
    }

    // A root view outside the router (a page shown by itself) reads the
    // container and the motion setting as the app's window gives them.
    void publishApp(QWidget* root) {
        setAppProviderContainer(root, &container());
        AppElegantMotionScope::publish(root, options_.motion);
    }

    // With manual time: what the history read gate and other waits run on.
    ManualTimers& timers() { return *timers_; }
    ScriptedFileDialogs& fileDialogs() { return *fileDialogs_; }
    ScriptedImagePicker& imagePicker() { return *imagePicker_; }

    // The home controller's clock with manual time.
    QDateTime now = appTestNow;

private:
    // A GateTimer on the fixture's manual timers.
    class TimersGateTimer : public GateTimer {
    public:
        explicit TimersGateTimer(std::shared_ptr<ManualTimers> timers) : timers_(std::move(timers)) {}
        void start(std::chrono::milliseconds delay, std::function<void()> fire) override {
            pending_ = timers_->start(delay, std::move(fire));
        }
        void stop() override { pending_.reset(); }

    private:
        std::shared_ptr<ManualTimers> timers_;
        std::unique_ptr<PendingTimer> pending_;
    };

    static Json account(const char* userId, const char* phone, const char* name) {
        return Json{{"userId", userId}, {"phoneNumber", phone}, {"password", "secret1"}, {"username", name}};
    }

    std::unique_ptr<QTemporaryDir> home_;
    SignedInAppOptions options_;
    std::shared_ptr<PreferencesStore> prefs_;
    std::shared_ptr<ManualTimers> timers_;
    std::shared_ptr<ScriptedFileDialogs> fileDialogs_ = std::make_shared<ScriptedFileDialogs>();
    std::shared_ptr<ScriptedImagePicker> imagePicker_ = std::make_shared<ScriptedImagePicker>();
    std::unique_ptr<ProviderContainer> container_;
};

}  // namespace verdane::test
