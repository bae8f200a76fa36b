#pragma once
// Popup and context menus of both looks.
#include "core/icons/verdane_icons.h"
#include "core/widgets/menus/app_menu_item.h"

#include <QCoroTask>
#include <QMargins>
#include <QPointer>
#include <QToolButton>
#include <QVariant>

#include <chrono>
#include <functional>
#include <optional>

class QMenu;
class QScrollArea;
class QVariantAnimation;

namespace verdane {

class AppGlassSurface;
class AppScaleFadeEffect;

// Where a glass context menu goes inside the window's 8-px safe area.
struct AppContextMenuPlacement {
    bool visible = false;  // false: the safe area is empty and nothing shows
    double left = 0, top = 0, width = 0, maxHeight = 0;
};
AppContextMenuPlacement appContextMenuPlacement(QSizeF window, QMarginsF systemPadding, QPointF pointer, int itemCount);

// Shows the menu at a global pointer position; completes with the chosen
// item's value, or nothing when dismissed.
QCoro::Task<std::optional<QVariant>> showAppAdaptiveContextMenu(QWidget* context, QPoint globalPosition,
                                                                QList<AppAdaptivePopupMenuItem> items);

// The overflow ("more") button with its menu.
class AppAdaptivePopupMenuButton : public QToolButton {
    Q_OBJECT
public:
    struct Options {
        // The toolkit's localized "show menu" tooltip when absent.
        std::optional<QString> tooltip;
        // A glyph of the app's icon fonts (a named one through
        // resolveVerdaneIcon); the vertical "more" glyph when absent.
        std::optional<VerdaneIcon> icon;
    };
    explicit AppAdaptivePopupMenuButton(QList<AppAdaptivePopupMenuItem> items, QWidget* parent = nullptr);
    AppAdaptivePopupMenuButton(QList<AppAdaptivePopupMenuItem> items, Options options, QWidget* parent = nullptr);
    void setItems(QList<AppAdaptivePopupMenuItem> items);
    void setMenuEnabled(bool enabled);
    bool menuOpen() const { return open_; }
    // The glyph the anchor shows.
    VerdaneIcon icon() const;

Q_SIGNALS:
    void selected(const QVariant& value);

protected:
    bool event(QEvent* event) override;

private:
    void toggle();
    void sync();
    void applyLook();

    QList<AppAdaptivePopupMenuItem> items_;
    Options options_;
    bool enabled_ = true;
    bool open_ = false;
    bool reportedOpen_ = false;  // what assistive technology was last told
    QPointer<QWidget> popup_;
};

// The full-window transparent layer of a glass context menu. A press beside
// the menu (or anywhere, when nothing is shown) closes it; on opening, the
// layer grows from 0.96 to 1 about the window's top-left corner.
class AppContextMenuRoute : public QWidget {
    Q_OBJECT
public:
    AppContextMenuRoute(QWidget* window, std::chrono::milliseconds transition);
    // The layer the positioned menu goes into.
    QWidget* layer() const { return layer_; }
    void setPanel(QWidget* panel) { panel_ = panel; }
    // The layer's scale now: 0.96 at the start of the transition, 1 once shown.
    double scale() const;

Q_SIGNALS:
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* layer_ = nullptr;
    QPointer<QWidget> panel_;
    std::chrono::milliseconds transition_;
    AppScaleFadeEffect* effect_ = nullptr;
    QVariantAnimation* animation_ = nullptr;
};

// The panel of a glass menu: one item button per entry on a glass surface,
// `width` wide (sized by its entries when 0).
// Up and Down move the keyboard focus between the enabled entries.
class AppGlassMenuPanel : public QWidget {
    Q_OBJECT
public:
    AppGlassMenuPanel(const QList<AppAdaptivePopupMenuItem>& items, const QString& surfaceKey, int width,
                      QWidget* parent = nullptr);
    QList<AppMenuItemButton*> buttons() const { return buttons_; }
    // Around the visible glass, room for its shadow.
    QMargins shadowMargins() const;
    // The glass's own width range and size, the shadow's room left out.
    void setVisibleWidthRange(int minimum, int maximum);
    QSize visibleSizeHint() const;
    // Lets the glass be as low as `visibleHeight`, its list scrolling.
    void fitHeight(int visibleHeight);

Q_SIGNALS:
    void chosen(const QVariant& value);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Focuses the enabled entry `step` places from the focused one (from
    // before the first or after the last when none is focused).
    void moveFocus(int step);

    QList<AppMenuItemButton*> buttons_;
    AppGlassSurface* surface_ = nullptr;
    QScrollArea* scroll_ = nullptr;
};

}  // namespace verdane
