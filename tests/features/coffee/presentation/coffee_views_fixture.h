#pragma once
// The coffee views over the app's container signed in as "u1": the coffee
// clock fixed at `coffeeNow`, its debounce and recovery timers on manual
// time, a themed window that shows one page, and helpers that seed actions
// and request documents.
#include "core/theme/app_theme.h"
#include "core/theme/app_theme_surface.h"
#include "features/coffee/application/coffee_providers.h"
#include "features/coffee/application/coffee_session.h"
#include "features/coffee/infrastructure/coffee_repository.h"
#include "features/offline_records/application/offline_providers.h"
#include "core/database/account_document_store.h"
#include "tests/support/gallery.h"
#include "tests/support/manual_timers.h"
#include "tests/support/signed_in_app.h"
#include "tests/support/widget_fixture.h"

#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace verdane::test {

// 2025-12-06 13:46:40 UTC, 21:46:40 at UTC+8.
inline constexpr qint64 coffeeTestNow = 1'765'028'800'000;

class CoffeeViewsTest : public SignedInAppTest {
protected:
    void SetUp() override {
        SignedInAppTest::SetUp();
        // Pages read their texts before they are placed, from the app's locale.
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
        openApp({.signIn = QStringLiteral("u1"),
                 .overrides = {coffeeTimersProvider.overrideWithValue(coffeeTimers),
                               coffeeClockProvider.overrideWithValue(
                                   std::make_shared<CoffeeClock>([] { return coffeeTestNow; }))}});
    }
    void TearDown() override {
        window.reset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        SignedInAppTest::TearDown();
    }

    // Shows `page` alone in a window of the preset, in English unless told.
    template <typename Page>
    Page* show(Page* page, AppThemePreset preset = AppThemePreset::classicLight, QSize size = {720, 900},
               QLocale locale = QLocale(QLocale::Chinese, QLocale::China)) {
        window = std::make_unique<QWidget>();
        window->setLocale(locale);
        AppTheme::apply(window.get(), AppThemeFactory::build(preset));
        publishApp(window.get());
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new AppThemeBackdrop(page));
        window->resize(size);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return page;
    }
    void picture(const QString& name) {
        EXPECT_TRUE(viewsSettled());
        QImage composed = window->grab().toImage();
        EXPECT_TRUE(composed.save(galleryFolder() + QStringLiteral("/coffee-") + name + QStringLiteral(".png")));
    }

    // Faults of the next paid answers (see tools/test_service/ai_stream_endpoints.cpp).
    void plan(Json document) { service().setState(QStringLiteral("ai_stream_plan"), std::move(document)); }
    std::shared_ptr<CoffeeRepository> repository() { return container().read(coffeeRepositoryProvider); }
    // Stores `row` as the account's request document.
    Json stored(Json row) {
        const auto store = container().read(accountDocumentStoreProvider);
        await(store->put(kCoffeeRequests, QString::fromStdString(row["requestId"].get<std::string>()), row));
        return row;
    }
    // The service's actions of u1, each `minutesAgo` before the coffee clock.
    // `latest` defaults to the coffee clock; the service prices a Daily review
    // by the actions of its own day (seedServiceActions(n, 0, now) for today's).
    void seedServiceActions(int count, int minutesApart = 1, qint64 latest = coffeeTestNow) {
        Json actions = Json::object();
        for (int i = 0; i < count; ++i) {
            const std::string id = "s" + std::to_string(i);
            const qint64 at = latest - qint64(i + (latest == coffeeTestNow ? 1 : 0)) * minutesApart * 60'000;
            actions[id] = Json{{"actionId", id},        {"userId", "u1"},     {"title", "Action " + std::to_string(i)},
                               {"description", nullptr}, {"timestamp", at},    {"createdAt", at},
                               {"type", "POSITIVE"},     {"seedIds", Json::array()}};
        }
        service().setState(QStringLiteral("actions"), Json{{"u1", actions}});
    }
    void seedActionsRecordedNow(int count) { seedServiceActions(count, 0, QDateTime::currentMSecsSinceEpoch()); }
    int posts(const QString& path) { return service().requests(QStringLiteral("POST"), path).size(); }

    std::shared_ptr<ManualTimers> coffeeTimers = std::make_shared<ManualTimers>();
    std::unique_ptr<QWidget> window;
};

}  // namespace verdane::test
