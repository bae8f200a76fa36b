/*
 * Shows dialogs, bottom sheets and pages as routes that cover the app's window, and builds the
 * alert dialog and the sheet surface they can hold. The show functions wrap a page in an
 * AppDialogRoute, open it and wait in awaitRoute for its result. Closing goes through done(),
 * which hands the result back by settle() before the closing transition runs. Pointer presses
 * recorded across the application give glass dialogs the point they grow from. The alert dialog is
 * built for one theme and built again when the theme around it differs.
 */
#include "core/widgets/dialogs/app_adaptive_dialog.h"

#include "core/di/guard.h"
#include "core/widgets/dialogs/app_adaptive_dialog_entrance.h"
#include "core/widgets/dialogs/app_window_compositing.h"
#include "core/localization/app_inline_text.h"
#include "core/theme/app_label_color.h"
#include "core/theme/app_motion.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_theme_surface.h"
#include "core/theme/app_typography.h"
#include "core/widgets/controls/app_wrapped_label.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QTabletEvent>
#include <QTouchEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <QFuture>
#include <QPromise>

#include <qcorofuture.h>

namespace verdane {
namespace {

// Written by the application-wide event filter and emptied by takeRecentOrigin; position and time
// are set together and cleared together.
std::optional<QPoint> recordedPosition;
std::optional<QDateTime> recordedAt;

// End-aligned wrapping row of buttons.
class EndFlowLayout : public QLayout {
public:
    EndFlowLayout(QWidget* parent, int spacing, int lineSpacing)
        : QLayout(parent), spacing_(spacing), lineSpacing_(lineSpacing) {
        setContentsMargins(0, 0, 0, 0);
    }
    // A layout owns its items, so they are deleted here; the buttons themselves belong to the
    // parent widget.
    ~EndFlowLayout() override {
        while (QLayoutItem* item = takeAt(0))
            delete item;
    }
    void addItem(QLayoutItem* item) override { items_.append(item); }
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int i) const override { return items_.value(i); }
    QLayoutItem* takeAt(int i) override { return i >= 0 && i < items_.size() ? items_.takeAt(i) : nullptr; }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    // The preferred size is one unbroken row: widths 90, 90 and 60 with spacing 8 ask for 256.
    QSize sizeHint() const override {
        int w = 0, h = 0;
        for (QLayoutItem* item : items_) {
            w += item->sizeHint().width() + (w ? spacing_ : 0);
            h = std::max(h, item->sizeHint().height());
        }
        return {w, h};
    }
    // The widest single item is enough, because the row can wrap until each button has a line of
    // its own.
    QSize minimumSize() const override {
        QSize s;
        for (QLayoutItem* item : items_)
            s = s.expandedTo(item->minimumSize());
        return s;
    }
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }

private:
    // Measures and places with the same steps, so heightForWidth and setGeometry cannot disagree;
    // `apply` decides whether items are moved. At width 200, spacing 8 and line spacing 4, items
    // 90, 90 and 60 wide break after the second (188 fits, 256 does not). With items 30 high the
    // result is 30 + 4 + 30 = 64.
    int arrange(const QRect& rect, bool apply) const {
        // Break into lines first, then place each line against the end.
        QList<QList<QLayoutItem*>> lines{{}};
        int lineWidth = 0;
        for (QLayoutItem* item : items_) {
            const int w = item->sizeHint().width();
            // The first item of a line is accepted even when it is wider than the row; otherwise
            // an empty line would be left before it.
            if (!lines.last().isEmpty() && lineWidth + spacing_ + w > rect.width()) {
                lines.append(QList<QLayoutItem*>());
                lineWidth = 0;
            }
            lineWidth += (lines.last().isEmpty() ? 0 : spacing_) + w;
            lines.last().append(item);
        }
        int y = rect.y();
        for (const auto& line : lines) {
            int width = 0, height = 0;
            for (QLayoutItem* item : line) {
                width += item->sizeHint().width() + (width ? spacing_ : 0);
                height = std::max(height, item->sizeHint().height());
            }
            int x = rect.right() + 1 - width;
            for (QLayoutItem* item : line) {
                if (apply)
                    item->setGeometry(QRect(QPoint(x, y), item->sizeHint()));
                x += item->sizeHint().width() + spacing_;
            }
            y += height + lineSpacing_;
        }
        // The loop adds a line spacing after the last line too, which is taken off again. Without
        // items there is one empty line, and the height comes to 0.
        return y - rect.y() - (lines.isEmpty() ? 0 : lineSpacing_);
    }
    QList<QLayoutItem*> items_;
    int spacing_, lineSpacing_;
};

// Returns a box without a parent that has taken over the child; the caller has to place it in a
// layout or it is never freed.
QWidget* padded(QWidget* child, const QMargins& margins) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(margins);
    layout->addWidget(child);
    return box;
}

QWidget* windowOf(QWidget* context) { return context ? context->window() : nullptr; }

