#pragma once
// "连接帮助": where a user who cannot reach the service runs the connection
// check, reads advice for each failed step, copies, saves or sends the
// diagnostic report and sees the technical records. Works signed out.
#include "core/diagnostics/connection_report.h"
#include "core/network/diagnostics/connection_check.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace verdane {

class DiagnosticStore;

struct DiagnosticPageOptions {
    // The check's settings; the configured service unless given.
    std::optional<ConnectionCheckOptions> check;
    std::chrono::milliseconds checkLimit{45000};
    // Puts text on the clipboard; false when it refused. The system clipboard unless given.
    std::function<bool(const QString&)> clipboard;
    // The current time, for completed-at and the saved file's name.
    std::function<QDateTime()> clock;
};

class DiagnosticPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaximumWidth = 760;
    static constexpr int kShownEvents = 30;
    // Narrower windows stack the summary's buttons.
    static constexpr int kStackedButtonsWidth = 600;

    // Without a store, the page uses the container's when it is first shown.
    explicit DiagnosticPage(std::shared_ptr<DiagnosticStore> store = nullptr, DiagnosticPageOptions options = {},
                            QWidget* parent = nullptr);
    ~DiagnosticPage() override;

    QCoro::Task<> runCheck();
    QCoro::Task<> copyReport();
    QCoro::Task<> saveReport();
    QCoro::Task<> clearLogs();

    const ConnectionCheckView& check() const { return check_; }
    QString checkState() const { return connectionCheckState(check_); }
    const std::optional<QString>& message() const { return message_; }
    bool busy() const { return busy_; }
    // The report that copy, save and the support action hand on.
    QString report() const;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Parts;
    void build();
    void ensureStore();
    void sync();
    void syncResults();
    void syncRecords();
    QDateTime now() const;

    std::shared_ptr<DiagnosticStore> store_;
    DiagnosticPageOptions options_;
    ConnectionCheckView check_;
    bool busy_ = false;
    std::optional<QString> message_;
    bool recordsOpen_ = false;
    std::unique_ptr<Parts> parts_;
    QMetaObject::Connection storeConnection_;
};

}  // namespace verdane
