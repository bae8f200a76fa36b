#pragma once
// Opens, one at a time, what the controls of a page's app bar and its
// settings entries open: a dialog, another page, or a menu, and then each
// entry of that menu. After
// each opening the sweep's checks run on what is shown (through `shown`), and
// the page is brought back: dialogs and menus dismissed, the route gone to
// again.
#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace verdane {

class AppRouter;

namespace sweep {

class DialogOpener {
public:
    struct Opened {
        QString where;    // "bar \"Add\" > menu \"Delete\""
        QString problem;  // why the sweep could not open it (not a fault of the page), empty when nothing
    };
    using Shown = std::function<void(const QString& where)>;

    // `step` hears of each control before it is clicked (so that a crash can be named), `shown` after.
    // `skip` names controls (as `step` hears them) to leave alone.
    DialogOpener(AppRouter& router, QString route, Shown step, Shown shown, QStringList skip = {});

    QList<Opened> openEach();

private:
    QList<QWidget*> barControls() const;
    QWidget* find(const QString& name, int occurrence) const;
    void restore();

    AppRouter& router_;
    QString route_;
    Shown step_;
    Shown shown_;
    QStringList skip_;
};

}  // namespace sweep
}  // namespace verdane