// Waits for the route's result and then sees to its deletion. The value is nullopt when the route
// was dismissed or destroyed, and otherwise what closeWith was given.
QCoro::Task<std::optional<QVariant>> awaitRoute(AppDialogRoute* route) {
    // A promise rather than the signal itself, so that a route destroyed with
    // its window (which settles from its destructor) still ends the wait.
    auto promise = std::make_shared<QPromise<std::optional<QVariant>>>();
    QFuture<std::optional<QVariant>> future = promise->future();
    promise->start();
    // The connection shares ownership of the promise, so it outlives this call's own pointer.
    // settle() emits at most once per route, so the promise gets one result and is finished once.
    QObject::connect(route, &AppDialogRoute::settled, [promise](bool hasValue, QVariant value) {
        promise->addResult(hasValue ? std::optional<QVariant>(std::move(value)) : std::nullopt);
        promise->finish();
    });
    // The route may be deleted during the wait, so after the co_await it is reached through this
    // guard and not through the raw pointer.
    const auto guard = guardOf(route);
    auto pendingResult = qCoro(future).waitForFinished();
    std::optional<QVariant> result = co_await std::move(pendingResult);
    // The result arrives before the route is hidden. While it is still visible, finished() at the
    // end of the closing transition triggers the deletion; when it is already hidden that signal
    // may have passed, so the deletion is posted at once.
    if (guard) {
        // A closing transition may still run; the route goes once it is hidden.
        if (guard->isVisible()) {
            QObject::connect(guard.get(), &QDialog::finished, guard.get(), &QObject::deleteLater);
        } else {
            guard->deleteLater();
        }
    }
    co_return result;
}

}  // namespace

QString appDismissLabel(const QWidget* context) { return appInlineText(context, "关闭", "關閉", "Dismiss"); }

// Installed on the application object, the filter sees presses in all of its windows, so a dialog
// can find the origin without knowing which widget was pressed.
AppDialogInteractionTracker::AppDialogInteractionTracker(QObject* parent) : QObject(parent) {
    qApp->installEventFilter(this);
}

AppDialogInteractionTracker::~AppDialogInteractionTracker() { qApp->removeEventFilter(this); }

bool AppDialogInteractionTracker::eventFilter(QObject*, QEvent* event) {
    // An event seen twice (by its window, then by its widget) records the same
    // point again.
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TabletPress:
            record(static_cast<QSinglePointEvent*>(event)->globalPosition().toPoint(), QDateTime::currentDateTimeUtc());
            break;
        // A further finger put down while one is already held arrives as an update and not as a
        // begin, so both are searched for points that have just been pressed.
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
            for (const QEventPoint& point : static_cast<QTouchEvent*>(event)->points()) {
                if (point.state() == QEventPoint::Pressed) {
                    record(point.globalPosition().toPoint(), QDateTime::currentDateTimeUtc());
                }
            }
            break;
        default:
            break;
    }
    // The filter only watches: returning true would swallow the press before its widget got it.
    return false;
}

void AppDialogInteractionTracker::record(QPoint globalPosition, QDateTime at) {
    recordedPosition = globalPosition;
    recordedAt = at;
}

// Taking the record empties it, so one press serves one dialog at most. A press older than 10
// seconds is dropped as well, because it hardly caused the dialog that opens now.
std::optional<QPoint> AppDialogInteractionTracker::takeRecentOrigin() {
    const auto position = std::exchange(recordedPosition, std::nullopt);
    const auto at = std::exchange(recordedAt, std::nullopt);
    if (!position || !at) {
        return std::nullopt;
    }
    if (at->msecsTo(QDateTime::currentDateTimeUtc()) <= 10'000) {
        return position;
    }
    return std::nullopt;
}

// The anchor's rectangle in global coordinates. A hidden or empty anchor has no useful place on
// screen, and nullopt lets the caller fall back to the last press.
std::optional<QRect> appDialogAnchorRect(const QWidget* anchor) {
    if (!anchor || !anchor->isVisible() || anchor->size().isEmpty()) {
        return std::nullopt;
    }
    return QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
}

// Expresses the anchor's centre as -1 to 1 along each side of the window, with 0 in the middle.
// For a window at x 100 and 800 wide, a centre at 300 is a fraction of 0.25 and gives -0.5.
// Centres outside the window are held at its edge; no anchor or a window without extent gives 0.
// Both rectangles have to be in the same, global, coordinates.
QPointF appDialogScaleOrigin(const std::optional<QRect>& anchor, const QRect& window) {
    const QPointF centre = anchor ? QRectF(*anchor).center() : QRectF(window).center();
    auto axis = [](double value, double start, double length) {
        const double fraction = length > 0 ? std::clamp((value - start) / length, 0.0, 1.0) : 0.5;
        return 2.0 * fraction - 1.0;
    };
    return {axis(centre.x(), window.x(), window.width()), axis(centre.y(), window.y(), window.height())};
}

// The page owns the guard as a child object, which is how AppDialogRoute::reject() finds it.
AppDialogCloseGuard::AppDialogCloseGuard(QWidget* page, std::function<bool()> mayClose)
    : QObject(page), mayClose_(std::move(mayClose)) {}

