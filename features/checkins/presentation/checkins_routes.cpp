/*
 * Builds the widgets behind the check-in routes. Each view function wraps one page constructor in
 * a lambda and hands it to a shared helper, which looks up the published provider container and
 * runs the lambda on it, so a page is constructed only when there is a container to give it.
 */
#include "features/checkins/presentation/checkins_routes.h"

#include "core/theme/app_scope.h"
#include "features/checkins/presentation/pages/checkin_editor_page.h"
#include "features/checkins/presentation/pages/checkin_history_pages.h"
#include "features/checkins/presentation/pages/tavix_checkin_record_page.h"
#include "features/checkins/presentation/pages/tavix_checkins_page.h"
#include "features/checkins/presentation/pages/tavix_feedback_tickets_page.h"

namespace verdane {
namespace {

// Build returns its own page type, so the cast brings both arms of the conditional to QWidget*.
// With no published container the caller still gets a widget, an empty one, rather than null.
template <typename Build>
QWidget* overContainer(Build build) {
    ProviderContainer* container = publishedAppProviderContainer();
    return container ? static_cast<QWidget*>(build(*container)) : new QWidget;
}

}  // namespace

QWidget* checkinsPageView() {
    return overContainer([](ProviderContainer& container) { return new TavixCheckinsPage(container); });
}

QWidget* checkinEditorView(qint64 checkinId) {
    return overContainer([checkinId](ProviderContainer& container) { return new CheckinEditorPage(container, checkinId); });
}

QWidget* checkinHistoryView() {
    return overContainer([](ProviderContainer& container) { return new TavixCheckinHistoryPage(container); });
}

QWidget* checkinProjectHistoryView(qint64 checkinId, std::optional<QString> name) {
    return overContainer([checkinId, name](ProviderContainer& container) {
        return new TavixCheckinProjectHistoryPage(container, checkinId, name);
    });
}

QWidget* checkinRecordView(QString recordId, bool followFeedback) {
    return overContainer([recordId, followFeedback](ProviderContainer& container) {
        return new TavixCheckinRecordPage(container, recordId, followFeedback);
    });
}

QWidget* checkinFeedbackTicketsView() {
    return overContainer([](ProviderContainer& container) { return new TavixFeedbackTicketsPage(container); });
}

}  // namespace verdane
