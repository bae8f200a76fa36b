/*
 * Builds popup menus in two looks from one list of items: a QMenu for classic themes and a glass
 * panel for the liquid glass family. A context menu runs as a coroutine that shows a QMenu or a
 * full-window route, waits for it to close and returns the chosen value. The menu button opens its
 * own popup instead and reports the choice by signal. In both looks the item's value travels with
 * its entry, as action data or captured in a click handler. The button's open flag must be changed
 * before sync(), which tells assistive technology about it.
 */
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/menus/app_adaptive_popup_menu.h"

#include "core/widgets/dialogs/app_window_compositing.h"
#include "core/widgets/menus/menu_metrics.h"

#include "core/di/guard.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/dialogs/app_adaptive_dialog_entrance.h"
#include "core/localization/app_inline_text.h"
#include "core/theme/app_motion.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_theme_surface.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWidgetAction>

#include <memory>

#include <qcorosignal.h>

namespace verdane {
namespace {

constexpr int listPaddingV = 6;  // above and below a glass menu's entries
// Material Symbols "more_vert".

QString css(const QColor& c) {
    // Alpha is written as a fraction with three decimals, so 0.38 becomes 0.380.
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
}

// A classic menu entry: the item's view, 48 high. The menu handles the
// pointer and the keys for it; the entry paints the menu's selection
// colour under the view while it is the menu's active entry.
class ClassicMenuEntry : public QWidget {
public:
    ClassicMenuEntry(const AppAdaptivePopupMenuItem& item, QMenu* menu, QAction* action)
        : menu_(menu), action_(action) {
        setObjectName(QStringLiteral("app-menu-entry"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedHeight(kMenuItemHeight);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        QWidget* view = item.view ? item.view() : nullptr;
        if (view) {
            layout->addWidget(view);
        }
        setAccessibleName(appMenuItemAccessibleName(item, view));
        // Each entry listens to the whole menu, so the entry that stops being active repaints as
        // well as the one that becomes active.
        connect(menu, &QMenu::hovered, this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!isEnabled() || menu_->activeAction() != action_) {
            return;
        }
        QPainter painter(this);
        painter.fillRect(rect(), withAlpha(AppTheme::of(this)->scheme.onSurface, 0.07));
    }

private:
    QMenu* menu_;
    QAction* action_;
};

// The menu deletes itself on closing unless the caller clears that attribute. Values are copied
// into the actions, so the item list need not outlive this call.
QMenu* classicMenu(QWidget* parent, const QList<AppAdaptivePopupMenuItem>& items) {
    auto* menu = new QMenu(parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // A press on the anchor that closes the menu must not reach the anchor
    // again and reopen it.
    menu->setAttribute(Qt::WA_NoMouseReplay);
    for (const auto& item : items) {
        auto* action = new QWidgetAction(menu);
        // Created before the action's text is set, because the name may have to come from the view
        // that the entry builds.
        auto* entry = new ClassicMenuEntry(item, menu, action);
        // The entry's name is also what the menu reports for the action.
        action->setText(entry->accessibleName());
        action->setDefaultWidget(entry);
        // Comes back to the callers through the action that QMenu::triggered reports.
        action->setData(item.value);
        action->setEnabled(item.enabled);
        menu->addAction(action);
    }
    return menu;
}

// What assistive technology reads of the menu button: its tooltip as its
// name (the glyph is no word) and whether its menu is open.
class PopupMenuButtonAccessible : public QAccessibleWidget {
public:
    explicit PopupMenuButtonAccessible(AppAdaptivePopupMenuButton* button)
        : QAccessibleWidget(button, QAccessible::ButtonMenu) {}
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        const bool open = static_cast<const AppAdaptivePopupMenuButton*>(widget())->menuOpen();
        state.expandable = true;
        state.expanded = open;
        state.collapsed = !open;
        state.hasPopup = true;
        return state;
    }
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) {
            const QString name = widget()->accessibleName();
            // A name set on the widget wins over the tooltip.
            return name.isEmpty() ? widget()->toolTip() : name;
        }
        return QAccessibleWidget::text(kind);
    }
};

// Returning null for other objects lets Qt go on to its other accessibility factories.
QAccessibleInterface* popupMenuButtonInterface(const QString&, QObject* object) {
    if (auto* button = qobject_cast<AppAdaptivePopupMenuButton*>(object)) {
        return new PopupMenuButtonAccessible(button);
    }
    return nullptr;
}

}  // namespace

// Works in window coordinates. In a 400 by 600 window without system padding the safe area runs
// from 8 to 392 and from 8 to 592. For five items of 48 and a pointer at (390, 500), the width is
// 232, left is held to 392 - 232 = 160, the estimated height is 5 * 48 + 12 = 252, top is held to
// 592 - 252 = 340, and maxHeight is 252.
AppContextMenuPlacement appContextMenuPlacement(QSizeF window, QMarginsF systemPadding, QPointF pointer,
                                                int itemCount) {
    const double safeLeft = systemPadding.left() + 8, safeTop = systemPadding.top() + 8;
    const double safeRight = window.width() - systemPadding.right() - 8;
    const double safeBottom = window.height() - systemPadding.bottom() - 8;
    AppContextMenuPlacement placement;
    if (safeRight <= safeLeft || safeBottom <= safeTop) {
        return placement;
    }
    placement.visible = true;
    placement.width = std::min(safeRight - safeLeft, 232.0);
    placement.left = std::clamp(pointer.x(), safeLeft, std::max(safeLeft, safeRight - placement.width));
    // The 12 is the list's padding of 6 above and below the entries.
    const double estimated = itemCount * kMenuItemHeight + 12.0;
    // A menu taller than the safe area makes the upper bound fall below safeTop; std::max keeps
    // the bounds in the order std::clamp requires. The menu then starts at safeTop and its list
    // scrolls within maxHeight.
    placement.top = std::clamp(pointer.y(), safeTop, std::max(safeTop, safeBottom - estimated));
    placement.maxHeight = safeBottom - placement.top;
    return placement;
}

AppGlassMenuPanel::AppGlassMenuPanel(const QList<AppAdaptivePopupMenuItem>& items, const QString& surfaceKey, int width,
                                     QWidget* parent)
    : QWidget(parent) {
    // Holds the focus until Up or Down moves it onto an entry.
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* surface = new AppGlassSurface;
    surface->setObjectName(surfaceKey);
    surface->setBorderRadius(AppCornerRadii::all(18));
    surface->setPadding(QMargins(0, listPaddingV, 0, listPaddingV));
    surface->setElevated(true);
    auto* list = new QWidget;
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    for (const auto& item : items) {
        // Each entry fills the list's width.
        auto* button = new AppMenuItemButton(item, list);
        // Up and Down pressed on a focused entry must reach the panel before the button's own
        // arrow key handling.
        button->installEventFilter(this);
        // Copied for the handler, which runs long after the caller's list may be gone.
        const QVariant value = item.value;
        connect(button, &QAbstractButton::clicked, this, [this, value] { Q_EMIT chosen(value); });
        listLayout->addWidget(button);
        buttons_.append(button);
    }
    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    // Keeps the scroll area out of the focus order, so focus rests on the panel or on an entry.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidget(list);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // Asks for room for up to four entries: two items give 96, ten give 192 and scroll for the
    // rest. fitHeight() may lower this.
    scroll_->setMinimumHeight(std::min(int(items.size()) * kMenuItemHeight, 4 * kMenuItemHeight));
    surface->setChild(scroll_);
    layout->addWidget(surface);
    surface_ = surface;
    if (width > 0) {
        setVisibleWidthRange(width, width);
    }
}

QMargins AppGlassMenuPanel::shadowMargins() const { return surface_->shadowMargins(); }

// The widget itself is wider than its glass by the shadow on both sides. With a shadow of 10 left
// and right, a range of 176 to 280 would set widget widths of 196 to 300.
void AppGlassMenuPanel::setVisibleWidthRange(int minimum, int maximum) {
    const QMargins around = shadowMargins();
    setMinimumWidth(minimum + around.left() + around.right());
    setMaximumWidth(maximum + around.left() + around.right());
}

// sizeHint() does not take the explicit width limits into account, so they are applied first,
// while the size still includes the shadow. Only then is the shadow taken off.
QSize AppGlassMenuPanel::visibleSizeHint() const {
    return sizeHint().expandedTo(minimumSize()).boundedTo(maximumSize()).shrunkBy(shadowMargins());
}

// Only ever lowers the minimum. With 150 of visible height the list has 150 - 12 = 138, so a
// minimum of 192 drops to 138, while one of 96 stays. Heights under the padding count as no room.
void AppGlassMenuPanel::fitHeight(int visibleHeight) {
    const int listRoom = std::max(0, visibleHeight - listPaddingV * 2);
    scroll_->setMinimumHeight(std::min(scroll_->minimumHeight(), listRoom));
}

// Handles the arrows while the panel itself has the focus; eventFilter() does it once an entry
// has.
void AppGlassMenuPanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) {
        moveFocus(event->key() == Qt::Key_Down ? 1 : -1);
        return;
    }
    QWidget::keyPressEvent(event);
}

