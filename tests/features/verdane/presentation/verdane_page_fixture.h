/*
 * Puts the page into a window of its own and gives tests a way to read and operate what it shows.
 * A test seeds the service, opens the container, then calls showPage(), which needs that
 * container. From there it looks widgets up by object name under window_ and finds dialogs among
 * the application's top-level windows. window_ owns the page, so replacing or resetting it ends
 * the page, and teardown does that before the base class ends its part.
 */
#pragma once
// The home page and its dialogs in a shown, themed window over the real
// controller, cache and test service (the controller fixture signs in u1),
// without animations.
#include "core/theme/app_theme.h"
#include "core/theme/app_theme_surface.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "features/verdane/presentation/pages/verdane_page.h"
#include "tests/features/verdane/application/verdane_controller_fixture.h"
#include "tests/support/widget_fixture.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace verdane::test {

class VerdanePageTest : public VerdaneControllerTest {
protected:
    void TearDown() override {
        // Open dialogs and the page go before the container they read.
        while (AppDialogRoute* route = shownRoute()) {
            dismissAppDialog(route->page());
            // Waits until another route, or none, is on top, so stacked dialogs close one at a
            // time from the top down.
            spinUntil([route] { return shownRoute() != route; });
        }
        window_.reset();
        runPendingEvents();
        VerdaneControllerTest::TearDown();
    }

    VerdanePage* showPage(QSize size = {480, 860}, AppThemePreset preset = AppThemePreset::classicLight,
                          QLocale locale = QLocale(QLocale::Chinese, QLocale::China)) {
        // A second call in one test destroys the earlier window with its page, so pointers from
        // the first call dangle.
        window_ = std::make_unique<QWidget>();
        window_->setLocale(locale);
        publishApp(window_.get());
        AppTheme::apply(window_.get(), AppThemeFactory::build(preset));
        auto* layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto* page = new VerdanePage(container());
        layout->addWidget(new AppThemeBackdrop(page));
        window_->resize(size);
        window_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        return page;
    }
    QWidget* shownChild(const QString& name) const {
        auto* found = window_->findChild<QWidget*>(name);
        // isVisibleTo() looks at hidden flags, not at scrolling: a card scrolled out of view still
        // counts as shown.
        return found && found->isVisibleTo(window_.get()) ? found : nullptr;
    }
    bool shows(const QString& name) const { return shownChild(name) != nullptr; }
    QString snackText() const {
        const auto bars = window_->findChildren<RefreshSnackBar*>();
        return bars.isEmpty() ? QString() : bars.last()->text();
    }
    // The shown route that holds the button (routes over routes are all windows).
    static AppDialogRoute* routeWith(const char* button) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* route = qobject_cast<AppDialogRoute*>(top);
            if (route && route->isVisible() && !route->closing() &&
                route->findChild<QPushButton*>(QString::fromLatin1(button))) {
                return route;
            }
        }
        return nullptr;
    }
    static void press(AppDialogRoute* route, const char* button) {
        auto* target = route->findChild<QPushButton*>(QString::fromLatin1(button));
        // A missing button ends press() only; the calling test runs on with the failure recorded.
        ASSERT_NE(target, nullptr) << button;
        target->click();
    }
    Json serviceCommitment(const QString& id) const {
        const Json document = service().state(QStringLiteral("commitments"));
        const std::string key = json::toStd(id);
        // Null stands for an unknown user or id, which is how a test sees that a record is gone.
        return document.contains("u1") && document["u1"].contains(key) ? document["u1"][key] : Json();
    }

    std::unique_ptr<QWidget> window_;
};

}  // namespace verdane::test
