#pragma once
// Lets a long form dialog take the room its content asks for, up to what
// its window leaves free: the kit's scrolling content box otherwise stays
// at a small default size and scrolls a form that would fit.
#include <QObject>

namespace verdane {

class AppAdaptiveAlertDialog;

class ActionDialogFit : public QObject {
    Q_OBJECT
public:
    // `preferredWidth`: the width the content would like, within the dialog's maximum.
    ActionDialogFit(AppAdaptiveAlertDialog* dialog, int preferredWidth);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fit();
    AppAdaptiveAlertDialog* dialog_ = nullptr;
    int preferredWidth_;
};

}  // namespace verdane