bool AppGlassMenuPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            moveFocus(key == Qt::Key_Down ? 1 : -1);
            // Stops the event here, so the button does not move the focus a second time.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Disabled entries are skipped: with the middle one of three disabled, Down on the first focuses
// the third. There is no wrapping, so when no enabled entry lies further on, the focus stays where
// it is.
void AppGlassMenuPanel::moveFocus(int step) {
    const int count = int(buttons_.size());
    int at = -1;
    for (int i = 0; i < count; ++i) {
        if (buttons_[i]->hasFocus())
            at = i;
    }
    if (at < 0) {
        // One place outside the list, so that the first step lands on index 0 going down or on
        // count - 1 going up.
        at = step > 0 ? -1 : count;
    }
    for (int i = at + step; i >= 0 && i < count; i += step) {
        if (buttons_[i]->isEnabled()) {
            buttons_[i]->setFocus(Qt::TabFocusReason);
            scroll_->ensureWidgetVisible(buttons_[i], 0, 0);
            return;
        }
    }
}

// The items are taken by value because the coroutine's frame must own them across the wait.
// `context` is a plain pointer and is used only before the wait, as it may be destroyed meanwhile.
QCoro::Task<std::optional<QVariant>> showAppAdaptiveContextMenu(QWidget* context, QPoint globalPosition,
                                                                QList<AppAdaptivePopupMenuItem> items) {
    QWidget* window = context->window();
    if (AppThemeVisuals::of(context).family != AppThemeFamily::liquidGlass) {
        QMenu* menu = classicMenu(window, items);
        // Kept until the wait below has resumed: deleted on closing, the menu
        // could take the queued resumption with it.
        menu->setAttribute(Qt::WA_DeleteOnClose, false);
        // Shared with the handler, so the handler has a valid place to write even if the menu
        // outlives this coroutine's frame until its deferred deletion.
        auto chosen = std::make_shared<std::optional<QVariant>>();
        QObject::connect(menu, &QMenu::triggered, menu, [chosen](QAction* a) { *chosen = a->data(); });
        menu->popup(globalPosition);
        // Resumes after the menu has hidden and then reported the chosen entry.
        auto signalled = qCoro(menu, &QMenu::aboutToHide);
        co_await std::move(signalled);
        // Replaces the deletion on closing that was switched off above.
        menu->deleteLater();
        co_return *chosen;
    }
    auto* overlay = new AppContextMenuRoute(window, AppMotion::duration(context));
    // The route covers exactly the window, so window coordinates also serve as coordinates in its
    // layer.
    const QPointF local = window->mapFromGlobal(globalPosition);
    const AppContextMenuPlacement placement =
        appContextMenuPlacement(window->size(), QMarginsF(), local, int(items.size()));
    std::optional<QVariant> chosen;
    if (placement.visible) {
        auto* panel = new AppGlassMenuPanel(items, QStringLiteral("liquid-glass-context-menu-surface"),
                                            int(placement.width), overlay->layer());
        // The placement is the visible glass; its shadow lies around it.
        panel->fitHeight(int(placement.maxHeight));
        // A short menu keeps its natural height; a long one is cut to the room below its top and
        // scrolls.
        const int height = std::min(panel->visibleSizeHint().height(), int(placement.maxHeight));
        panel->setGeometry(QRect(int(placement.left), int(placement.top), int(placement.width), height)
                               .marginsAdded(panel->shadowMargins()));
        overlay->setPanel(panel);
        panel->setFocus(Qt::PopupFocusReason);
        // The value is stored before close(), because closing emits the signal this function waits
        // for and the value is returned after that. The captured reference points into the
        // coroutine's frame, which lives on during the wait.
        QObject::connect(panel, &AppGlassMenuPanel::chosen, overlay, [&chosen, overlay](const QVariant& v) {
            chosen = v;
            overlay->close();
        });
    }
    // Shown even without a panel: the route then just waits for a press to dismiss it, and the
    // result is empty.
    overlay->show();
    // The route is a child of the window and can be destroyed with it, so it is checked again
    // after the wait.
    const auto guard = guardOf(overlay);
    auto signalled = qCoro(overlay, &AppContextMenuRoute::closed);
    co_await std::move(signalled);
    if (guard) {
        guard->deleteLater();
    }
    co_return chosen;
}

