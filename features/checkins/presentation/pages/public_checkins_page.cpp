/*
 * Shows the check-ins whose scope is GLOBAL, read from globalCheckinsProvider, and rebuilds the
 * whole column whenever that provider or the locale changes. The subscription only signals;
 * render() reads the state itself. reload() invalidates the provider, waits until it has settled
 * and shows the outcome, and the error panel's retry takes the same path as the frame's refresh.
 */
#include "features/checkins/presentation/pages/public_checkins_page.h"

#include "core/widgets/diagnostics/operation_error_panel.h"
#include "core/localization/app_inline_text.h"
#include "core/network/snapshots/cache_first.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "core/widgets/refresh/refresh_feedback.h"
#include "features/checkins/presentation/pages/tavix_checkins_page.h"
#include "features/checkins/presentation/widgets/checkin_page_frame.h"
#include "features/checkins/presentation/widgets/course_checkin_tile.h"
#include "features/courses/application/courses_providers.h"

#include <QVBoxLayout>

namespace verdane {

PublicCheckinsPage::PublicCheckinsPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("public-checkins-page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    frame_ = new CheckinPageFrame([this]() -> AppRefreshAppBar::Params { return {.title = appFeatureText(this, QStringLiteral("打卡")), .actions = {checkinHistoryAction(this)}}; },
                                  880, [this] { return reload(); });
    layout->addWidget(frame_);
    connect(frame_, &CheckinPageFrame::localeChanged, this, [this] { render(); });
    list_ = container_.listen(globalCheckinsProvider, [this] { render(); });
    // Draws the current state at once; the subscription above covers the changes that follow.
    render();
}

QCoro::Task<> PublicCheckinsPage::reload() {
    // The page can be destroyed while the coroutine is suspended, so members are used only before
    // the co_await and the page is reached through this guard afterwards.
    const auto self = QPointer<PublicCheckinsPage>(this);
    container_.invalidate(globalCheckinsProvider);
    std::vector<QCoro::Task<bool>> steps;
    steps.push_back(container_.read(globalCheckinsProvider)->settled());
    auto collecting = collectRefreshOutcome(std::move(steps));
    const RefreshOutcome outcome = co_await std::move(collecting);
    // A page that is gone or hidden by now gets no feedback.
    if (self && self->isVisible()) {
        showRefreshFeedback(self.get(), outcome);
    }
}

void PublicCheckinsPage::render() {
    QVBoxLayout* column = frame_->resetColumn();
    whenCached(
        container_.read(globalCheckinsProvider)->state(),
        [&](const Json& checkins) {
            // Counts the tiles, not the entries: a list of three check-ins with another scope
            // leaves this at 0 and still gets the empty label.
            int shown = 0;
            for (const Json& checkin : checkins) {
                if (checkin.value("scope", Json()) == Json("GLOBAL")) {
                    column->addWidget(new CourseCheckinTile(TavixCheckin::fromJson(checkin), {}, this));
                    ++shown;
                }
            }
            if (shown == 0) {
                column->addWidget(checkinSectionLabel(appFeatureText(this, QStringLiteral("暂无可用打卡"))));
            }
            return 0;
        },
        [&](const std::exception_ptr& error) {
            column->addWidget(new OperationErrorPanel(error, [this] { tasks_.start(reload()); }));
            return 0;
        },
        [&] {
            column->addWidget(new QuietReadPlaceholder, 0, Qt::AlignCenter);
            return 0;
        });
}

}  // namespace verdane
