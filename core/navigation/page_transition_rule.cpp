/*
 * Asks the page's own rule through a runtime cast; a null page counts as having none.
 */
#include "core/navigation/page_transition_rule.h"

#include <QWidget>

namespace verdane {

bool PageTransitionRule::animates(const QWidget* page) {
    const auto* rule = dynamic_cast<const PageTransitionRule*>(page);
    return !rule || rule->animatesTransition();
}

}  // namespace verdane