// A frameless popup laid over the window's global rectangle, with the layer filling it. The whole
// area therefore catches presses, while the opening transition affects just the layer and what is
// in it.
AppContextMenuRoute::AppContextMenuRoute(QWidget* window, std::chrono::milliseconds transition)
    : QWidget(window, Qt::Popup | Qt::FramelessWindowHint), layer_(new QWidget(this)), transition_(transition) {
    setObjectName(QStringLiteral("app-context-menu-route"));
    setAccessibleName(appDismissLabel(window));  // the barrier's
    setAttribute(Qt::WA_TranslucentBackground);
    setGeometry(QRect(window->mapToGlobal(QPoint(0, 0)), window->size()));
    appBackPopupWithWindow(this, window);
    layer_->setGeometry(rect());
    markAppStableFrostScope(this);
}

double AppContextMenuRoute::scale() const { return effect_ ? effect_->scale() : 1.0; }

void AppContextMenuRoute::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Without a transition the layer appears at full size at once. An existing animation means the
    // route was shown before, so it does not play again.
    if (transition_.count() <= 0 || animation_) {
        return;
    }
    effect_ = new AppScaleFadeEffect;
    // The layer takes ownership of the effect, so effect_ is only a borrowed pointer.
    layer_->setGraphicsEffect(effect_);
    animation_ = new QVariantAnimation(this);
    animation_->setDuration(int(transition_.count()));
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& t) {
        // The eased progress maps to the scale: 0 gives 0.96, 0.5 gives 0.98 and 1 gives 1.
        if (effect_)
            effect_->setFrame(0.96 + 0.04 * t.toDouble(), QPointF(0, 0), 1.0);
    });
    connect(animation_, &QAbstractAnimation::finished, this, [this] {
        // Shown: the menu paints directly again.
        layer_->setGraphicsEffect(nullptr);
        // Clearing the layer's effect has just deleted the object. scale() reads this null as full
        // size.
        effect_ = nullptr;
    });
    // Sets the small scale before the first paint, so the menu does not flash at full size.
    effect_->setFrame(0.96, QPointF(0, 0), 1.0);
    animation_->start();
}

