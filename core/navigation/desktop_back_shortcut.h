#pragma once
// Escape goes back one step anywhere in the app.
#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>

namespace verdane {

class AppRouter;

// An application-wide key filter that runs before any focused control; while
// a back step runs, further Escapes are swallowed.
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

// Closes the top-most thing of the app: a local history entry of the active
// modal layer (an open toolbar menu, a pushed page), an open popup, the active
// modal dialog, and only then the router's top page. False when there was
// nothing to close.
bool popTopMostRoute(AppRouter& router);
DesktopBackRouter desktopBackRouterOf(AppRouter& router);

}  // namespace verdane
