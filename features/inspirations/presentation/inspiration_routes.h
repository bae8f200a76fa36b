#pragma once
// The inspirations in the app's route table: the section, the editor and the
// tag manager as dialog pages, the detail page and the discussion page.
#include "core/navigation/route.h"

class QWidget;

namespace verdane {

QWidget* inspirationsRouteView(const RouteState& state);
// "/inspirations/new", "/inspirations/local/:id" and "/inspirations/:id/edit".
QWidget* inspirationEditorRouteView(const RouteState& state);
QWidget* inspirationTagsRouteView(const RouteState& state);
QWidget* inspirationDetailRouteView(const RouteState& state);
QWidget* inspirationDiscussionRouteView(const RouteState& state);

}  // namespace verdane
