/*
 * Gives widget tests a window with the theme and container already attached, so that views placed
 * in it can find both. SetUp opens the app before a window is built, since window() needs its
 * container. place() opens a default window if the test has none. Another window() call deletes
 * the earlier window with the views placed in it, and scroll_ and column_ then point into the new
 * one.
 */
#pragma once
// A themed, shown window over the app's container signed in as "u1", with a
// scrolling column the Tavix views go into.
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_theme_surface.h"
#include "tests/support/signed_in_app.h"
#include "tests/support/widget_fixture.h"

#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace verdane::test {

class TavixViewsTest : public SignedInAppTest {
protected:
    void SetUp() override {
        SignedInAppTest::SetUp();
        openApp({.signIn = QStringLiteral("u1")});
    }
    void TearDown() override {
        // The widgets go first, and their pending events run, while the container they were
        // attached to still exists.
        window_.reset();
        runPendingEvents();
        SignedInAppTest::TearDown();
    }

    QWidget* window(AppThemePreset preset = AppThemePreset::classicLight, QSize size = {900, 760},
                    QLocale locale = QLocale(QLocale::English, QLocale::UnitedStates)) {
        window_ = std::make_unique<QWidget>();
        window_->setLocale(locale);
        AppTheme::apply(window_.get(), AppThemeFactory::build(preset));
        setAppProviderContainer(window_.get(), &container());
        auto* layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        scroll_ = new QScrollArea;
        scroll_->setWidgetResizable(true);
        scroll_->setFrameShape(QFrame::NoFrame);
        column_ = new QWidget;
        auto* inner = new QVBoxLayout(column_);
        inner->setContentsMargins(16, 16, 16, 16);
        inner->setSpacing(16);
        scroll_->setWidget(column_);
        layout->addWidget(new AppThemeBackdrop(scroll_));
        window_->resize(size);
        window_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        return window_.get();
    }
    template <typename View>
    View* place(View* view) {
        if (!window_) {
            window();
        }
        column_->layout()->addWidget(view);
        return view;
    }
    // Added after the last view, the stretch takes the spare height so that the views keep to the
    // top.
    void endColumn() { static_cast<QVBoxLayout*>(column_->layout())->addStretch(); }

    std::unique_ptr<QWidget> window_;
    QScrollArea* scroll_ = nullptr;
    QWidget* column_ = nullptr;
};

}  // namespace verdane::test
