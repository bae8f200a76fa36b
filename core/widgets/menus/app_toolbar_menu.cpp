/*
 * Shows widgets supplied by a page in a popup window beside an anchor, driven by a controller's
 * open flag. A changed flag emits openChanged, and sync then builds the popup or takes it down.
 * The entries move into the popup while it is open and return to the menu as hidden children when
 * it closes, so they outlive each popup. Closing may start at the controller, at a back step or at
 * the popup hiding itself; the no-change test in setOpen and the null test on popup_ stop these
 * routes from tearing down twice.
 */
#include "core/widgets/menus/app_toolbar_menu.h"
#include "core/widgets/menus/menu_metrics.h"

#include "core/navigation/app_local_history.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_theme_surface.h"
#include "core/widgets/dialogs/app_window_compositing.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace verdane {
namespace {

// Kept free along each window edge by the placement; openPanel also takes it off the window's
// width twice when it limits the panel's width.
constexpr int safeMargin = 8;

// The classic panel: surface colour, radius 18, a shadow of elevation 6.
class ClassicMenuPanel : public QWidget {
public:
    ClassicMenuPanel() {
        // The popup window cuts off whatever reaches past the margins openPanel leaves around this
        // panel, so change blur, offset and those margins together.
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(12);
        shadow->setOffset(0, 3);
        shadow->setColor(QColor(0, 0, 0, 70));
        setGraphicsEffect(shadow);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(circularRoundedRect(rect(), AppCornerRadii::all(18)), AppTheme::of(this)->scheme.surface);
    }
};

}  // namespace

void AppMenuController::setOpen(bool open) {
    // A repeated open or close emits nothing, so the page, a back step and the popup's hide event
    // may all call close().
    if (open_ == open) {
        return;
    }
    // Stored before the signal goes out, so a slot that reads isOpen() or calls setOpen() works
    // from the new state.
    open_ = open;
    Q_EMIT openChanged(open_);
}

QRect appToolbarMenuPlacement(const QRect& window, const QRect& anchor, Qt::Alignment alignment, int width,
                              int height) {
    // Example: window 400 x 800 at (0, 0), anchor 48 x 48 at (340, 10), bottom right, panel 260 x
    // 200. The safe area is 384 x 784 at (8, 8). x starts at 388 and is clamped to 8 + 384 - 260 =
    // 132; y is 10 + 48 + 8 = 66 and stays.
    const QRect safe = window.adjusted(safeMargin, safeMargin, -safeMargin, -safeMargin);
    const int w = std::max(0, std::min(width, safe.width()));
    const int h = std::max(0, std::min(height, safe.height()));
    int x = alignment & Qt::AlignRight     ? anchor.x() + anchor.width()
            : alignment & Qt::AlignHCenter ? anchor.center().x()
                                           : anchor.x();
    int y = (alignment & Qt::AlignTop       ? anchor.y()
             : alignment & Qt::AlignVCenter ? anchor.center().y()
                                            : anchor.y() + anchor.height()) +
            8;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow. In a window 10 wide the safe width is -6, and the bound would be 2 against a left
    // edge of 8.
    x = std::clamp(x, safe.left(), std::max(safe.left(), safe.x() + safe.width() - w));
    y = std::clamp(y, safe.top(), std::max(safe.top(), safe.y() + safe.height() - h));
    return {x, y, w, h};
}

AppToolbarMenu::AppToolbarMenu(QList<QWidget*> entries, AnchorBuilder anchor, Options options, QWidget* parent)
    : QWidget(parent), entries_(std::move(entries)), options_(options) {
    // Set before the anchor builder runs, because the builder is handed this controller.
    controller_ = options.controller ? options.controller : new AppMenuController(this);
    for (QWidget* entry : entries_) {
        entry->setParent(this);
        entry->hide();
    }
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    anchor_ = anchor(this, controller_);
    layout->addWidget(anchor_);
    connect(controller_, &AppMenuController::openChanged, this, &AppToolbarMenu::sync);
}

AppToolbarMenu::~AppToolbarMenu() {
    forgetHistoryEntry();
    // The open panel goes with the entries in it. Moving them back here would
    // reach into the focus chain of a window that may itself be going.
    if (QWidget* popup = popup_) {
        // Cleared, and the filter removed, before the delete, so a hide event during deletion
        // cannot start releasePopup on a menu that is being destroyed.
        popup_ = nullptr;
        popup->removeEventFilter(this);
        delete popup;
    }
    // A supplied controller can outlive the menu. Disconnecting first keeps close() from calling
    // sync here, while its other listeners still learn that the menu is closed.
    if (controller_ && controller_->parent() != this) {
        disconnect(controller_, nullptr, this, nullptr);
        controller_->close();
    }
}

void AppToolbarMenu::sync(bool open) {
    if (open) {
        openPanel();
    } else {
        closePanel();
    }
}

