#pragma once
// "App updates": the state of the self-update and the actions that fit it
// (check, download, pause, install). Builds for hosts that may update from
// the website; otherwise it only says that this edition has no in-app
// updates. Leaving the page stops a running check or download.
#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace verdane {

class ProviderContainer;
class UpdateController;
class ErrorDetailsButton;

class AppUpdatePage : public QWidget {
    Q_OBJECT
public:
    // Without a container (none published yet) the page finds the one published when it is first shown.
    explicit AppUpdatePage(ProviderContainer* container, qint64 minimumBuild = 0, QWidget* parent = nullptr);
    ~AppUpdatePage() override;

    qint64 minimumBuild() const { return minimumBuild_; }
    // The controller once the page has started a check with it.
    UpdateController* controller() const { return controller_.get(); }
    // The install button's flow: confirm, download first on Windows, install.
    QCoro::Task<> runInstall();

protected:
    bool event(QEvent* event) override;

private:
    struct Parts;
    void build();
    QCoro::Task<> start();
    void sync();
    void syncLook();
    QString text(const char* key) const;
    bool isCurrentRoute() const;

    ProviderContainer* container_ = nullptr;
    qint64 minimumBuild_;
    std::shared_ptr<UpdateController> controller_;
    std::unique_ptr<Parts> parts_;
    bool started_ = false;
};

}  // namespace verdane
