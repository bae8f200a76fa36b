#pragma once
// The details of one error: the copy notice, the expired-details note, the
// technical report behind a toggle, and copying the report for support.
#include "core/widgets/diagnostics/error_details_snapshot.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"

#include <QCoroTask>

#include <functional>

class QLabel;
class QPushButton;

namespace verdane {

class ErrorDetailsDialog : public AppAdaptiveAlertDialog {
    Q_OBJECT
public:
    // Puts text on the clipboard; false when the clipboard refused it.
    using ClipboardWriter = std::function<bool(const QString&)>;

    static constexpr int kMaximumWidth = 600;
    static constexpr int kWindowMargin = 16;
    static constexpr double kMaximumHeightShare = 0.85;

    // `context` gives the theme and the language.
    ErrorDetailsDialog(ErrorDetailsSnapshot snapshot, QWidget* context, ClipboardWriter clipboard = systemClipboard());

    const ErrorDetailsSnapshot& snapshot() const { return snapshot_; }
    bool reportShown() const;
    void copyReport();

    static ClipboardWriter systemClipboard();

protected:
    bool event(QEvent* event) override;

private:
    struct Parts;
    ErrorDetailsDialog(ErrorDetailsSnapshot snapshot, QWidget* context, ClipboardWriter clipboard, Parts parts);
    static Parts makeParts(const ErrorDetailsSnapshot& snapshot, QWidget* context);
    static AppAdaptiveAlertDialogParams paramsOf(const Parts& parts, QWidget* context);
    void sync();

    ErrorDetailsSnapshot snapshot_;
    ClipboardWriter clipboard_;
    QPushButton* toggle_ = nullptr;
    QLabel* report_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* copy_ = nullptr;
    bool open_ = false;
    bool running_ = false;
    bool copied_ = false;
    bool failed_ = false;
};

// Opens the details dialog over `context`'s window; completes when it closes.
QCoro::Task<> showErrorDetails(QWidget* context, const ErrorDetailsSnapshot& snapshot);

}  // namespace verdane
