/*
 * Provides a floating button whose tap runs the primary action and whose long press or context
 * menu opens an overlay with two options. A transparent area above the button receives the mouse,
 * and its event filter sorts presses into taps, long presses and drags towards an option. The
 * overlay is a child of the window, while the button owns the state: the raw animation value, the
 * highlighted option and the button's rectangle, which it pushes into the menu. Closing is a
 * coroutine that animates back, removes the menu and restores the button. A chosen action runs
 * only after that has finished.
 */
#include "features/verdane/presentation/widgets/record_creation_button.h"

#include "core/di/guard.h"
#include "core/localization/app_inline_text.h"
#include "core/theme/app_motion.h"
#include "core/theme/app_theme.h"
#include "core/widgets/controls/app_adaptive_controls.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "features/verdane/presentation/widgets/action_view_icons.h"

#include <QContextMenuEvent>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <qcorosignal.h>

#include <cmath>

namespace verdane {
namespace {

// Options are numbered the same way throughout: 0 goes with primaryAction_ and sits left of the
// button, 1 goes with commitmentAction_ and sits above it.
QString recordOptionLabel(const QWidget* context, int option) {
    return appFeatureText(context, option == 0 ? QStringLiteral("记录行为") : QStringLiteral("记录承诺"));
}

// The text chip beside an option; a tap on it chooses the option.
class RecordOptionLabel : public QLabel {
public:
    RecordOptionLabel(QString text, std::function<void()> onTap, QWidget* parent)
        : QLabel(std::move(text), parent), onTap_(std::move(onTap)) {
        setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setContentsMargins(12, 6, 12, 6);
        setAccessibleName(QString());
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
    }
    // Bold text is wider, so the label is resized here, and the menu then places it again from its
    // new width.
    void setHighlighted(bool highlighted) {
        highlighted_ = highlighted;
        QFont f = font();
        f.setBold(highlighted);
        setFont(f);
        const QColor color =
            highlighted ? AppTheme::of(this)->scheme.primary : appThemePrimaryTextColor(this, QColor(0x21, 0x21, 0x21));
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, color);
        setPalette(palette);
        adjustSize();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppTheme::of(this)->scheme.surface);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        // The chip's painter must end before the base class opens its own on the same widget to
        // draw the text over the background.
        painter.end();
        QLabel::paintEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) {
            onTap_();
        }
    }

private:
    std::function<void()> onTap_;
    bool highlighted_ = false;
};

// Leaves a gap of 24 between button and option. For a 56 by 56 button at (300, 500), option 0
// lands at (220, 500) and option 1 at (300, 420).
QRect recordOptionRect(const QRect& button, int option) {
    return option == 0 ? button.translated(-(button.width() + 24), 0) : button.translated(0, -(button.height() + 24));
}

}  // namespace

RecordCreationButton::RecordCreationButton(std::function<void()> primaryAction, std::function<void()> commitmentAction,
                                           QWidget* parent)
    : QWidget(parent), primaryAction_(std::move(primaryAction)), commitmentAction_(std::move(commitmentAction)) {
    setObjectName(QStringLiteral("record-creation-button"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    button_ = new AppAdaptiveFloatingActionButton(
        actionIcons::add,
        [this] {
            if (primaryAction_) {
                primaryAction_();
            }
        },
        {}, QStringLiteral("record-creation-fab"));
    layout->addWidget(button_);
    // The button is made invisible through opacity instead of being hidden, so it keeps its place
    // in the layout while the menu is open.
    buttonOpacity_ = new QGraphicsOpacityEffect(button_);
    buttonOpacity_->setOpacity(1.0);
    button_->setGraphicsEffect(buttonOpacity_);

    // Presses land here, above the button, so a long press never ends as a tap.
    gestureArea_ = new QWidget(this);
    gestureArea_->setObjectName(QStringLiteral("record-creation-gesture-area"));
    gestureArea_->setAttribute(Qt::WA_NoSystemBackground);
    gestureArea_->setCursor(Qt::PointingHandCursor);
    gestureArea_->installEventFilter(this);

    longPressTimer_ = new QTimer(this);
    longPressTimer_->setSingleShot(true);
    // Starts from the platform's press-and-hold time; setLongPressInterval() can replace it.
    longPressTimer_->setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    connect(longPressTimer_, &QTimer::timeout, this, &RecordCreationButton::startLongPress);

    animation_ = new QVariantAnimation(this);
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setAnimationValue(value.toDouble()); });
    // Fires when a run reaches its end and also when stop() cuts it short, so a coroutine waiting
    // in animateTo() resumes in both cases.
    connect(animation_, &QAbstractAnimation::stateChanged, this, [this](QAbstractAnimation::State state) {
        if (state == QAbstractAnimation::Stopped) {
            Q_EMIT animationStopped();
        }
    });
}