AppDialogRoute::AppDialogRoute(QWidget* window, QWidget* page, Kind kind, bool glass, bool barrierDismissible)
    : QDialog(window),
      window_(window),
      page_(page),
      opaque_(!appWindowsBlend()),
      kind_(kind),
      glass_(glass),
      dismissible_(barrierDismissible) {
    // Modal to its own window, so other windows of the application stay usable.
    setWindowModality(Qt::WindowModal);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    if (!opaque_) {
        setAttribute(Qt::WA_TranslucentBackground);
    }
    // The route's own area is the barrier around the page.
    setAccessibleName(appDismissLabel(window_));
    // The page sits in a layer of its own, which is what gets placed, scaled and faded.
    // placePage() and the transitions reach the layer as page_->parentWidget(), so the page must
    // stay a direct child of it.
    auto* layer = new QWidget(this);
    layer->setObjectName(glass_ ? QStringLiteral("app-anchored-dialog-route-transform") : QString());
    auto* layout = new QVBoxLayout(layer);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_);
    if (window_) {
        // A window inherits neither its parent's locale nor its palette; the
        // page's texts and colours follow the app's.
        setLocale(window_->locale());
        setPalette(window_->palette());
        setGeometry(QRect(window_->mapToGlobal(QPoint(0, 0)), window_->size()));
        // Lets the route follow the window when it is moved, resized or given another palette.
        window_->installEventFilter(this);
    }
    // Needs the route's size, so it comes after the geometry has been set.
    placePage();
}

// Ends the wait of a caller when the route goes away without having been closed; after done() this
// changes nothing.
AppDialogRoute::~AppDialogRoute() { settle(false, {}); }

// Walks up from the widget itself and stops at the nearest route, so inside nested dialogs the
// innermost one is found. Outside any route the result is null.
AppDialogRoute* AppDialogRoute::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* route = qobject_cast<AppDialogRoute*>(const_cast<QWidget*>(w))) {
            return route;
        }
    }
    return nullptr;
}

// Places the layer by kind: a page fills the route, a sheet spans its width at the bottom, and a
// dialog is centred at its preferred size. Neither grows past the route: in 800 x 600, a dialog
// asking for 400 x 700 gets 400 x 600 at (200, 0).
void AppDialogRoute::placePage() {
    QWidget* layer = page_->parentWidget();
    const QSize area = size();
    if (kind_ == Kind::page) {
        layer->setGeometry(QRect(QPoint(0, 0), area));
        return;
    }
    if (kind_ == Kind::sheet) {
        const int height = std::min(layer->sizeHint().height(), area.height());
        layer->setGeometry(0, area.height() - height, area.width(), height);
        return;
    }
    QSize hint = layer->sizeHint().boundedTo(area);
    layer->setGeometry(QRect(QPoint((area.width() - hint.width()) / 2, (area.height() - hint.height()) / 2), hint));
}

bool AppDialogRoute::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::PaletteChange) {
        setPalette(window_->palette());
    }
    if (watched == window_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        // The route is a window of its own with global coordinates, so a mere move of the app's
        // window has to be copied too.
        setGeometry(QRect(window_->mapToGlobal(QPoint(0, 0)), window_->size()));
        // A move leaves the window's picture as it was, so only a new size needs another one;
        // before the route is shown, showEvent takes the first.
        if (event->type() == QEvent::Resize && isVisible()) {
            takeBackdrop();
        }
        placePage();
    }
    return QDialog::eventFilter(watched, event);
}

bool AppDialogRoute::event(QEvent* event) {
    // The page asks for another size when its content changes (a section
    // opens, a message appears): the layer follows, up to the window's size.
    if (event->type() == QEvent::LayoutRequest) {
        placePage();
    }
    return QDialog::event(event);
}

// Where windows cannot blend, the route paints a picture of the window below itself. On blending
// platforms nothing is grabbed and the real window shows through.
void AppDialogRoute::takeBackdrop() {
    if (opaque_ && window_) {
        backdrop_ = window_->grab();
        update();
    }
}

// The way out for Escape and presses on the barrier, and the one that asks the page's guard. A
// refusal leaves the route open and lets the guard respond. Once closing has begun the guard is
// not asked again, and done() ignores the repeated call.
void AppDialogRoute::reject() {
    if (auto* guard = page_->findChild<AppDialogCloseGuard*>(); guard && !closing_ && !guard->mayClose()) {
        guard->refuse();
        return;
    }
    QDialog::reject();
}

// Calls the base class directly, which skips the guard's question in reject() but still ends in
// done().
void AppDialogRoute::dismiss() { QDialog::reject(); }

// The value has to be stored before accept(), because done() hands it out during that call.
// Accepting by another path leaves hasValue_ unset and gives the caller no value.
void AppDialogRoute::closeWith(QVariant value) {
    value_ = std::move(value);
    hasValue_ = true;
    accept();
}

// Has to be called before the route is opened, since showEvent reads the opening length; zero
// leaves out that transition.
void AppDialogRoute::setTransition(std::chrono::milliseconds opening, std::chrono::milliseconds closing) {
    opening_ = opening;
    closingLength_ = closing;
}

void AppDialogRoute::showEvent(QShowEvent* event) {
    // Taken before the first paint, so that an opaque route never appears without the window
    // behind it.
    takeBackdrop();
    QDialog::showEvent(event);
    if (opening_.count() > 0 && !closing_) {
        runTransition(1.0, opening_, {});
    }
}

void AppDialogRoute::done(int result) {
    if (closing_) {
        return;  // already on its way out
    }
    // Set before settle(), so that a receiver of the result that closes the route again is turned
    // away by the check above.
    closing_ = true;
    // The value is handed back at once; the page fades out afterwards.
    settle(result == QDialog::Accepted && hasValue_, value_);
    // Without a closing length, or when nothing is on screen to fade, the dialog finishes at once.
    if (closingLength_.count() <= 0 || !isVisible()) {
        QDialog::done(result);
        return;
    }
    // During the closing transition presses must not reach a page whose result has already been
    // given out. QDialog::done waits for the last frame, because it hides the route and emits
    // finished().
    setAttribute(Qt::WA_TransparentForMouseEvents);
    runTransition(0.0, closingLength_, [this, result] { QDialog::done(result); });
}

