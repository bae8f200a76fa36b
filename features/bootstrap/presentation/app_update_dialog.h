#pragma once
// The bootstrap's update prompt: "Update required" (forced, never closes) or
// "Update available", the service's message, the current and target versions,
// and "Update now", which opens the update page on the platforms that have
// one and otherwise the update address in the browser.
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "features/bootstrap/domain/app_bootstrap_data.h"
#include "features/bootstrap/domain/app_runtime_info.h"

#include <QCoroTask>
#include <QUrl>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace verdane {

struct AppUpdateDialogOptions {
    ClientVersionPolicy policy;
    AppRuntimeInfo runtime;
    // Where "Update now" points; none when the address did not parse.
    std::optional<QUrl> target;
    bool force = false;
    // Opens the update page over `context`'s window and completes when it closes; openAppUpdates unless given.
    std::function<QCoro::Task<>(QWidget* context, qint64 minimumBuild)> openUpdates;
    // Opens an address in the browser; false when it could not. The desktop's unless given.
    std::function<bool(const QUrl&)> launchUrl;
};

class AppUpdateDialog : public AppAdaptiveAlertDialog {
    Q_OBJECT
public:
    AppUpdateDialog(AppUpdateDialogOptions options, QWidget* context);

    bool opening() const { return opening_; }
    const QString& errorText() const { return error_; }
    // "Update now".
    QCoro::Task<> openUpdate();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Parts {
        QLabel* message = nullptr;
        QLabel* versions = nullptr;
        QLabel* error = nullptr;
        QPushButton* later = nullptr;
        QPushButton* update = nullptr;
        QWidget* content = nullptr;
        QLabel* icon = nullptr;
    };
    AppUpdateDialog(const AppUpdateDialogOptions& options, QWidget* context, Parts parts);
    static Parts makeParts(const AppUpdateDialogOptions& options, QWidget* context);
    static AppAdaptiveAlertDialogParams paramsOf(const Parts& parts, const AppUpdateDialogOptions& options,
                                                 QWidget* context);
    void sync();

    AppUpdateDialogOptions options_;
    Parts parts_;
    bool opening_ = false;
    QString error_;
    bool guardingRoute_ = false;
};

// Shows the prompt over `context`'s window; tapping outside does not close it.
QCoro::Task<> showAppUpdateDialog(QWidget* context, AppUpdateDialogOptions options);

}  // namespace verdane
