#pragma once
// Watches the root level of navigation: moves between the public pages and
// the signed-in shell, and dialogs opened or closed over everything. Moves
// between pages inside the shell are not its business. Each change runs the
// action right after the current task (read-aloud stops there).
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace verdane {

class AppRouter;

class RootNavigatorObserver : public QObject {
    Q_OBJECT
public:
    RootNavigatorObserver(AppRouter& router, std::function<void()> changed, QObject* parent = nullptr);
    ~RootNavigatorObserver() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString rootEntry() const;
    void routerChanged();
    void report();

    QPointer<AppRouter> router_;
    std::function<void()> changed_;
    QString rootEntry_;
};

}  // namespace verdane
