/*
 * Recognises modal pages by a runtime cast; a null page is not modal.
 */
#include "core/navigation/modal_route_page.h"

#include <QWidget>

namespace verdane {

bool ModalRoutePage::is(const QWidget* page) { return dynamic_cast<const ModalRoutePage*>(page) != nullptr; }

}  // namespace verdane
