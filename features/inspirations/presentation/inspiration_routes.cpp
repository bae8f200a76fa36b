/*
 * Builds the widgets for the inspirations' routes. Each function first asks for the published
 * provider container and returns a plain, empty QWidget when there is none, so the caller gets a
 * non-null widget in both cases. The editor, detail and discussion views take their ids from the
 * path parameters, while the section and the tag manager ignore the route state.
 */
#include "features/inspirations/presentation/inspiration_routes.h"

#include "core/theme/app_scope.h"
#include "features/inspirations/presentation/pages/inspiration_detail_page.h"
#include "features/inspirations/presentation/pages/inspiration_dialogs.h"
#include "features/inspirations/presentation/pages/inspiration_discussion_page.h"
#include "features/inspirations/presentation/pages/inspiration_editor.h"
#include "features/inspirations/presentation/pages/inspiration_tags_view.h"
#include "features/inspirations/presentation/pages/inspirations_page.h"

#include <QWidget>

namespace verdane {

QWidget* inspirationsRouteView(const RouteState&) {
    ProviderContainer* container = publishedAppProviderContainer();
    return container ? static_cast<QWidget*>(new InspirationsPage(*container)) : new QWidget;
}

QWidget* inspirationEditorRouteView(const RouteState& state) {
    ProviderContainer* container = publishedAppProviderContainer();
    if (!container) {
        return new QWidget;
    }
    const QString id = state.pathParameters.value(QStringLiteral("id"));
    std::optional<QString> localId, serverId;
    // Local and server ids both arrive in the parameter "id", so the pattern decides which kind it
    // is. For the id "a1" the local pattern sets localId and the edit pattern sets serverId; the
    // route for a new idea has no id and leaves both unset.
    if (state.pattern.startsWith(QLatin1String("/inspirations/local/"))) {
        localId = id;
    } else if (!id.isEmpty()) {
        serverId = id;
    }
    return new InspirationDialogPage(new InspirationEditor(*container, localId, serverId), 560);
}

QWidget* inspirationTagsRouteView(const RouteState&) {
    ProviderContainer* container = publishedAppProviderContainer();
    return container ? static_cast<QWidget*>(new InspirationDialogPage(new InspirationTagsView(*container), 480))
                     : new QWidget;
}

QWidget* inspirationDetailRouteView(const RouteState& state) {
    ProviderContainer* container = publishedAppProviderContainer();
    return container ? static_cast<QWidget*>(
                           new InspirationDetailPage(*container, state.pathParameters.value(QStringLiteral("id"))))
                     : new QWidget;
}

// Both arguments are plain strings, so swapping the inspiration's id and the conversation's id
// would still compile; keep this order.
QWidget* inspirationDiscussionRouteView(const RouteState& state) {
    ProviderContainer* container = publishedAppProviderContainer();
    return container ? static_cast<QWidget*>(
                           new InspirationDiscussionPage(*container, state.pathParameters.value(QStringLiteral("id")),
                                                         state.pathParameters.value(QStringLiteral("conversationId"))))
                     : new QWidget;
}

}  // namespace verdane