// The panel's geometry includes the room for its shadow, so a press on the shadow counts as on the
// menu and does not close it.
void AppContextMenuRoute::mousePressEvent(QMouseEvent* event) {
    // Presses on the menu's entries never get here; one beside it is on the barrier.
    if (!panel_ || !panel_->geometry().contains(layer_->mapFrom(this, event->position().toPoint()))) {
        close();
        return;
    }
    QWidget::mousePressEvent(event);
}

void AppContextMenuRoute::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // Both a choice and a press beside the menu end in close(), so the waiting coroutine resumes
    // from this one signal.
    Q_EMIT closed();
}

AppAdaptivePopupMenuButton::AppAdaptivePopupMenuButton(QList<AppAdaptivePopupMenuItem> items, QWidget* parent)
    : AppAdaptivePopupMenuButton(std::move(items), Options{}, parent) {}

AppAdaptivePopupMenuButton::AppAdaptivePopupMenuButton(QList<AppAdaptivePopupMenuItem> items, Options options,
                                                       QWidget* parent)
    : QToolButton(parent), items_(std::move(items)), options_(std::move(options)) {
    // A function-local static registers the factory once per process, however many buttons are
    // made.
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(popupMenuButtonInterface);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);
    setAutoRaise(true);
    connect(this, &QToolButton::clicked, this, &AppAdaptivePopupMenuButton::toggle);
    applyLook();
    sync();
}

VerdaneIcon AppAdaptivePopupMenuButton::icon() const { return options_.icon.value_or(VerdaneIcon{moreVertCodePoint}); }

void AppAdaptivePopupMenuButton::applyLook() {
    const VerdaneIcon glyph = icon();
    setText(glyph.text());
    setFont(verdaneIconFont(glyph, 24));
    setToolTip(options_.tooltip.value_or(appInlineText(this, "显示菜单", "顯示選單", "Show menu")));
    // The glyph in the icon-button colour, through a rule of its own like the labels.
    const auto theme = AppTheme::of(this);
    setStyleSheet(QStringLiteral("QToolButton { color: %1; } QToolButton:disabled { color: %2; }")
                      .arg(css(theme->scheme.onSurfaceVariant), css(withAlpha(theme->scheme.onSurface, 0.38))));
}

bool AppAdaptivePopupMenuButton::event(QEvent* event) {
    // The look is stored as text, font and style sheet, so a change of language, parent or scope
    // needs a rebuild. StyleChange must stay out of this list: applyLook() sets a style sheet and
    // would trigger itself again.
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::ParentChange ||
        event->type() == AppScopeChangedEvent::eventType()) {
        applyLook();
    }
    return QToolButton::event(event);
}

