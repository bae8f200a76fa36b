#pragma once
// The diagnostic event and single-error report behind a failure a view shows:
// the stored event its message refers to, the event of a failed request, or a
// local event made once per error object.
#include "core/diagnostics/network_diagnostic.h"
#include "core/error/data_format_exception.h"
#include "core/error/failure.h"

#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <variant>

namespace verdane {

class DiagnosticStore;

// An error as views receive it: a caught exception, a failure value, a text
// or an offline operation's stored event. Exceptions and failure values are
// held through shared holders, one per object while any ErrorObject holds it,
// so that copies and repeated conversions keep one identity.
class ErrorObject {
public:
    ErrorObject() = default;
    ErrorObject(std::exception_ptr error);                     // NOLINT: implicit, views take any error
    ErrorObject(std::shared_ptr<const std::exception> error);  // NOLINT
    ErrorObject(const Failure& failure);                       // NOLINT
    ErrorObject(QString text);                                 // NOLINT
    ErrorObject(NetworkDiagnostic event);                      // NOLINT

    bool isNull() const { return std::holds_alternative<std::monostate>(value_); }
    const std::exception* exception() const;
    const std::shared_ptr<const std::exception>* exceptionHolder() const;
    const Failure* failure() const;
    const std::shared_ptr<const Failure>* failureHolder() const;
    const QString* text() const;
    const NetworkDiagnostic* event() const;

    // The same exception object or failure value, or an equal text or event.
    bool sameAs(const ErrorObject& other) const;

private:
    std::variant<std::monostate, std::shared_ptr<const std::exception>, std::shared_ptr<const Failure>, QString,
                 NetworkDiagnostic>
        value_;
};

struct ErrorDetailsOptions {
    std::optional<QString> displaySection;
    std::optional<DataOperation> operation;
    // A stack trace text whose own source positions become the event's frames.
    std::optional<QString> stackTrace;
};

class ErrorDetailsSnapshot {
public:
    // The snapshot of the error, or nullopt when it has no details. Local
    // events go into `store`; without a store there are no details.
    static std::optional<ErrorDetailsSnapshot> fromError(const ErrorObject& error, ErrorDetailsOptions options,
                                                         const std::shared_ptr<DiagnosticStore>& store);
    static ErrorDetailsSnapshot fromEvent(const NetworkDiagnostic& event, DiagnosticStore& store, bool available = true,
                                          bool retainedWithOperation = false);
    // What the views turn into text: a failure value's message, else the error.
    static ErrorObject displayError(const ErrorObject& error);

    const NetworkDiagnostic& event() const { return event_; }
    const QString& report() const { return report_; }
    bool available() const { return available_; }

private:
    ErrorDetailsSnapshot(NetworkDiagnostic event, QString report, bool available)
        : event_(std::move(event)), report_(std::move(report)), available_(available) {}

    NetworkDiagnostic event_;
    QString report_;
    bool available_;
};

}  // namespace verdane
