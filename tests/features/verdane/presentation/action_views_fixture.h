#pragma once
// The action record views in a real container against the local test
// service: VERDANE_HOME in a temporary folder, the API and media origins
// pointed at the service, user "u1" signed in, and the system image picker
// answered by the test.
#include "core/auth/auth_session_providers.h"
#include "core/di/provider.h"
#include "core/file/dialogs/file_service_providers.h"
#include "core/file/image_picker.h"
#include "core/storage/preferences_store.h"
#include "core/storage/storage_providers.h"
#include "core/theme/app_scope.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/application/auth_providers.h"
#include "features/verdane/application/history_read_gate.h"
#include "features/verdane/application/verdane_controller.h"
#include "features/verdane/application/verdane_providers.h"
#include "tests/features/verdane/application/manual_gate_timer.h"
#include "tests/support/async.h"
#include "tests/support/test_service.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

namespace verdane::test {

// Answers the image picker with the files the test queues, and keeps the limits asked for.
class ActionViewsPicker : public ImagePicker {
public:
    QList<QStringList> picks;
    QList<int> limits;
    QCoro::Task<std::optional<QString>> pickImage() override {
        limits.append(1);
        const QStringList next = picks.isEmpty() ? QStringList{} : picks.takeFirst();
        co_return next.isEmpty() ? std::nullopt : std::optional(next.first());
    }
    QCoro::Task<QStringList> pickMultiImage(int limit) override {
        limits.append(limit);
        co_return picks.isEmpty() ? QStringList{} : picks.takeFirst();
    }
    QCoro::Task<LostPickData> retrieveLostData() override { co_return LostPickData{}; }
};

inline const QDateTime actionViewsNow = QDateTime::fromMSecsSinceEpoch(1'765'000'000'000);

class ActionViewsTest : public TestServiceTest {
protected:
    void SetUp() override {
        TestServiceTest::SetUp();
        home_ = std::make_unique<QTemporaryDir>();
        qputenv("VERDANE_HOME", home_->path().toUtf8());
        qputenv("VERDANE_API_ORIGIN", service().baseUrl().toUtf8());
        qputenv("VERDANE_MEDIA_ORIGIN", service().baseUrl().toUtf8());
        service().setState(QStringLiteral("auth"), Json{{"users", Json::array({Json{{"userId", "u1"},
                                                                                    {"phoneNumber", "13800000001"},
                                                                                    {"password", "secret1"},
                                                                                    {"username", "Ann"}}})}});
        openContainer();
    }
    // The container, signed in as u1; the home history gate on a clock the
    // test moves, the action controller's clock at actionViewsNow.
    void openContainer() {
        if (container_) {
            container_->dispose();
        }
        gateClock_ = std::make_shared<ManualClock>();
        prefs_ = await(PreferencesStore::open());
        std::vector<ProviderOverride> overrides{
            sharedPreferencesProvider.overrideWithValue(prefs_), imagePickerProvider.overrideWithValue(picker_),
            historyReadGateProvider.overrideWith([clock = gateClock_](Ref& ref) {
                ref.watch(currentUserIdProvider);
                auto gate = std::make_shared<HistoryReadGate>(std::make_unique<ManualGateTimer>(clock));
                ref.onDispose([gate] { gate->dispose(); });
                return gate;
            }),
            verdaneClockProvider.overrideWithValue(
                std::make_shared<ActionController::Clock>([] { return actionViewsNow; }))};
        overrides.insert(overrides.end(), extraOverrides_.begin(), extraOverrides_.end());
        container_ = std::make_unique<ProviderContainer>(std::move(overrides));

        auth_ = container_->read(authControllerProvider);
        await(auth_->restored());
        if (!auth_->state().isLoggedIn) {
            await(auth_->loginWithPassword(QStringLiteral("13800000001"), QStringLiteral("secret1")));
        }
        ASSERT_TRUE(auth_->state().isLoggedIn);
    }
    std::shared_ptr<ActionController> controller() { return container_->read(verdaneControllerProvider); }
    // Lets the home history gate open and waits until the controller's background synchronisation ended.
    void settle() {
        const auto c = controller();
        ASSERT_TRUE(spinUntil(
            [&] {
                gateClock_->advanceTo(gateClock_->now + HistoryReadGate::startupDelay);
                spinUntil([] { return false; }, 30);
                return !c->state().isSyncingInBackground && !c->state().isLoadingActions;
            },
            15000));
    }
    // The wire form of one action of u1, filed `minutesAgo` before actionViewsNow.
    static Json wireAction(const QString& id, int minutesAgo, Json extra = Json::object()) {
        const qint64 at = actionViewsNow.addSecs(-60LL * minutesAgo).toMSecsSinceEpoch();
        Json action = {{"actionId", json::toStd(id)}, {"userId", "u1"},          {"title", json::toStd(id)},
                       {"description", nullptr},      {"timestamp", at},         {"createdAt", at},
                       {"type", "POSITIVE"},          {"seedIds", Json::array()}};
        action.update(extra);
        return action;
    }

    void TearDown() override {
        container_->dispose();
        container_.reset();
        qunsetenv("VERDANE_API_ORIGIN");
        qunsetenv("VERDANE_MEDIA_ORIGIN");
        qunsetenv("VERDANE_HOME");
    }

    // A picture of `size` in the test's folder, in a format of `name`'s extension.
    QString picture(const QString& name, QSize size = {64, 48}, QColor color = QColor(0x4C, 0xAF, 0x50)) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(color);
        QPainter painter(&image);
        painter.fillRect(QRect(QPoint(0, 0), size / 2), Qt::white);
        painter.end();
        const QString path = files_.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }
    QString bytesFile(const QString& name, const QByteArray& bytes) {
        const QString path = files_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // A PNG whose header is right but whose data stops half way.
    QString damagedPicture(const QString& name) {
        QFile whole(picture(QStringLiteral("whole-") + name, {200, 200}));
        EXPECT_TRUE(whole.open(QIODevice::ReadOnly));
        return bytesFile(name, whole.readAll().left(120));
    }
    // A window publishing the container and a locale, for views that read them.
    std::unique_ptr<QWidget> window(QLocale locale = QLocale(QLocale::Chinese, QLocale::China),
                                    QSize size = {900, 700}) {
        auto shown = std::make_unique<QWidget>();
        shown->setLocale(locale);
        setAppProviderContainer(shown.get(), container_.get());
        shown->resize(size);
        shown->show();
        return shown;
    }

    std::unique_ptr<QTemporaryDir> home_;
    QTemporaryDir files_;
    std::shared_ptr<PreferencesStore> prefs_;
    std::shared_ptr<ActionViewsPicker> picker_ = std::make_shared<ActionViewsPicker>();
    std::unique_ptr<ProviderContainer> container_;
    std::shared_ptr<AuthController> auth_;
    std::shared_ptr<ManualClock> gateClock_;
    // Further entries for the next openContainer().
    std::vector<ProviderOverride> extraOverrides_;
};

}  // namespace verdane::test
