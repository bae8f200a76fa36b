// Renders the feedback views in all four presets to <build>/gallery/
// as feedback-<preset>.png so a reviewer can look at them.
#include "core/error/app_exceptions.h"
#include "core/network/api/user_api_exception.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_theme_surface.h"
#include "core/widgets/diagnostics/app_form_error_banner.h"
#include "core/widgets/feedback/app_form_feedback.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "core/widgets/controls/app_validated_field.h"
#include "core/widgets/feedback/network_status_title.h"
#include "core/widgets/diagnostics/operation_error_panel.h"
#include "core/widgets/paged_list/paged_list.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "core/widgets/refresh/refresh_feedback.h"
#include "tests/support/async.h"
#include "tests/support/gallery.h"
#include "tests/support/widget_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace verdane {
namespace {

// Numbers run on across pages: page 1 gives entries 1 to 4 and page 2 would give 5 to 8. As isLast
// is set, the list is complete after the first page.
QCoro::Task<AppListPage<QString>> ledgerPage(int page) {
    AppListPage<QString> result;
    for (int i = 0; i < 4; ++i) {
        result.items.append(QStringLiteral("Ledger entry %1").arg((page - 1) * 4 + i + 1));
    }
    result.isLast = true;
    co_return result;
}

// Builds one column of feedback views and returns it without a parent, so the caller has to place
// it. The list comes back through the reference because the test must wait for its loading. The
// page keeps a pointer to the container, which must outlive it.
QWidget* galleryPage(ProviderContainer& container, AppPagedList<QString>*& list) {
    auto* page = new QWidget;
    setAppProviderContainer(page, &container);
    auto* layout = new QVBoxLayout(page);
    AppRefreshAppBar::Params bar;
    bar.title = QStringLiteral("Check-in records");
    bar.refresh = []() -> QCoro::Task<> { co_return; };
    bar.refreshTooltip = QStringLiteral("Refresh");
    bar.route = AppBarRoute{.offersDismissal = true, .maybeClose = {}};
    layout->addWidget(new AppRefreshAppBar(std::move(bar)));

    auto* edit = new QLineEdit;
    // This check fails whatever the edit holds, so the validate() call below brings up the error
    // without any input.
    auto* field =
        new AppValidatedField(edit, [] { return std::optional<QString>(QStringLiteral("Please enter a title")); });
    layout->addWidget(field);
    field->validate();
    layout->addWidget(new AppFormSubmitButton(QStringLiteral("Save"), {.ready = false}));
    layout->addWidget(new AppFormErrorBanner(
        nullptr, QStringLiteral("Could not save. Your entries are still here; please try again.")));
    // The advice names a plain field and an indexed one, tagIds[0], so the panel is given both
    // path forms.
    const Json advice = {{"recovery", "REFRESH_STATE"},
                         {"fieldErrors", Json::array({{{"field", "title"}}, {{"field", "tagIds[0]"}}})}};
    layout->addWidget(new OperationErrorPanel(
        std::make_exception_ptr(UserApiException(QStringLiteral("The title is too long"),
                                                 {.errorCode = std::nullopt, .statusCode = 400, .data = advice})),
        [] {}));
    layout->addWidget(new QuietReadPlaceholder);

    AppPagedList<QString>::Params params;
    params.loadPage = [](int n) { return ledgerPage(n); };
    params.itemKey = [](const QString& item) { return item; };
    params.itemBuilder = [](QWidget*, const QString& item) {
        auto* label = new QLabel(item);
        label->setContentsMargins(8, 0, 8, 0);
        // Four rows of 36 take 144, which fits in the list's minimum height of 220 without
        // scrolling.
        label->setFixedHeight(36);
        return label;
    };
    list = new AppPagedList<QString>(std::move(params));
    list->setMinimumHeight(220);
    // The stretch factor gives spare height to the list and leaves the views above at their own
    // size.
    layout->addWidget(list, 1);
    return page;
}

TEST(FeedbackGalleryTest, RendersTheFeedbackViewsInEveryPreset) {
    const QString folder = test::galleryFolder();
    ASSERT_FALSE(folder.isEmpty());
    std::vector<QImage> shots;
    for (const AppThemePresetInfo& info : appThemePresets()) {
        auto availability = std::make_shared<NetworkAvailability>();
        availability->setState(false);
        // The override puts the prepared availability, with its state set to false, in place of
        // the provider's usual value. The container is declared before the window so that it is
        // destroyed after the widgets that use it.
        ProviderContainer container({networkAvailabilityProvider.overrideWithValue(availability)});
        QWidget window;
        window.setLocale(QLocale(QLocale::English));
        AppTheme::apply(&window, AppThemeFactory::build(info.preset));
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        AppPagedList<QString>* list = nullptr;
        layout->addWidget(new AppThemeBackdrop(galleryPage(container, list)));
        window.resize(480, 1000);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The page loads through a coroutine, so the picture must wait for it; a grab straight
        // after show() could catch the list still loading.
        ASSERT_TRUE(test::spinUntil([&] { return list->complete(); }));
        // Shown after the list is complete and before the views settle, so the partial-refresh
        // message belongs to the picture.
        showRefreshFeedback(&window, RefreshOutcome::partial);
        EXPECT_TRUE(test::viewsSettled());
        const QImage shot = window.grab().toImage();
        const QString path =
            folder + QStringLiteral("/feedback-") + QLatin1String(info.storageValue) + QStringLiteral(".png");
        ASSERT_TRUE(shot.save(path)) << path.toStdString();
        EXPECT_EQ(list->model()->itemCount(), 4);
        shots.push_back(shot);
    }
    // The indexes follow the order of appThemePresets(), which must yield at least four entries.
    // Comparing 0 with 2 and 1 with 3 catches a preset that renders exactly like its counterpart.
    EXPECT_NE(shots[0], shots[2]);
    EXPECT_NE(shots[1], shots[3]);
}

}  // namespace
}  // namespace verdane
