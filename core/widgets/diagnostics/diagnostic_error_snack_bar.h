#pragma once
// The snack bar of a failure: with details it offers them and stays until
// closed; without, it is a plain message that goes after its duration.
#include "core/widgets/diagnostics/error_details_snapshot.h"

#include <QColor>
#include <QString>

#include <chrono>
#include <optional>

class QWidget;

namespace verdane {

class RefreshSnackBar;

struct DiagnosticSnackBarOptions {
    std::optional<QString> message;
    std::chrono::milliseconds duration{4000};
    std::optional<QColor> backgroundColor;
};

inline constexpr std::chrono::milliseconds kDetailedSnackBarDuration{20000};

// Shows the snack bar in `context`'s window, replacing the one shown there.
RefreshSnackBar* diagnosticErrorSnackBar(QWidget* context, const ErrorObject& error,
                                         DiagnosticSnackBarOptions options = {});

}  // namespace verdane
