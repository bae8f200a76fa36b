#pragma once
// Keeps a form dialog open against a tap on the barrier, the Escape key or a
// window close while it holds something the user entered: such a request
// is dropped without a prompt (Cancel still closes). With nothing entered
// the request closes the dialog as usual.
#include <QObject>
#include <QPointer>

#include <functional>

namespace verdane {

class AppAdaptiveAlertDialog;
class AppDialogRoute;

class ActionDialogCloseGuard : public QObject {
    Q_OBJECT
public:
    // `mayClose` answers whether an outside request may close the dialog now.
    ActionDialogCloseGuard(AppAdaptiveAlertDialog* dialog, std::function<bool()> mayClose);
    int refused() const { return refused_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void attach();
    bool onBarrier(const QPoint& position) const;

    AppAdaptiveAlertDialog* dialog_;
    std::function<bool()> mayClose_;
    QPointer<AppDialogRoute> route_;
    int refused_ = 0;
};

}  // namespace verdane