void AppToolbarMenu::openPanel() {
    if (popup_) {
        return;
    }
    const bool glass = AppThemeVisuals::of(this).family == AppThemeFamily::liquidGlass;
    auto* popup = new QWidget(this, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    popup->setObjectName(QStringLiteral("app-toolbar-menu"));
    popup->setAttribute(Qt::WA_TranslucentBackground);
    // Otherwise the press that closes the popup could be replayed to the widget below it, and on
    // the anchor that could open the menu again.
    popup->setAttribute(Qt::WA_NoMouseReplay);
    auto* popupLayout = new QVBoxLayout(popup);
    popupLayout->setContentsMargins(0, 0, 0, 0);

    auto* column = new QWidget;
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    for (QWidget* entry : entries_) {
        columnLayout->addWidget(entry);
        entry->show();
    }
    // The part of the popup outside the visible panel: added to the width for measuring, taken off
    // the measured height, then put back around the placed rectangle. With classic margins of 12,
    // a 260 x 200 panel sits in a 284 x 224 window.
    QMargins around;
    if (glass) {
        auto* surface = new AppGlassSurface;
        surface->setObjectName(QStringLiteral("liquid-glass-toolbar-menu-surface"));
        surface->setBorderRadius(AppCornerRadii::all(18));
        surface->setPadding(QMargins(kMenuPadding, kMenuPadding, kMenuPadding, kMenuPadding));
        surface->setElevated(true);
        surface->setChild(column);
        around = surface->shadowMargins();
        popupLayout->addWidget(surface);
    } else {
        auto* panel = new ClassicMenuPanel;
        panel->setObjectName(QStringLiteral("app-toolbar-menu-panel"));
        auto* panelLayout = new QVBoxLayout(panel);
        panelLayout->setContentsMargins(kMenuPadding, kMenuPadding, kMenuPadding, kMenuPadding);
        panelLayout->addWidget(column);
        around = QMargins(12, 12, 12, 12);  // room for the shadow
        popupLayout->setContentsMargins(around);
        popupLayout->addWidget(panel);
    }
    QWidget* window = this->window();
    const QRect windowRect(window->mapToGlobal(QPoint(0, 0)), window->size());
    const QRect anchorRect(anchor_->mapToGlobal(QPoint(0, 0)), anchor_->size());
    const int width = std::min(options_.width, std::max(0, windowRect.width() - 2 * safeMargin));
    // Must come before the height is measured, since the layout is asked for its height at this
    // width.
    popup->setFixedWidth(width + around.left() + around.right());
    // Entries that wrap their text grow with the lines the panel's width leaves them.
    const int outerHeight = popupLayout->hasHeightForWidth()
                                ? popupLayout->totalHeightForWidth(popup->minimumWidth())
                                : popup->sizeHint().height();
    const int height = outerHeight - around.top() - around.bottom();
    const QRect placed = appToolbarMenuPlacement(windowRect, anchorRect, options_.alignment, width, height);
    popup->setGeometry(placed.marginsAdded(around));
    appBackPopupWithWindow(popup, window);
    popup->installEventFilter(this);
    popup_ = popup;
    // While open, a back step closes the menu instead of leaving the page.
    if (!historyEntry_) {
        historyEntry_ = AppLocalHistory::add([guard = QPointer<AppToolbarMenu>(this)] {
            if (!guard)
                return;
            // Zeroed before close(), whose closePanel would otherwise ask the history to remove
            // the entry that is running now.
            guard->historyEntry_ = 0;
            if (guard->controller_)
                guard->controller_->close();
        });
    }
    popup->show();
}

void AppToolbarMenu::closePanel() {
    forgetHistoryEntry();
    releasePopup();
}

void AppToolbarMenu::releasePopup() {
    if (!popup_) {
        return;
    }
    QWidget* popup = popup_;
    // Nulled first, because hide() below sends the event that eventFilter compares with popup_.
    popup_ = nullptr;
    // The entries must leave the popup before it is deleted, or they would be deleted as its
    // children.
    for (QWidget* entry : entries_) {
        entry->hide();
        entry->setParent(this);  // kept for the next opening
    }
    popup->removeEventFilter(this);
    popup->hide();
    // Deferred, since this can run inside the popup's own hide event.
    popup->deleteLater();
}

bool AppToolbarMenu::eventFilter(QObject* watched, QEvent* event) {
    // A click outside closes the popup window by itself.
    if (watched == popup_ && event->type() == QEvent::Hide) {
        releasePopup();
        // Brings the flag in line with the hidden popup; closePanel then drops the history entry
        // and finds no popup left to release.
        if (controller_)
            controller_->close();
    }
    return QWidget::eventFilter(watched, event);
}

void AppToolbarMenu::forgetHistoryEntry() {
    if (historyEntry_) {
        AppLocalHistory::remove(std::exchange(historyEntry_, 0));
    }
}

}  // namespace verdane
