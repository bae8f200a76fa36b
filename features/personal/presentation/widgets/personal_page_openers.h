#pragma once
// The personal pages a personal widget leads to, as the page that shows it
// hands them down: a widget builds the page to push through these and never
// builds one itself, so the widgets stay below the pages. personalPageOpeners
// fills them in. An opener left unset leaves its tap doing nothing.
#include "core/di/provider.h"

#include <QString>

#include <functional>

class QWidget;

namespace verdane {

struct PersonalPageOpeners {
    // The seed partners page; `choosing` closes it with the chosen partner's JSON.
    std::function<QWidget*(bool choosing)> partnersPage;
    // The record of one shared seed action.
    std::function<QWidget*(QString actionId)> sharedActionPage;
};

// The openers of the partner pickers, which the action forms of several
// features place deep inside their own widgets; the personal pages fill it in.
extern const Provider<PersonalPageOpeners> seedPartnerPickerOpenersProvider;

}  // namespace verdane