// Runs the transition value to 1 (shown) or 0 (gone) and then calls `then`. The animation object
// is reused, while the effect is made anew when there is none.
void AppDialogRoute::runTransition(double to, std::chrono::milliseconds length, std::function<void()> then) {
    QWidget* layer = page_->parentWidget();
    if (!effect_) {
        effect_ = new AppScaleFadeEffect;
        layer->setGraphicsEffect(effect_);
    }
    if (!transition_) {
        transition_ = new QVariantAnimation(this);
        connect(transition_, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& v) { paintTransition(v.toDouble()); });
    }
    transition_->stop();
    // The previous run's handler goes first; otherwise closing during the opening would call both
    // handlers at the end.
    disconnect(transition_, &QAbstractAnimation::finished, this, nullptr);
    connect(transition_, &QAbstractAnimation::finished, this, [this, layer, then = std::move(then)] {
        if (transitionValue_ >= 1.0) {
            // Qt deletes the effect when it is replaced by none. effect_ must read as null after
            // that, or the closing transition would not install a new one.
            layer->setGraphicsEffect(nullptr);  // shown: paint the page directly again
        }
        if (then)
            then();
    });
    transition_->setDuration(int(length.count()));
    // Opening starts from 0, and closing starts from wherever the value is: a route closed at 0.4
    // of its opening runs from 0.4 to 0 without a jump to full.
    transition_->setStartValue(to > 0.5 ? 0.0 : transitionValue_);
    transition_->setEndValue(to);
    // Sets the first frame by hand, so the layer is not painted in its former state before the
    // animation starts.
    paintTransition(to > 0.5 ? 0.0 : transitionValue_);
    transition_->start();
}

void AppDialogRoute::paintTransition(double value) {
    transitionValue_ = value;
    if (effect_) {
        QWidget* layer = page_->parentWidget();
        if (glass_ && kind_ == Kind::dialog) {
            // Grows about the point the scale origin names, held inside the window.
            const double t = appDialogEntranceCurve(value);
            const QPointF inWindow((scaleOrigin_.x() + 1) / 2 * width(), (scaleOrigin_.y() + 1) / 2 * height());
            // Turns the origin from -1 to 1 into route pixels and then into the layer's own
            // coordinates: -0.5 in a route 800 wide is 200, less the layer's x. The scale runs
            // from 0.98 at t = 0 over 0.99 at t = 0.5 to 1.
            effect_->setFrame(0.98 + 0.02 * t, inWindow - layer->pos(), t);
        } else if (kind_ == Kind::sheet) {
            const double t = appDialogEntranceCurve(value);
            // The sheet slides by its own height: with 400 and t = 0.25 it stands 300 below its
            // place, and at t = 1 it has arrived.
            effect_->setFrame(1.0, {}, 1.0, QPointF(0, (1 - t) * layer->height()));
        } else {
            // Pages and classic dialogs change only the third value. The curve depends on the
            // direction: at value 0.5 it gives 0.875 while opening and 0.125 while closing.
            const QEasingCurve curve(closing_ ? QEasingCurve::InCubic : QEasingCurve::OutCubic);
            effect_->setFrame(1.0, {}, curve.valueForProgress(std::clamp(value, 0.0, 1.0)));
        }
    }
    // Emitted even when no effect is installed, so listeners can follow the value on their own.
    Q_EMIT transitionChanged(value);
}

// Passes the result on once; later calls, including the destructor's, do nothing. The flag is set
// before the signal, so a receiver that leads back here finds the route settled.
void AppDialogRoute::settle(bool hasValue, QVariant value) {
    if (settled_) {
        return;
    }
    settled_ = true;
    Q_EMIT settled(hasValue, std::move(value));
}

void AppDialogRoute::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    // Back to front: surface colour, picture of the window, barrier tint. The fill shows wherever
    // the picture does not reach.
    if (opaque_) {
        p.fillRect(rect(), AppTheme::of(this)->scheme.surface);
        p.drawPixmap(0, 0, backdrop_);
    }
    if (kind_ != Kind::page) {
        p.fillRect(rect(), AppTheme::of(this)->dialogBarrierColor);
    }
    placePage();
    QDialog::paintEvent(event);
}

bool AppDialogRoute::onBarrier(QPoint position) const {
    // An alert dialog's inset padding is barrier too; only its panel is not.
    const QWidget* panel = page_;
    if (auto* dialog = qobject_cast<const AppAdaptiveAlertDialog*>(page_); dialog && dialog->panel()) {
        panel = dialog->panel();
    }
    // The panel can lie several widgets deep, so its corner is mapped to the route before the two
    // are compared.
    return !QRect(panel->mapTo(this, QPoint(0, 0)), panel->size()).contains(position);
}

void AppDialogRoute::mousePressEvent(QMouseEvent* event) {
    // A press that a widget of the page ignores travels up to the route as well, so the position
    // has to be checked. reject() is used so that the page's guard is asked.
    if (dismissible_ && onBarrier(event->position().toPoint())) {
        reject();
        return;
    }
    QDialog::mousePressEvent(event);
}

