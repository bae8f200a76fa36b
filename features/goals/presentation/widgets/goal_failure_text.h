#pragma once
// What the goal views tell the user about a failure. The goal controller keeps
// a failed operation as the text form of what was raised (for example
// "Failure.unexpectedFailure(message: goalRefreshFailed, exception: null)");
// such internal texts never reach the user: the innermost message is
// localized, and one that has no text of its own becomes a plain sentence.
#include "core/widgets/diagnostics/error_details_snapshot.h"
#include "core/error/failure.h"
#include "core/localization/app_localizations.h"

#include <QString>

#include <exception>
#include <optional>

class QWidget;

namespace verdane {

// A failure value handed on where an error is expected (a form's error
// receiver, its banner).
class GoalFailureError : public std::exception {
public:
    explicit GoalFailureError(Failure failure)
        : failure_(std::move(failure)), what_(failure_.message().toStdString()) {}
    const Failure& failure() const { return failure_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    Failure failure_;
    std::string what_;
};

std::exception_ptr goalFailureErrorOf(const Failure& failure);
// What a goal form shows when its save did not go through: the controller's
// failure, or, without one, that nothing was saved and the entries are kept
// (in the language of `context`).
std::exception_ptr goalSaveFailureError(const QWidget* context, const std::optional<Failure>& failure);

// The message inside nested failure text forms ("Failure.x(message: m, ...)").
QString goalInnermostFailureMessage(const QString& message);

// The keys "goalSnapshotChanged" and "goalRefreshFailed" of a failed load or
// refresh, or none for another failure.
std::optional<QString> goalLoadFailureKey(const Failure& failure);

// The user's text of any error the goal and seed views show.
QString goalErrorText(const AppLocalizations& texts, const ErrorObject& error);

}  // namespace verdane