// The menu is parented to the window and would outlive this button, while its callbacks hold a
// plain pointer to it, so it has to be deleted here.
RecordCreationButton::~RecordCreationButton() { delete menu_.data(); }

void RecordCreationButton::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeGestureArea();
}

void RecordCreationButton::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The button builds its look when shown; place the press area over it afterwards.
    QTimer::singleShot(0, this, &RecordCreationButton::placeGestureArea);
}

// Covers just the visible inner button, or the whole widget while there is none. It is raised each
// time so that it stays on top and gets the presses.
void RecordCreationButton::placeGestureArea() {
    QWidget* visible = button_->button();
    gestureArea_->setGeometry(visible ? QRect(visible->mapTo(this, QPoint(0, 0)), visible->size()) : rect());
    gestureArea_->raise();
}

// Opens the same menu without a long press, by right click or from the keyboard.
void RecordCreationButton::contextMenuEvent(QContextMenuEvent* event) {
    open(event->reason() != QContextMenuEvent::Mouse);
    event->accept();
}

bool RecordCreationButton::eventFilter(QObject* watched, QEvent* event) {
    // The menu's size and buttonRect_ are fixed when it opens and no longer fit after a resize, so
    // it closes without animation. Returning false lets the window handle its own resize as usual.
    if (watched == watchedWindow_ && event->type() == QEvent::Resize && menu_) {
        close(false);
        return false;
    }
    if (watched != gestureArea_) {
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                // pressActive_ lasts from press to release; longPressed_ turns true only once the
                // timer fires. Together they tell the release whether it ends a tap or a long
                // press.
                pressActive_ = true;
                longPressed_ = false;
                longPressTimer_->start();
            }
            return true;
        }
        case QEvent::MouseMove:
            if (longPressed_) {
                pointerMoved(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            }
            return true;
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton || !pressActive_) {
                return true;
            }
            pressActive_ = false;
            longPressTimer_->stop();
            // The flag is cleared before the release is handled, so an UngrabMouse event arriving
            // afterwards finds nothing to cancel.
            if (longPressed_) {
                longPressed_ = false;
                pointerReleased(mouse->globalPosition().toPoint());
            } else if (gestureArea_->rect().contains(mouse->position().toPoint()) && primaryAction_) {
                primaryAction_();
            }
            return true;
        }
        case QEvent::UngrabMouse:
            // The long press was taken away from the button: it is cancelled.
            if (longPressed_) {
                longPressed_ = false;
                pressActive_ = false;
                close();
            }
            return false;
        default:
            return false;
    }
}

void RecordCreationButton::setLongPressInterval(int milliseconds) { longPressTimer_->setInterval(milliseconds); }

void RecordCreationButton::startLongPress() {
    if (!pressActive_) {
        return;
    }
    // From here on, moves are read as choosing an option. Qt keeps sending them to the widget that
    // was pressed, so gestureArea_ still receives the moves and the release although the menu now
    // covers it.
    longPressed_ = true;
    open(true);
}

// Splits the window along a diagonal through the button's centre, so the pointer need not be over
// an option. With the centre at (328, 528), a pointer at (248, 528) gives d = (-80, 0) and option
// 0; one at (328, 448) gives (0, -80) and option 1. Points on the diagonal go to option 0. Without
// a menu, or over the button itself, there is no hit.
std::optional<int> RecordCreationButton::hit(QPoint globalPosition) const {
    if (!menu_ || !menu_->parentWidget()) {
        return std::nullopt;
    }
    const QPoint position = menu_->parentWidget()->mapFromGlobal(globalPosition);
    if (buttonRect_.contains(position)) {
        return std::nullopt;
    }
    const QPointF d = QPointF(position) - QRectF(buttonRect_).center();
    if (std::isnan(d.x()) || std::isnan(d.y())) {
        return 1;
    }
    return d.y() >= d.x() ? 0 : 1;
}

void RecordCreationButton::pointerMoved(QPoint globalPosition) {
    const std::optional<int> option = hit(globalPosition);
    if (option) {
        // Stays set even if the pointer returns to the button, which is how the release tells a
        // drag that was taken back from a press that never moved away.
        moved_ = true;
    }
    if (option != highlighted_) {
        highlighted_ = option;
        // Passes the unchanged progress again merely to hand the new highlight to the menu.
        setAnimationValue(value_);
    }
}