// Closes the nearest route around the widget with a value, without asking the page's guard;
// outside a route it does nothing.
void closeAppDialog(const QWidget* inside, QVariant value) {
    if (auto* route = AppDialogRoute::of(inside)) {
        route->closeWith(std::move(value));
    }
}

void dismissAppDialog(const QWidget* inside) {
    if (auto* route = AppDialogRoute::of(inside)) {
        route->dismiss();
    }
}

QCoro::Task<std::optional<QVariant>> showAppAnchoredDialog(QWidget* context, AppDialogBuilder builder,
                                                           AppAnchoredDialogOptions options) {
    QWidget* window = windowOf(context);
    const bool glass = AppThemeVisuals::of(context).family == AppThemeFamily::liquidGlass;
    std::optional<QRect> anchor;
    if (glass) {
        // Every glass dialog consumes the pointer record, used or not.
        const auto origin = AppDialogInteractionTracker::takeRecentOrigin();
        // An anchor given by the caller wins over the last press.
        anchor = appDialogAnchorRect(options.anchor);
        if (!anchor && origin) {
            // A 2 x 2 rectangle has the pressed point as its exact centre: for (300, 200) it runs
            // from (299, 199), and the scale origin comes out at the press.
            anchor = QRect(*origin - QPoint(1, 1), QSize(2, 2));
        }
    }
    const bool reduced = AppMotion::reduce(context);
    QWidget* page = builder();
    markAppStableFrostScope(page);
    auto* route = new AppDialogRoute(window, page, AppDialogRoute::Kind::dialog, glass, options.barrierDismissible);
    if (window) {
        // The window rectangle is taken in global coordinates to match the anchor. The origin has
        // to be set before open(), as the first frame already uses it.
        route->setScaleOrigin(appDialogScaleOrigin(anchor, QRect(window->mapToGlobal(QPoint(0, 0)), window->size())));
    }
    route->setAnchored(true);
    const auto opening = reduced ? std::chrono::milliseconds{0} : std::chrono::milliseconds{220};
    // Glass closes in the time it opened, 220 ms or nothing under reduced motion; the classic
    // dialog closes in the theme's own time.
    route->setTransition(opening, glass ? opening : AppMotion::duration(context));
    route->open();
    auto closing = awaitRoute(route);
    co_return co_await std::move(closing);
}

QCoro::Task<std::optional<QVariant>> showAppAdaptiveModalBottomSheet(QWidget* context, AppDialogBuilder builder) {
    QWidget* window = windowOf(context);
    const bool glass = AppThemeVisuals::of(context).family == AppThemeFamily::liquidGlass;
    // The surface is created under the window so that it can read the theme there; the route then
    // takes it into its layer. A sheet can be dismissed at the barrier, and it leaves the recorded
    // press untouched.
    auto* route = new AppDialogRoute(window, new AppAdaptiveSheetSurface(builder(), window),
                                     AppDialogRoute::Kind::sheet, glass, true);
    route->setTransition(AppMotion::duration(context, std::chrono::milliseconds{220}), AppMotion::duration(context));
    route->open();
    auto closing = awaitRoute(route);
    co_return co_await std::move(closing);
}

void appRevealWhenLaidOut(QWidget* widget) {
    // Deferred to the next turn of the event loop, when a widget that has just been added has its
    // place. With the widget as context object, the call is dropped if it is destroyed before
    // then.
    QTimer::singleShot(0, widget, [widget] {
        // Layouts settle in rounds (the widget, then the scrolled content): finish them first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (QWidget* above = widget->parentWidget(); above; above = above->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(above)) {
                // The nearest scroll area is moved, with 8 pixels kept free above or below the
                // widget, and the search ends there.
                area->ensureWidgetVisible(widget, 0, 8);
                return;
            }
        }
    });
}

QCoro::Task<std::optional<QVariant>> pushAppPage(QWidget* context, AppDialogBuilder builder) {
    QWidget* window = windowOf(context);
    const bool glass = AppThemeVisuals::of(context).family == AppThemeFamily::liquidGlass;
    // A page fills the route and has no barrier to press, so it closes from within or by Escape.
    // The backdrop wrapped around it is what the route treats as its page.
    auto* route = new AppDialogRoute(window, new AppThemeBackdrop(builder()), AppDialogRoute::Kind::page, glass, false);
    route->setTransition(AppMotion::duration(context), AppMotion::duration(context));
    route->open();
    auto closing = awaitRoute(route);
    co_return co_await std::move(closing);
}

// The buttons become children of the row and wrap towards its end, 8 apart and with 4 between
// lines.
QWidget* appDialogActionsRow(const QList<QAbstractButton*>& actions) {
    auto* row = new QWidget;
    auto* layout = new EndFlowLayout(row, 8, 4);
    for (QAbstractButton* button : actions) {
        layout->addWidget(button);
    }
    return row;
}

// The height left for the panel between the insets: a window of 600 with 40 above and below leaves
// 520. Insets larger than the window give 0 and not a negative height.
int AppAdaptiveAlertDialog::maximumPanelHeight(int windowHeight, const QMargins& inset, int keyboardInset) {
    return std::max(0, windowHeight - inset.top() - inset.bottom() - keyboardInset);
}

AppAdaptiveAlertDialog::AppAdaptiveAlertDialog(AppAdaptiveAlertDialogParams params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)) {
    build();
}

