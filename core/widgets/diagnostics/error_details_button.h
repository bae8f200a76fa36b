#pragma once
// The "view error details" text button of an error, or nothing (no space
// either) when the error has no details.
#include "core/widgets/diagnostics/error_details_snapshot.h"

#include <QPushButton>

#include <optional>

namespace verdane {

class ErrorDetailsButton : public QPushButton {
    Q_OBJECT
public:
    explicit ErrorDetailsButton(ErrorObject error, QWidget* parent = nullptr);

    // Derives the details again when `error` is another error than the one shown.
    void setError(ErrorObject error);
    const ErrorObject& error() const { return error_; }
    const std::optional<ErrorDetailsSnapshot>& snapshot() const { return snapshot_; }

protected:
    bool event(QEvent* event) override;

private:
    void derive();
    void syncTexts();

    ErrorObject error_;
    std::optional<ErrorDetailsSnapshot> snapshot_;
    bool derived_ = false;
};

}  // namespace verdane
