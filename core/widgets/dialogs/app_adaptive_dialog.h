#pragma once
// Modal dialogs and bottom sheets of both looks. Every dialog of the app opens
// through showAppAnchoredDialog and hands its value back through the task.
#include "core/theme/app_shapes.h"

#include <QCoroTask>
#include <QDateTime>
#include <QDialog>
#include <QMargins>
#include <QPixmap>
#include <QPointer>
#include <QVariant>

#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

class QAbstractButton;
class QVariantAnimation;

namespace verdane {

class AppScaleFadeEffect;
struct AppTheme;

// Records the last pointer press anywhere in the app (process-wide), so a
// glass dialog can grow from the place the user clicked.
class AppDialogInteractionTracker : public QObject {
    Q_OBJECT
public:
    explicit AppDialogInteractionTracker(QObject* parent = nullptr);
    ~AppDialogInteractionTracker() override;

    // The recorded press when it is at most 10 s old; empties the record.
    static std::optional<QPoint> takeRecentOrigin();
    static void record(QPoint globalPosition, QDateTime at);

protected:
    // Records presses of every device and button: mouse presses and
    // double-click presses, touch points going down and tablet presses.
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The localized label of a control that dismisses a modal layer.
QString appDismissLabel(const QWidget* context);

// The global rectangle of a laid-out, visible widget.
std::optional<QRect> appDialogAnchorRect(const QWidget* anchor);

// Scale origin of the glass entrance: the anchor's centre (or the window's)
// as fractions mapped to -1..1 on each axis.
QPointF appDialogScaleOrigin(const std::optional<QRect>& anchor, const QRect& window);

// Keeps the dialog of `page` open while `mayClose` answers false against every
// request from outside the page's own buttons: a press on the barrier, Escape,
// the back step and a window close. The page's Cancel (dismissAppDialog) and
// its value (closeAppDialog) still close it.
class AppDialogCloseGuard : public QObject {
    Q_OBJECT
public:
    AppDialogCloseGuard(QWidget* page, std::function<bool()> mayClose);
    bool mayClose() const { return mayClose_(); }
    // Requests refused so far.
    int refused() const { return refused_; }
    void refuse() { ++refused_; }

private:
    std::function<bool()> mayClose_;
    int refused_ = 0;
};

// The modal layer a dialog or sheet page is shown in.
class AppDialogRoute : public QDialog {
    Q_OBJECT
public:
    // A page covers the whole window, over an opaque backdrop.
    enum class Kind { dialog, sheet, page };
    // Every route covers its window: the page sits on a painted barrier, and a
    // press on the barrier dismisses the route when it is barrier-dismissible.
    AppDialogRoute(QWidget* window, QWidget* page, Kind kind, bool glass, bool barrierDismissible);
    ~AppDialogRoute() override;

    void closeWith(QVariant value);
    // An outside request to close (the barrier, Escape, the back step): refused
    // while the page's close guard says so.
    void reject() override;
    // Closes with nothing whatever the guard says: the page's own Cancel.
    void dismiss();
    bool glass() const { return glass_; }
    bool barrierDismissible() const { return dismissible_; }
    QWidget* page() const { return page_; }
    QPointF scaleOrigin() const { return scaleOrigin_; }
    void setScaleOrigin(QPointF origin) { scaleOrigin_ = origin; }
    // Shown by showAppAnchoredDialog, whose route animates its page itself.
    bool anchored() const { return anchored_; }
    void setAnchored(bool anchored) { anchored_ = anchored; }
    // Lengths of the opening and closing transitions; zero shows or hides at once.
    void setTransition(std::chrono::milliseconds opening, std::chrono::milliseconds closing);
    // 0 (hidden) .. 1 (shown); 1 for a route without a transition.
    double transitionValue() const { return transitionValue_; }
    bool closing() const { return closing_; }
    // Painted under the scrim when translucent windows are not blended (an X11
    // screen without a compositing manager): the window as it looked when the
    // route opened or the window last changed size.
    const QPixmap& backdrop() const { return backdrop_; }

    // The route a widget is shown in, if any.
    static AppDialogRoute* of(const QWidget* widget);

Q_SIGNALS:
    void settled(bool hasValue, QVariant value);
    void transitionChanged(double value);

protected:
    bool event(QEvent* event) override;
    void done(int result) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placePage();
    void takeBackdrop();
    bool onBarrier(QPoint position) const;
    void settle(bool hasValue, QVariant value);
    void runTransition(double to, std::chrono::milliseconds length, std::function<void()> then);
    void paintTransition(double value);

