#pragma once
// Popup and context menus of both looks.
#include <QCoroTask>
#include <QIcon>
#include <QMargins>
#include <QPointer>
#include <QToolButton>
#include <QVariant>

#include <functional>
#include <optional>

class QMenu;

namespace verdane {

struct AppAdaptivePopupMenuItem {
    QVariant value;
    QString text;
    QIcon icon;
    bool enabled = true;
};

// Where a glass context menu goes inside the window's 8-px safe area.
struct AppContextMenuPlacement {
    bool visible = false;  // false: the safe area is empty and nothing shows
    double left = 0, top = 0, width = 0, maxHeight = 0;
};
AppContextMenuPlacement appContextMenuPlacement(QSizeF window, QMarginsF systemPadding, QPointF pointer,
                                                int itemCount);

// Shows the menu at a global pointer position; completes with the chosen
// item's value, or nothing when dismissed.
QCoro::Task<std::optional<QVariant>> showAppAdaptiveContextMenu(QWidget* context, QPoint globalPosition,
                                                                QList<AppAdaptivePopupMenuItem> items);

// The overflow ("more") button with its menu.
class AppAdaptivePopupMenuButton : public QToolButton {
    Q_OBJECT
public:
    explicit AppAdaptivePopupMenuButton(QList<AppAdaptivePopupMenuItem> items, QWidget* parent = nullptr);
    void setItems(QList<AppAdaptivePopupMenuItem> items);
    void setMenuEnabled(bool enabled);
    bool menuOpen() const { return open_; }

Q_SIGNALS:
    void selected(const QVariant& value);


private:
    void toggle();
    void sync();

    QList<AppAdaptivePopupMenuItem> items_;
    bool enabled_ = true;
    bool open_ = false;
    QPointer<QWidget> popup_;
};

// The full-window transparent layer of a glass context menu; a click outside
// the menu closes it.
class AppContextMenuRoute : public QWidget {
    Q_OBJECT
public:
    explicit AppContextMenuRoute(QWidget* window);

Q_SIGNALS:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
};

// The panel of a glass menu: the entries on a glass surface, 48 high each.
class AppGlassMenuPanel : public QWidget {
    Q_OBJECT
public:
    AppGlassMenuPanel(const QList<AppAdaptivePopupMenuItem>& items, const QString& surfaceKey, int width,
                      QWidget* parent = nullptr);

Q_SIGNALS:
    void chosen(const QVariant& value);
};

}  // namespace verdane