// Letting go towards an option chooses it, and letting go back on the button after leaving it
// closes the menu. If the pointer never left the button, the menu stays open for a separate tap.
void RecordCreationButton::pointerReleased(QPoint globalPosition) {
    if (const std::optional<int> option = hit(globalPosition)) {
        choose(*option);
    } else if (moved_) {
        close();
    }
}

void RecordCreationButton::open(bool haptic) {
    Q_UNUSED(haptic);  // the desktop has no haptic tap
    // The menu exists until its closing animation ends, so a request to open during that time is
    // ignored too.
    if (menu_) {
        return;
    }
    QWidget* overlay = window();
    QWidget* visible = button_->button() ? button_->button() : static_cast<QWidget*>(button_);
    // Kept in window coordinates because the menu fills the window and places everything relative
    // to this rectangle.
    buttonRect_ = QRect(visible->mapTo(overlay, QPoint(0, 0)), visible->size());
    moved_ = false;
    highlighted_.reset();
    menu_ = new RecordCreationMenu(this, overlay, buttonRect_);
    // Remembered so that removeMenu() takes the filter off the same window it was installed on.
    watchedWindow_ = overlay;
    overlay->installEventFilter(this);
    // The menu puts its close button at this very spot, so the original must not show through.
    buttonOpacity_->setOpacity(0.0);
    // Resets value_ before the menu is shown: the first frame is then the collapsed one, and
    // animateTo() starts from 0.
    setAnimationValue(0.0);
    menu_->show();
    menu_->raise();
    menu_->setFocus();
    animateTo(1.0);
}

// closing_ makes a second call return at once while the first is still animating. Without
// animation nothing is awaited, so the menu has been removed by the time the call returns. After
// the animated wait the button may be gone, which the guard detects.
QCoro::Task<> RecordCreationButton::close(bool animated) {
    if (!menu_ || closing_) {
        co_return;
    }
    closing_ = true;
    const auto self = guardOf(this);
    if (animated) {
        auto animating = animateTo(0.0);
        co_await std::move(animating);
        if (!self) {
            co_return;
        }
    } else {
        animation_->stop();
        setAnimationValue(0.0);
    }
    removeMenu();
    closing_ = false;
}

// Waits for the menu to close before running the action, so whatever the action opens does not
// appear under it. Once closing has begun, further choices are dropped and an action cannot run
// twice.
QCoro::Task<> RecordCreationButton::choose(int option) {
    if (closing_) {
        co_return;
    }
    const auto self = guardOf(this);
    auto closing = close();
    co_await std::move(closing);
    if (!self) {
        co_return;
    }
    const auto& action = option == 0 ? primaryAction_ : commitmentAction_;
    if (action) {
        action();
    }
}

// May be reached from a handler of the menu or its buttons, hence deleteLater(). The remaining
// steps also work when the menu has already gone, so the filter and the button's opacity are
// restored regardless.
void RecordCreationButton::removeMenu() {
    if (menu_) {
        menu_->hide();
        menu_->deleteLater();
        menu_ = nullptr;
    }
    if (watchedWindow_) {
        watchedWindow_->removeEventFilter(this);
        watchedWindow_ = nullptr;
    }
    buttonRect_ = {};
    highlighted_.reset();
    buttonOpacity_->setOpacity(1.0);
}

// Starts from the current value, so closing a menu that is 0.4 open runs from 0.4 to 0 without a
// jump. When the theme's motion gives no duration, the target is set directly and nothing is
// awaited.
QCoro::Task<> RecordCreationButton::animateTo(double target) {
    const auto self = guardOf(this);
    const auto duration = AppMotion::duration(this);
    // A run still going counts as finished for whoever waits on it.
    animation_->stop();
    if (duration.count() <= 0) {
        setAnimationValue(target);
        co_return;
    }
    animation_->setStartValue(value_);
    animation_->setEndValue(target);
    animation_->setDuration(int(duration.count()));
    // Set up after the stop() above, so the end of the previous run is not mistaken for the end of
    // this one.
    auto stopped = qCoro(this, &RecordCreationButton::animationStopped);
    animation_->start();
    co_await std::move(stopped);
    if (!self) {
        co_return;
    }
}