// A menu already open keeps its entries; the new ones appear the next time it opens.
void AppAdaptivePopupMenuButton::setItems(QList<AppAdaptivePopupMenuItem> items) {
    items_ = std::move(items);
    sync();
}

void AppAdaptivePopupMenuButton::setMenuEnabled(bool enabled) {
    enabled_ = enabled;
    sync();
}

// Call after any change to items_, enabled_ or open_. An empty list disables the button even when
// it is enabled by setMenuEnabled(). Accessibility is notified only when the open state differs
// from the last report.
void AppAdaptivePopupMenuButton::sync() {
    setEnabled(enabled_ && !items_.isEmpty());
    if (open_ != reportedOpen_) {
        reportedOpen_ = open_;
        QAccessible::State changed;
        // These bits say which states changed, not their new values. A reader fetches those from
        // the button's accessible state, which reads open_.
        changed.expanded = true;
        changed.collapsed = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void AppAdaptivePopupMenuButton::toggle() {
    // popup_ clears itself when the popup is deleted, so a null pointer means there is no menu to
    // close.
    if (popup_) {
        popup_->close();
        return;
    }
    const QPoint anchorTopEnd = mapToGlobal(QPoint(width(), 0));
    if (AppThemeVisuals::of(this).family != AppThemeFamily::liquidGlass) {
        QMenu* menu = classicMenu(this, items_);
        connect(menu, &QMenu::triggered, this, [this](QAction* a) { Q_EMIT selected(a->data()); });
        // Runs for a choice and a dismissal alike, so the open state is reset in one place.
        connect(menu, &QMenu::aboutToHide, this, [this] {
            open_ = false;
            sync();
        });
        popup_ = menu;
        open_ = true;
        sync();
        menu->popup(mapToGlobal(QPoint(0, height())));
        return;
    }
    auto* popup = new QWidget(this, Qt::Popup | Qt::FramelessWindowHint);
    popup->setAttribute(Qt::WA_TranslucentBackground);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setAttribute(Qt::WA_NoMouseReplay);
    auto* layout = new QVBoxLayout(popup);
    layout->setContentsMargins(0, 0, 0, 0);
    // Built under the button, then moved under the popup by the layout, so it is deleted together
    // with the popup.
    auto* panel = new AppGlassMenuPanel(items_, QStringLiteral("liquid-glass-popup-surface"), 0, this);
    panel->setVisibleWidthRange(176, 280);
    layout->addWidget(panel);
    panel->setFocus(Qt::PopupFocusReason);
    // The popup is closed before the signal goes out, so receivers that open a dialog do not find
    // the menu still up. Closing only schedules the deletion, so `v` is still valid for the emit.
    connect(panel, &AppGlassMenuPanel::chosen, this, [this, popup](const QVariant& v) {
        popup->close();
        Q_EMIT selected(v);
    });
    // The popup is deleted on closing, so its destruction marks the end of the menu whether an
    // entry was chosen or not.
    connect(popup, &QObject::destroyed, this, [this] {
        open_ = false;
        sync();
    });
    popup_ = popup;
    open_ = true;
    sync();
    // The menu, its glass inside a padding of 8, has its leading top corner at
    // the anchor's trailing top corner, kept inside the window; the glass's
    // shadow lies around it.
    QWidget* window = this->window();
    const QRect inside(window->mapToGlobal(QPoint(0, 0)), window->size());
    const QMargins padding(kMenuPadding, kMenuPadding, kMenuPadding, kMenuPadding);
    QRect menu(anchorTopEnd, panel->visibleSizeHint().grownBy(padding));
    // QRect::right() is one less than the true edge, hence the + 1. In a window at 0 that is 400
    // wide, a menu of 176 + 16 = 192 can start at 208 at most. A menu wider than the window is
    // pinned to the window's left edge.
    menu.moveLeft(std::clamp(menu.left(), inside.left(), std::max(inside.left(), inside.right() + 1 - menu.width())));
    menu.moveTop(std::clamp(menu.top(), inside.top(), std::max(inside.top(), inside.bottom() + 1 - menu.height())));
    // Trades the padding, which only keeps a distance from the anchor and the window's edges, for
    // the shadow's room that the panel widget really occupies.
    const QRect geometry = menu.marginsRemoved(padding).marginsAdded(panel->shadowMargins());
    popup->setGeometry(geometry);
    appBackPopupWithWindow(popup, window);
    popup->show();
}

}  // namespace verdane