// Constraints given by the caller replace the default as a whole; the 280 minimum is not merged
// into them.
AppBoxConstraints AppAdaptiveAlertDialog::classicConstraints() const {
    return params_.constraints.value_or(AppBoxConstraints{.minWidth = 280, .maxWidth = params_.maxWidth});
}

namespace {

QString cssColor(const QColor& c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
}

// An unbounded limit can be infinite, which does not fit an int, so it is compared before the
// conversion. Negative values become 0 and fractions are cut: 560.9 gives 560.
int toPixels(double value) { return value >= QWIDGETSIZE_MAX ? QWIDGETSIZE_MAX : int(std::max(0.0, value)); }

// The style rules of the dialog's own parts, given once the parts are in
// their places: a widget with a rule of its own that is given a parent is
// polished again with everything it holds, and every style rule worked out
// so far, for any widget, is dropped and worked out again.
using PartRules = QList<std::pair<QWidget*, QString>>;

// The title view in the dialog theme's title style: title-large at its weight,
// on-surface.
QWidget* titleView(const AppDialogTitle& title, const AppTheme& theme, PartRules& rules) {
    QWidget* view = title.view;
    if (!view) {
        view = new AppWrappedLabel(title.text);
    }
    // A name the caller gave the view is kept, so that it can still be found by it.
    view->setObjectName(view->objectName().isEmpty() ? QStringLiteral("app-adaptive-dialog-title")
                                                     : view->objectName());
    setAppTextStyle(view, AppTextStyle::titleLarge, {.weight = theme.dialogTitleWeight});
    if (qobject_cast<QLabel*>(view)) {
        rules.append({view, appLabelColorRule(theme.scheme.onSurface)});
    }
    return view;
}

// The glass icon is painted in the primary colour: labels through a style
// rule, painted views through their palette.
QWidget* glassIcon(QWidget* icon, const AppTheme& theme, PartRules& rules) {
    QPalette palette = icon->palette();
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(role, theme.scheme.primary);
    }
    icon->setPalette(palette);
    auto* box = padded(icon, QMargins(24, 20, 24, 0));
    box->setObjectName(QStringLiteral("app-adaptive-dialog-icon"));
    // The rule sits on the box and names label types, so it reaches the labels inside an icon made
    // of several widgets.
    rules.append({box, QStringLiteral("QLabel, QAbstractButton { color: %1; }").arg(cssColor(theme.scheme.primary))});
    return box;
}

// The dialog's content box: it shrinks below its content when the dialog runs
// out of height, and scrolls (wheel, keys, focus moves) only when asked to.
class DialogContentArea : public QScrollArea {
public:
    explicit DialogContentArea(bool scrollable) : scrollable_(scrollable) {
        setObjectName(QStringLiteral("app-adaptive-dialog-content"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(scrollable ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
    }
    bool scrollable() const { return scrollable_; }
    // A scroll view inside the content asks for its own content's height, but
    // nothing tells its layout when that content grows (a label that appears
    // once the content is under its theme, an error line): the request its
    // content posts to its viewport measures the view again, and with it the
    // dialog.
    void watchNestedScrollViews() {
        // Has to run after setWidget(), and it covers the scroll views that exist in the content
        // at that moment.
        if (!widget()) {
            return;
        }
        for (QAbstractScrollArea* nested : widget()->findChildren<QAbstractScrollArea*>()) {
            nested->viewport()->installEventFilter(this);
        }
    }
    // As tall as the content is now: the toolkit keeps the first height it saw
    // and stops at 24 lines, so a section that opens later would stay hidden
    // (the dialog's own maximum height still holds).
    QSize sizeHint() const override {
        QSize hint = QScrollArea::sizeHint();
        if (const QWidget* content = widget()) {
            // Wrapped text takes the lines it needs at the width it is shown in.
            const int width = viewport()->width();
            const int height = content->hasHeightForWidth() && width > 0 ? content->heightForWidth(width)
                                                                          : content->sizeHint().height();
            hint.setHeight(height + 2 * frameWidth());
        }
        return hint;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) {
            // The filter sits on the viewport, whose parent is the nested scroll view that has to
            // be measured again.
            if (auto* nested = qobject_cast<QAbstractScrollArea*>(static_cast<QWidget*>(watched)->parentWidget())) {
                nested->updateGeometry();
            }
        }
        return QScrollArea::eventFilter(watched, event);
    }
    bool event(QEvent* event) override {
        // The content's layout changed: the dialog lays itself out again.
        if (event->type() == QEvent::LayoutRequest) {
            updateGeometry();
        }
        return QScrollArea::event(event);
    }
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        // Another width wraps the text onto other lines.
        if (event->size().width() != event->oldSize().width()) {
            updateGeometry();
        }
    }
    // Moving the focus to a clipped widget would scroll the area even without a scroll bar;
    // leaving the call out keeps the content in place.
    void scrollContentsBy(int dx, int dy) override {
        if (scrollable_) {
            QScrollArea::scrollContentsBy(dx, dy);
        }
    }
    void wheelEvent(QWheelEvent* event) override {
        if (scrollable_) {
            QScrollArea::wheelEvent(event);
        } else {
            // An ignored wheel event goes on to the parent instead of ending here.
            event->ignore();
        }
    }

private:
    bool scrollable_;
};

}  // namespace