// value_ stays linear and only the menu sees the eased figure: 0.5 becomes 1 - 0.5³ = 0.875. An
// interrupted run can therefore continue from the raw value without easing it twice.
void RecordCreationButton::setAnimationValue(double value) {
    value_ = value;
    if (menu_) {
        menu_->setProgress(QEasingCurve(QEasingCurve::OutCubic).valueForProgress(std::clamp(value, 0.0, 1.0)),
                           highlighted_);
    }
}

RecordCreationMenu::RecordCreationMenu(RecordCreationButton* owner, QWidget* overlay, QRect buttonRect)
    : QWidget(overlay), owner_(owner), buttonRect_(buttonRect) {
    setObjectName(QStringLiteral("record-creation-menu"));
    setGeometry(overlay->rect());
    setFocusPolicy(Qt::StrongFocus);
    const VerdaneIcon icons[2] = {actionIcons::editNote, actionIcons::handshake};
    for (int option = 0; option < 2; ++option) {
        const QString label = recordOptionLabel(owner, option);
        auto* button = new AppAdaptiveFloatingActionButton(
            icons[option], [owner, option] { owner->choose(option); }, label,
            QStringLiteral("record-option-") + QString::number(option), this);
        options_[option] = button;
        labels_[option] = new RecordOptionLabel(
            label, [owner, option] { owner->choose(option); }, this);
        // Sets the plain style explicitly, because setProgress() restyles labels only when the
        // highlight changes and the first call below changes nothing.
        static_cast<RecordOptionLabel*>(labels_[option])->setHighlighted(false);
    }
    closeButton_ = new AppAdaptiveFloatingActionButton(
        actionIcons::close, [owner] { owner->close(); }, appDismissLabel(owner), QStringLiteral("record-menu-close"),
        this);
    // The order matters: setProgress() finds an option's effect at its own index and its label's
    // effect two places later.
    QWidget* faded[4] = {options_[0], options_[1], labels_[0], labels_[1]};
    for (int i = 0; i < 4; ++i) {
        fades_[i] = new QGraphicsOpacityEffect(faded[i]);
        faded[i]->setGraphicsEffect(fades_[i]);
    }
    setProgress(0, std::nullopt);
}

QRect RecordCreationMenu::optionRect(int option) const { return recordOptionRect(buttonRect_, option); }

// Slides each option out from the button as t goes from 0 to 1. With the button at x = 300 and
// option 0 due at 220, it stands at 300 for t = 0, 260 for t = 0.5 and 220 for t = 1. Labels stay
// at their final place and only fade in.
void RecordCreationMenu::setProgress(double t, std::optional<int> highlighted) {
    progress_ = t;
    const bool highlightChanged = highlighted != highlighted_;
    highlighted_ = highlighted;
    const QPointF centre = QRectF(buttonRect_).center();
    for (int option = 0; option < 2; ++option) {
        const QRect target = optionRect(option);
        const QPointF offset = (centre - QRectF(target).center()) * (1 - t);
        options_[option]->move(target.topLeft() + offset.toPoint());
        options_[option]->resize(options_[option]->sizeHint());
        auto* label = static_cast<RecordOptionLabel*>(labels_[option]);
        // Runs only on a change, so fonts and palettes are not set again on every frame. An empty
        // highlight equals neither index, which returns both labels to plain.
        if (highlightChanged) {
            label->setHighlighted(highlighted == option);
        }
        label->adjustSize();
        // Measured after adjustSize(), so the label's right edge stays 12 pixels from the option
        // however wide the text is.
        label->move(target.left() - 12 - label->width(), target.center().y() - label->height() / 2);
        fades_[option]->setOpacity(t);
        fades_[option + 2]->setOpacity(t);
    }
    closeButton_->move(buttonRect_.topLeft());
    closeButton_->resize(closeButton_->sizeHint());
    update();
}

void RecordCreationMenu::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor scrim = AppTheme::of(this)->dialogBarrierColor;
    // The backdrop darkens in step with the progress, starting fully transparent.
    scrim.setAlphaF(float(scrim.alphaF() * progress_));
    painter.fillRect(rect(), scrim);
    if (highlighted_) {
        // The ring is drawn around the option's final place, 3 pixels outside it, even while the
        // option is still moving there.
        const QRectF ring = QRectF(optionRect(*highlighted_)).adjusted(-3, -3, 3, 3);
        painter.setPen(QPen(AppTheme::of(this)->scheme.primary, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(ring, 22, 22);
    }
}

void RecordCreationMenu::mousePressEvent(QMouseEvent*) { owner_->close(); }

// Works because open() gives the menu the focus. Other keys go to the base class so that they can
// travel on to the parent.
void RecordCreationMenu::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        owner_->close();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace verdane
