#pragma once
// For scripts that drive the real window with input events (the smoke test
// under Xvfb): while the environment names a file in VERDANE_UI_PROBE, the
// app writes there, a few times a second and only when it changed, one line
// per shown widget that has an object name or a text:
//   name TAB x TAB y TAB width TAB height TAB enabled TAB text
// in screen pixels, so a script can click a control by its name and read what
// the window shows without comparing pictures. A field that hides what is
// typed (a password) is listed without its text, and the file is readable by
// the user alone. Nothing runs without it.
#include <QObject>
#include <QString>

#include <memory>

class QTimer;
class QWidget;

namespace verdane {

class AppUiProbe : public QObject {
    Q_OBJECT
public:
    AppUiProbe(QString file, QObject* parent = nullptr);

    // The lines for every shown top-level window, in stacking order of creation.
    static QString describeShownWidgets();

private:
    void write();

    QString file_;
    QString written_;
    QTimer* timer_ = nullptr;
};

// Starts the probe when VERDANE_UI_PROBE is set; the application owns it.
void installAppUiProbeFromEnvironment();

}  // namespace verdane
