#pragma once
// The app bar's refresh button, which shows its own progress.
#include <QCoroTask>
#include <QToolButton>

#include <functional>

namespace verdane {

class DesktopRefreshButton : public QToolButton {
    Q_OBJECT
public:
    using Refresh = std::function<QCoro::Task<>()>;
    DesktopRefreshButton(Refresh refresh, const QString& tooltip, QWidget* parent = nullptr);
    bool refreshing() const { return refreshing_; }
    // Runs the refresh (ignored while one runs); a failure passes on.
    QCoro::Task<> press();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Refresh refresh_;
    bool refreshing_ = false;
    int spinnerAngle_ = 0;
};

// Escape goes back one step anywhere in the app: an application-wide key
// filter that runs before any focused control.
class DesktopBackShortcut : public QObject {
    Q_OBJECT
public:
    using Back = std::function<QCoro::Task<>()>;
    explicit DesktopBackShortcut(Back back, QObject* parent = nullptr);
    ~DesktopBackShortcut() override;
    bool busy() const { return busy_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<> runBack();
    Back back_;
    bool busy_ = false;
};

// The three router operations the back step uses.
struct DesktopBackRouter {
    std::function<QCoro::Task<bool>()> pop;  // true when something was popped
    std::function<QString()> currentPath;
    std::function<void(QString)> go;
};
QCoro::Task<> handleDesktopBackNavigation(DesktopBackRouter router);

}  // namespace verdane
