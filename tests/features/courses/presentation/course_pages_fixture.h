#pragma once
// The course pages in the whole container against the test service's seeded
// course: user "u1" signed in, a shown, themed window in Simplified Chinese
// that publishes the container, and the seeded course state to change.
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_theme_surface.h"
#include "features/courses/application/courses_providers.h"
#include "features/courses/infrastructure/courses_repository.h"
#include "tests/support/signed_in_app.h"
#include "tests/support/widget_fixture.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace verdane::test {

class CoursePagesTest : public SignedInAppTest {
protected:
    void SetUp() override {
        SignedInAppTest::SetUp();
        openApp({.signIn = QStringLiteral("u1")});
    }
    void TearDown() override {
        window_.reset();
        runPendingEvents();
        SignedInAppTest::TearDown();
    }
    // The seeded course state of "u1", read once so that it exists, changed and written back.
    void changeCourses(const std::function<void(Json&)>& change) {
        await(container().read(coursesRepositoryProvider)->courses());
        Json state = service().state(QStringLiteral("courses"));
        change(state["u1"]);
        service().setState(QStringLiteral("courses"), state);
    }
    QWidget* window(AppThemePreset preset = AppThemePreset::classicLight, QSize size = {900, 900},
                    const QLocale& locale = QLocale(QLocale::Chinese, QLocale::China)) {
        window_ = std::make_unique<QWidget>();
        window_->setLocale(locale);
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
    template <typename View>
    View* place(View* view) {
        if (!window_) {
            window();
        }
        column_->layout()->addWidget(view);
        return view;
    }
    // The texts of the labels named `key` under `view`, in order.
    static QStringList texts(const QWidget* view, const QString& key) {
        QStringList found;
        for (const QLabel* label : view->findChildren<QLabel*>(key)) {
            if (label->isVisibleTo(view)) {
                found << label->text();
            }
        }
        return found;
    }

    std::unique_ptr<QWidget> window_;
    QWidget* column_ = nullptr;
};

}  // namespace verdane::test