// Builds the panel from params_ for the theme at the parent, and notes that theme for
// builtForOtherTheme(). Icon, title, content, banner and actions are stacked in one column. Glass
// puts it into a glass surface with an entrance around it, while the classic panel is the column
// itself, whose background paintEvent draws.
void AppAdaptiveAlertDialog::build() {
    const bool glass = AppThemeVisuals::of(parentWidget()).family == AppThemeFamily::liquidGlass;
    builtGlass_ = glass;
    const auto theme = AppTheme::of(parentWidget());
    builtTheme_ = theme;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(params_.insetPadding);
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("app-adaptive-dialog-column"));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const QMargins classicTitle(24, 24, 24, 0), classicContent(24, 16, 24, 24), classicActions(24, 0, 24, 24);
    PartRules rules;
    if (params_.icon) {
        layout->addWidget(glass ? glassIcon(params_.icon, *theme, rules) : padded(params_.icon, QMargins(24, 20, 24, 0)),
                          0, Qt::AlignHCenter);
    }
    if (!params_.title.isEmpty()) {
        layout->addWidget(padded(titleView(params_.title, *theme, rules),
                                 params_.titlePadding.value_or(glass ? QMargins(24, 22, 24, 0) : classicTitle)));
    }
    DialogContentArea* scroll = nullptr;
    QWidget* contentBox = nullptr;
    if (params_.content) {
        scroll = new DialogContentArea(params_.scrollable);
        contentBox =
            padded(params_.content, params_.contentPadding.value_or(glass ? QMargins(24, 20, 24, 24) : classicContent));
        // Body text of the content takes the on-surface colour unless it sets its own.
        rules.append({contentBox, QStringLiteral("QLabel { color: %1; }").arg(cssColor(theme->scheme.onSurface))});
        // The stretch gives spare height to the content, and lets it give way first when the
        // dialog is too tall.
        layout->addWidget(scroll, 1);
    }
    const QMargins actionsPadding = params_.actionsPadding.value_or(glass ? QMargins(24, 0, 24, 20) : classicActions);
    if (glass) {
        if (params_.errorBanner) {
            layout->addWidget(padded(params_.errorBanner, QMargins(24, 12, 24, 8)));
        }
        if (!params_.actions.isEmpty()) {
            layout->addWidget(padded(appDialogActionsRow(params_.actions), actionsPadding));
        }
    } else if (params_.errorBanner) {
        auto* area = new QWidget;
        auto* areaLayout = new QVBoxLayout(area);
        areaLayout->setContentsMargins(0, 0, 0, 0);
        areaLayout->setSpacing(8);
        areaLayout->addWidget(params_.errorBanner);
        areaLayout->addWidget(appDialogActionsRow(params_.actions));
        layout->addWidget(padded(area, actionsPadding));
    } else if (!params_.actions.isEmpty()) {
        layout->addWidget(padded(appDialogActionsRow(params_.actions), actionsPadding));
    }
    if (glass) {
        column->setMaximumWidth(int(params_.maxWidth));
        auto* surface = new AppGlassSurface;
        surface->setObjectName(QStringLiteral("adaptive-liquid-dialog-surface"));
        surface->setBorderRadius(AppCornerRadii::all(30));
        surface->setElevated(true);
        surface->setChild(column);
        surface->setMaximumWidth(int(params_.maxWidth) + 24);
        panel_ = new AppAdaptiveDialogEntrance(surface);
    } else {
        const AppBoxConstraints limits = classicConstraints();
        column->setMinimumSize(toPixels(limits.minWidth), toPixels(limits.minHeight));
        column->setMaximumSize(toPixels(limits.maxWidth), toPixels(limits.maxHeight));
        panel_ = column;
    }
    outer->addWidget(panel_);
    // The content goes into its scroll box last: the box measures and polishes
    // what it takes, which in a dialog already shown under the window's style
    // sheet is then done once, in the styles the content is shown in. It is
    // placed in the box before its rule is given and measured once given.
    if (scroll) {
        contentBox->setParent(scroll->viewport());
    }
    for (const auto& [part, rule] : std::as_const(rules)) {
        part->setStyleSheet(rule);
    }
    if (scroll) {
        scroll->setWidget(contentBox);
        contentBox->setAutoFillBackground(false);
        // The nested views are found through the scroll box's widget, so this follows setWidget().
        scroll->watchNestedScrollViews();
    }
}

// A change between glass and classic always counts. Within a family, another theme object whose
// palette is equal does not, which spares a rebuild that would look the same.
bool AppAdaptiveAlertDialog::builtForOtherTheme() const {
    if ((AppThemeVisuals::of(this).family == AppThemeFamily::liquidGlass) != builtGlass_) {
        return true;
    }
    const auto theme = AppTheme::of(this);
    return theme != builtTheme_ && theme->palette() != builtTheme_->palette();
}

// Builds the panel again around the same caller-supplied widgets, so text typed into the content
// is kept. A title given as text has no view to keep and gets a new label.
void AppAdaptiveAlertDialog::rebuildForTheme() {
    QList<QWidget*> kept;
    for (QWidget* widget : {params_.icon, params_.title.view, params_.content, params_.errorBanner}) {
        if (widget) {
            kept << widget;
        }
    }
    for (QAbstractButton* action : params_.actions) {
        kept << action;
    }
    for (QWidget* widget : kept) {
        // Moved out of the panel first, because deleting the panel deletes whatever is still
        // inside it.
        widget->setParent(this);
    }
    delete panel_;
    panel_ = nullptr;
    // A widget accepts one layout, so the old one has to go before build() installs the next.
    delete layout();
    build();
    for (QWidget* widget : kept) {
        // setParent() hides a widget, so the kept ones need to be shown again.
        widget->show();
    }
}