    QPointer<QWidget> window_;
    QWidget* page_ = nullptr;
    bool opaque_;
    QPixmap backdrop_;
    Kind kind_;
    bool glass_;
    bool dismissible_;
    bool settled_ = false;
    QVariant value_;
    bool hasValue_ = false;
    QPointF scaleOrigin_;
    bool anchored_ = false;
    bool closing_ = false;
    std::chrono::milliseconds opening_{0}, closingLength_{0};
    double transitionValue_ = 1.0;
    QVariantAnimation* transition_ = nullptr;
    QPointer<AppScaleFadeEffect> effect_;
};

// Closes the route that shows `inside` with a value.
void closeAppDialog(const QWidget* inside, QVariant value);
// Closes the route that shows `inside` with nothing.
void dismissAppDialog(const QWidget* inside);

using AppDialogBuilder = std::function<QWidget*()>;

struct AppAnchoredDialogOptions {
    QPointer<QWidget> anchor;
    bool barrierDismissible = true;
};

// Shows the page the builder makes over `context`'s window; completes with the
// value it was closed with, or nothing when it was dismissed.
QCoro::Task<std::optional<QVariant>> showAppAnchoredDialog(QWidget* context, AppDialogBuilder builder,
                                                           AppAnchoredDialogOptions options = {});
QCoro::Task<std::optional<QVariant>> showAppAdaptiveModalBottomSheet(QWidget* context, AppDialogBuilder builder);
// Pushes the page the builder makes over the whole window of `context` (above
// the dialogs shown there); completes once it is closed (its app bar's back
// button, Escape, or closeAppDialog with a value).
QCoro::Task<std::optional<QVariant>> pushAppPage(QWidget* context, AppDialogBuilder builder);

// A dialog's title: a view, or a text shown as a label. Either takes the
// dialog's title style.
struct AppDialogTitle {
    AppDialogTitle() = default;
    AppDialogTitle(QWidget* view) : view(view) {}
    AppDialogTitle(QString text) : text(std::move(text)) {}
    bool isEmpty() const { return !view && text.isEmpty(); }

    QWidget* view = nullptr;
    QString text;
};

// Size limits of a classic dialog's panel, in logical pixels.
struct AppBoxConstraints {
    double minWidth = 0, maxWidth = std::numeric_limits<double>::infinity();
    double minHeight = 0, maxHeight = std::numeric_limits<double>::infinity();
};

// The dialog view most dialogs are made of.
struct AppAdaptiveAlertDialogParams {
    QWidget* icon = nullptr;
    AppDialogTitle title;
    QWidget* content = nullptr;
    QList<QAbstractButton*> actions;
    QWidget* errorBanner = nullptr;
    // Classic family only: the panel's corners (the dialog theme's when
    // absent) and size limits (minimum width 280, maximum width maxWidth).
    std::optional<AppCornerRadii> shape;
    std::optional<AppBoxConstraints> constraints;
    std::optional<QMargins> titlePadding, contentPadding, actionsPadding;
    QMargins insetPadding{40, 24, 40, 24};
    double maxWidth = 560;
    bool scrollable = false;
};

class AppAdaptiveAlertDialog : public QWidget {
    Q_OBJECT
public:
    explicit AppAdaptiveAlertDialog(AppAdaptiveAlertDialogParams params, QWidget* parent = nullptr);
    const AppAdaptiveAlertDialogParams& params() const { return params_; }
    // Maximum height of the panel in a window of this height (never negative).
    static int maximumPanelHeight(int windowHeight, const QMargins& inset, int keyboardInset = 0);
    // The constraints of the classic panel: the given ones, or the default.
    AppBoxConstraints classicConstraints() const;
    // The visible panel (inside the inset padding).
    QWidget* panel() const { return panel_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void build();
    // Makes the frame again around the caller's widgets after the theme changed.
    void rebuildForTheme();
    // Whether the frame was built for another theme than the one above it now:
    // another family, or other colours (a dialog built before it was placed in
    // its window took the default theme's).
    bool builtForOtherTheme() const;
    AppAdaptiveAlertDialogParams params_;
    QWidget* panel_ = nullptr;
    bool builtGlass_ = false;
    std::shared_ptr<const AppTheme> builtTheme_;
};

// Sheet content: a glass panel with a drag handle (glass) or the child alone.
class AppAdaptiveSheetSurface : public QWidget {
    Q_OBJECT
public:
    explicit AppAdaptiveSheetSurface(QWidget* child, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Once laid out, scrolls the nearest scroll area around `widget` (a dialog's
// content, a page) so that it shows: a message that appears below the fold.
void appRevealWhenLaidOut(QWidget* widget);

// Lays out end-aligned action buttons 8 apart, wrapping onto lines 4 apart.
QWidget* appDialogActionsRow(const QList<QAbstractButton*>& actions);

}  // namespace verdane
