/*
 * Decides whether translucent windows blend with what is below them, and backs a popup with a
 * picture of its window where they do not. A fixed test answer comes first, then the platform, and
 * on X11 the owner of the compositor's selection. When blending is missing, an event filter on the
 * popup paints the copy.
 */
#include "core/widgets/dialogs/app_window_compositing.h"

#include <QByteArray>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace verdane {
namespace {

std::optional<bool> fixedAnswer;

// The screen number of the display name (":0.1" is screen 1), 0 without one.
int x11ScreenNumber() {
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype colon = display.lastIndexOf(':');
    // Searching from the last colon ignores dots in a host name: "a.b:0" gives screen 0 and
    // "a.b:0.1" gives screen 1.
    const qsizetype dot = display.indexOf('.', colon < 0 ? 0 : colon);
    if (dot < 0) {
        return 0;
    }
    bool ok = false;
    const int screen = display.mid(dot + 1).toInt(&ok);
    return ok ? screen : 0;
}

bool x11CompositorRuns(xcb_connection_t* connection) {
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(x11ScreenNumber());
    const xcb_intern_atom_cookie_t atomCookie =
        xcb_intern_atom(connection, 0, quint16(name.size()), name.constData());
    // xcb allocates replies with malloc and leaves them to the caller, hence std::free as the
    // deleter.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, atomCookie, nullptr), &std::free);
    if (!atom) {
        return true;  // no answer: assume the common case rather than paint over the window
    }
    const xcb_get_selection_owner_cookie_t ownerCookie = xcb_get_selection_owner(connection, atom->atom);
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection, ownerCookie, nullptr), &std::free);
    // A failed query counts as a running compositor; only a reply naming no owner means there is
    // none.
    return !owner || owner->owner != XCB_NONE;
}

// Paints the copy of the window below before the popup paints itself.
class PopupBackdrop : public QObject {
public:
    PopupBackdrop(QPixmap below, QWidget* popup) : QObject(popup), below_(std::move(below)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The filter sees the event before the popup does, and returning false lets the popup
        // paint on top. The painter ends with this block, before the popup opens its own.
        if (event->type() == QEvent::Paint) {
            auto* popup = static_cast<QWidget*>(watched);
            QPainter painter(popup);
            // Fills the parts that the copy leaves uncovered.
            painter.fillRect(popup->rect(), popup->palette().window());
            painter.drawPixmap(0, 0, below_);
        }
        return false;
    }

private:
    QPixmap below_;
};

}  // namespace

void appBackPopupWithWindow(QWidget* popup, QWidget* window) {
    if (!popup || !window || appWindowsBlend()) {
        return;
    }
    popup->setAttribute(Qt::WA_TranslucentBackground, false);
    // The copy is taken from the window's own coordinates: a popup at (300, 200) over a window at
    // (100, 50) starts at (200, 150).
    const QRect below(window->mapFromGlobal(popup->geometry().topLeft()), popup->size());
    // The picture is taken now and not refreshed. The filter is the popup's child and goes with
    // it.
    popup->installEventFilter(new PopupBackdrop(window->grab(below), popup));
}

bool appWindowsBlend() {
    if (fixedAnswer) {
        return *fixedAnswer;
    }
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // Without an X11 connection the answer is that windows blend.
    if (!x11 || !x11->connection()) {
        return true;
    }
    return x11CompositorRuns(x11->connection());
}

void setAppWindowsBlendForTesting(std::optional<bool> blend) { fixedAnswer = blend; }

}  // namespace verdane