bool AppAdaptiveAlertDialog::event(QEvent* event) {
    if (event->type() == AppScopeChangedEvent::eventType() && builtForOtherTheme()) {
        // Not while the change is still being sent to the children that this replaces.
        QTimer::singleShot(0, this, [this] {
            // Several theme changes may queue several calls. The first one rebuilds for the latest
            // theme and the rest find nothing to do; a change that was undone in the meantime
            // costs nothing.
            if (builtForOtherTheme()) {
                rebuildForTheme();
            }
        });
    }
    // A dialog built before it was placed in its route used the theme of its former parent, so the
    // new surroundings are compared here.
    if (event->type() == QEvent::ParentChange && builtForOtherTheme()) {
        rebuildForTheme();
    }
    if (event->type() == QEvent::Show || event->type() == QEvent::Resize) {
        if (QWidget* w = window()) {
            // The insets are added back because the limit applies to this widget, which includes
            // them: 520 for the panel and 40 on two sides make 600.
            setMaximumHeight(params_.insetPadding.top() + params_.insetPadding.bottom() +
                             maximumPanelHeight(w->height(), params_.insetPadding));
        }
    }
    return QWidget::event(event);
}

void AppAdaptiveAlertDialog::paintEvent(QPaintEvent*) {
    if (AppThemeVisuals::of(this).family == AppThemeFamily::liquidGlass) {
        return;  // drawn by its glass surface
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto theme = AppTheme::of(this);
    // Only the panel's area is filled; the inset padding around it stays clear and shows the
    // barrier.
    const QRectF panel(panel_->geometry());
    p.fillPath(circularRoundedRect(panel, params_.shape.value_or(AppCornerRadii::all(theme->radii.dialog))),
               theme->scheme.surfaceContainerLowest);
}

namespace {

// The sheet's drag handle: a 48-high full-width button around a centred pill;
// a press asks the sheet's route to close. The glass pill is 36 x 5 at 42 %
// of on-surface-variant, the classic one the toolkit's 32 x 4 at 40 %.
class SheetDragHandle : public QPushButton {
public:
    explicit SheetDragHandle(bool glass) : glass_(glass) {
        setObjectName(glass ? QStringLiteral("adaptive-liquid-sheet-drag-handle")
                            : QStringLiteral("app-sheet-drag-handle"));
        setFixedHeight(48);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFlat(true);
        setStyleSheet(QStringLiteral("background: transparent; border: none;"));
        // Dismissing this way does not consult the page's close guard, unlike a press on the
        // barrier.
        connect(this, &QPushButton::clicked, this, [this] { dismissAppDialog(this); });
    }

protected:
    bool event(QEvent* event) override {
        // The label depends on the locale around the handle, which is not settled in the
        // constructor, so it is set again whenever that can change.
        if (event->type() == QEvent::Polish || event->type() == QEvent::ParentChange ||
            event->type() == QEvent::LocaleChange) {
            setAccessibleName(appDismissLabel(this));
        }
        return QPushButton::event(event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QSizeF size = glass_ ? QSizeF(36, 5) : QSizeF(32, 4);
        // Centred on both axes: in a handle 400 wide the glass pill starts at (182, 21.5).
        const QRectF pill(QPointF((width() - size.width()) / 2.0, (height() - size.height()) / 2.0), size);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(AppTheme::of(this)->scheme.onSurfaceVariant, glass_ ? 0.42 : 0.40));
        p.drawRoundedRect(pill, size.height() / 2, size.height() / 2);
    }

private:
    bool glass_;
};

}  // namespace

// Puts the drag handle above the child. Under glass both go into a surface that is rounded at the
// top; the classic sheet holds them directly and paints its own background. The family is read
// from the parent given here, once, at construction.
AppAdaptiveSheetSurface::AppAdaptiveSheetSurface(QWidget* child, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (AppThemeVisuals::of(parent).family == AppThemeFamily::liquidGlass) {
        auto* surface = new AppGlassSurface;
        surface->setBorderRadius(AppCornerRadii::top(30));
        auto* column = new QWidget;
        auto* columnLayout = new QVBoxLayout(column);
        columnLayout->setContentsMargins(0, 0, 0, 0);
        columnLayout->addWidget(new SheetDragHandle(true));
        columnLayout->addWidget(child);
        surface->setChild(column);
        layout->addWidget(surface);
    } else {
        // The classic sheet shows the toolkit's drag handle, which the theme turns on.
        layout->addWidget(new SheetDragHandle(false));
        layout->addWidget(child);
    }
}

void AppAdaptiveSheetSurface::paintEvent(QPaintEvent*) {
    if (AppThemeVisuals::of(this).family == AppThemeFamily::liquidGlass) {
        // The glass surface inside draws the background, so painting here would put an opaque
        // sheet behind it.
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto theme = AppTheme::of(this);
    p.fillPath(circularRoundedRect(rect(), AppCornerRadii::top(theme->radii.sheetTop)),
               theme->scheme.surfaceContainerLowest);
}

}  // namespace verdane
