#pragma once
// The practice views in the whole container against the local test service:
// user "u1" signed in, the practice clock at a time the test moves, the
// practice views filled into the hooks of the features below, and a shown,
// themed window in Simplified Chinese that publishes the container.
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_theme_surface.h"
#include "features/offline_records/application/offline_providers.h"
#include "features/offline_records/infrastructure/offline_queue_store.h"
#include "features/practice/application/practice_providers.h"
#include "tests/support/signed_in_app.h"
#include "tests/support/widget_fixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace verdane::test {

// 2026-03-02 10:00 at UTC+8: where the practice clock starts.
inline constexpr qint64 practiceViewsNow = 1772416800000;

class PracticeViewsTest : public SignedInAppTest {
protected:
    static constexpr qint64 kNow = practiceViewsNow;
    qint64 now = kNow;

    void SetUp() override {
        SignedInAppTest::SetUp();
        std::vector<ProviderOverride> overrides = extraOverrides();
        overrides.push_back(
            practiceClockProvider.overrideWithValue(std::make_shared<PracticeClock>([this] { return now; })));
        openApp({.signIn = QStringLiteral("u1"), .overrides = std::move(overrides)});
    }
    // What a suite adds to the container beside the clock.
    virtual std::vector<ProviderOverride> extraOverrides() { return {}; }
    void TearDown() override {
        window_.reset();
        runPendingEvents();
        SignedInAppTest::TearDown();
    }

    // The service's practice records of "u1" (tools/test_service/practice_state.h).
    void servePractice(Json practice) { service().setState("practice", Json{{"u1", std::move(practice)}}); }
    Json servedPractice() const {
        const Json state = service().state("practice");
        return state.is_object() && state.contains("u1") ? state["u1"] : Json::object();
    }
    OfflineQueueStore& queue() { return *container().read(offlineQueueStoreProvider); }

    // A shown window in the preset, publishing the container; views go into its column.
    QWidget* window(AppThemePreset preset = AppThemePreset::classicLight, QSize size = {900, 760}) {
        window_ = std::make_unique<QWidget>();
        window_->setLocale(QLocale(QLocale::Chinese, QLocale::China));
        AppTheme::apply(window_.get(), AppThemeFactory::build(preset));
        setAppProviderContainer(window_.get(), &container());
        auto* layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        column_ = new QWidget;
        auto* inner = new QVBoxLayout(column_);
        inner->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new AppThemeBackdrop(column_));
        window_->resize(size);
        window_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        return window_.get();
    }
    // Places `view` in the window's column (made when missing).
    template <typename View>
    View* place(View* view, int stretch = 1) {
        if (!window_) {
            window();
        }
        column_->layout()->addWidget(view);
        static_cast<QVBoxLayout*>(column_->layout())->setStretchFactor(view, stretch);
        return view;
    }

    // The shown route (not closing) whose page is, or holds, the view named `key`; routes of
    // dialogs opened from a dialog are children of its route, so the innermost one is taken.
    static AppDialogRoute* routeShowing(const QString& key) {
        AppDialogRoute* found = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* route = qobject_cast<AppDialogRoute*>(top);
            if (!route || !route->isVisible() || route->closing()) {
                continue;
            }
            const QWidget* page = route->page();
            if (page->objectName() == key || page->findChild<QWidget*>(key)) {
                if (!found || found->isAncestorOf(route)) {
                    found = route;
                }
            }
        }
        return found;
    }
    static AppDialogRoute* waitForRoute(const QString& key) {
        AppDialogRoute* route = nullptr;
        spinUntil([&] { return (route = routeShowing(key)) != nullptr; });
        return route;
    }

    // The texts of the labels shown below `root`.
    static QStringList shownTexts(const QWidget* root) {
        QStringList texts;
        for (const QLabel* label : root->findChildren<QLabel*>()) {
            if (label->isVisibleTo(root) && !label->text().isEmpty()) {
                texts.push_back(label->text());
            }
        }
        return texts;
    }
    static void click(QAbstractButton* button) {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
        button->click();
    }
    int requestCount(const char* method, const QString& path) const {
        return int(service().requests(QString::fromLatin1(method), path).size());
    }

    std::unique_ptr<QWidget> window_;
    QWidget* column_ = nullptr;
};

}  // namespace verdane::test
