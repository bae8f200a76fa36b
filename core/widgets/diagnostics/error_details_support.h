#pragma once
// What the error-details views share: the snapshot of an error as seen from a
// view (the store and the current page's section come from the view's
// container) and the error's text for the user.
#include "core/widgets/diagnostics/error_details_snapshot.h"

#include <QString>

#include <optional>

class QWidget;

namespace verdane {

// Nothing when the view reaches no container or the error has no details.
std::optional<ErrorDetailsSnapshot> errorDetailsSnapshotFor(const QWidget* view, const ErrorObject& error);

// The explanation of "CLIENT_LOCAL_ERROR" for such a snapshot (English for an
// English view, Simplified Chinese otherwise); else featureError of the
// error's display form.
QString diagnosticErrorText(const QWidget* view, const ErrorObject& error,
                            const std::optional<ErrorDetailsSnapshot>& snapshot);

}  // namespace verdane
