/*
 * Draws a button that reads its request's text aloud, or stops that reading, through the shared
 * ReadAloudController. The address of owner_ tells this button's readings from those of others.
 * Clicks and automatic readings both end in toggleReading, which also remembers the controller for
 * later stops. Provider changes, show and hide events and changes among the window's children lead
 * to dependenciesChanged, which decides about automatic reading and stopping and then lets sync
 * redraw the button.
 */
#include "features/read_aloud/presentation/widgets/ai_read_aloud_button.h"

#include "core/localization/locale_notifier.h"
#include "core/localization/locale_providers.h"
#include "core/localization/topic_texts.h"
#include "core/theme/app_theme.h"
#include "core/widgets/dialogs/app_page_route.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "features/read_aloud/application/read_aloud_providers.h"

#include <QCoroSignal>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

namespace verdane {
namespace {

constexpr char32_t readIcon = 0xE050;         // volume_up
constexpr char32_t stopReadingIcon = 0xEF71;  // stop_circle

// Returns at once when the voices are not loading. The state is looked at again after each change,
// as a change may leave it loading. The shared pointer keeps the notifier alive meanwhile, and the
// container is not touched after the first wait.
QCoro::Task<> waitForVoices(ProviderContainer* container) {
    const auto voices = container->read(readAloudVoicesProvider);
    while (voices->state().isLoading()) {
        auto changed = qCoro(voices.get(), &StateNotifierBase::stateChanged);
        co_await std::move(changed);
    }
}

}  // namespace

AiReadAloudButton::AiReadAloudButton(ProviderContainer& container, AiReadAloudRequest request, QWidget* parent)
    : QToolButton(parent), container_(container), request_(std::move(request)) {
    setObjectName(QStringLiteral("ai-read-aloud-button"));
    setAutoRaise(true);
    setFixedSize(48, 48);
    setIconSize(QSize(22, 22));
    setCursor(Qt::PointingHandCursor);
    connect(this, &QToolButton::clicked, this, [this] { tasks_.start(toggleReading()); });
    auto changed = [this] { dependenciesChanged(); };
    subscriptions_.push_back(container_.listen(readAloudReadyProvider, changed));
    subscriptions_.push_back(container_.listen(readAloudControllerProvider, changed));
    sync();
}

AiReadAloudButton::~AiReadAloudButton() {
    // Without a remembered controller no reading was attempted, so there is nothing to stop. The
    // captured address is only an identity by the time the task runs: the int behind it is gone
    // and must not be read.
    if (controller_) {
        // Its own reading only, in a task after this one.
        // The button is gone by then: the stop belongs to the controller, which outlives it.
        QTimer::singleShot(0, [controller = controller_, owner = static_cast<ReadAloudOwner>(&owner_)] {
            controller->stop(owner).then([] {});
        });
    }
}

// Without a key the button's own address serves, such as "owner:1f40" for 0x1f40, so a claim then
// counts per button and not per answer.
QString AiReadAloudButton::automaticKey() const {
    return request_.readAloudKey.value_or(QStringLiteral("owner:") +
                                          QString::number(reinterpret_cast<quintptr>(&owner_), 16));
}

bool AiReadAloudButton::blank() const { return request_.text.trimmed().isEmpty(); }

bool AiReadAloudButton::active() const {
    if (!isVisible() || !window()) {
        return false;
    }
    // The topmost pushed page is the current route; a button outside any route
    // counts as current while no page covers the window.
    const AppPageRoute* mine = AppPageRoute::of(this);
    // findChildren follows the child lists, so the last visible route it gives counts as the top
    // one.
    const AppPageRoute* top = nullptr;
    for (AppPageRoute* route : window()->findChildren<AppPageRoute*>()) {
        if (route->isVisible()) {
            top = route;
        }
    }
    return top == mine;
}

void AiReadAloudButton::setRequest(AiReadAloudRequest request) {
    const AiReadAloudRequest before = std::exchange(request_, std::move(request));
    // Text that grows while the request is disabled asks for no stop; changed text of an enabled
    // request does, as the running reading no longer matches it. The stop is queued before the
    // automatic reading below.
    if (before.text != request_.text && !before.disabled) {
        stopOwnReadingLater();
    }
    // Going from a disabled "Hel" to an enabled "Hello" counts as finished. An enabled request
    // whose key goes from k1 to k2 counts by its new key. Both together still schedule one
    // reading.
    const bool finished = before.disabled && !request_.disabled && !blank();
    const bool newKey = request_.readAloudKey && request_.readAloudKey != before.readAloudKey && !request_.disabled;
    if (finished || newKey) {
        scheduleAutomatic();
    }
    sync();
}

bool AiReadAloudButton::event(QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide ||
        event->type() == QEvent::ParentChange) {
        if (event->type() == QEvent::Show && window()) {
            // Qt moves a filter that is already installed instead of adding it twice, so repeated
            // shows still deliver each event once.
            window()->installEventFilter(this);
        }
        // Deferred so that active() sees the widget tree after the event has been handled.
        QTimer::singleShot(0, this, [this] { dependenciesChanged(); });
    }
    return QToolButton::event(event);
}

bool AiReadAloudButton::eventFilter(QObject* watched, QEvent* event) {
    // A window left behind by reparenting still has the filter, and the comparison drops its
    // events. The work is deferred because ChildAdded can arrive while a new page is still being
    // constructed and is not yet found as an AppPageRoute.
    if (watched == window() && (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved)) {
        QTimer::singleShot(0, this, [this] { dependenciesChanged(); });
    }
    return QToolButton::eventFilter(watched, event);
}

void AiReadAloudButton::dependenciesChanged() {
    const bool isActive = active();
    // The pending mark starts true and is never set again, so only the first pass can use it. If
    // that pass finds the request disabled, the mark is dropped and setRequest schedules the
    // reading once the answer is finished.
    if (!isActive || !request_.readAloudKey || request_.disabled) {
        automaticPending_ = false;
    }
    if (automaticPending_ && isActive) {
        automaticPending_ = false;
        scheduleAutomatic();
    }
    // Only the step from active to inactive stops the reading; later passes while inactive ask for
    // nothing.
    if (!isActive && wasActive_) {
        stopOwnReadingLater();
    }
    wasActive_ = isActive;
    sync();
}

void AiReadAloudButton::sync() {
    const bool ready = *container_.read(readAloudReadyProvider);
    const auto controller = container_.read(readAloudControllerProvider);
    // controller_ is set by the reading methods, not here. Until then each sync renews the
    // connection, and disconnecting first keeps it to a single one.
    if (controller != controller_ || !ownerChanged_) {
        disconnect(ownerChanged_);
        ownerChanged_ = connect(controller.get(), &ReadAloudController::activeOwnerChanged, this, [this] { sync(); });
    }
    const bool reading = controller->activeOwner() == static_cast<ReadAloudOwner>(&owner_);
    const QColor color = request_.color.value_or(AppTheme::of(this)->scheme.onSurfaceVariant);
    setIcon(verdaneGlyphIcon(reading ? stopReadingIcon : readIcon, color, 22));
    setToolTip(readAloudText(AppLocalizations::of(this), reading ? QStringLiteral("stop") : QStringLiteral("read")));
    setEnabled(!request_.disabled && !blank());
    // Hidden by the ready state only: the notice's row keeps its place otherwise.
    setVisible(ready);
}

QCoro::Task<> AiReadAloudButton::toggleReading() {
    const auto self = guardOf(this);
    ProviderContainer* container = &container_;
    if (!*container->read(readAloudReadyProvider)) {
        co_return;
    }
    // Remembered before the reading starts, so that leaving the page or destroying the button can
    // stop it.
    controller_ = container->read(readAloudControllerProvider);
    const auto controller = controller_;
    auto toggling = controller->toggle(container->read(localeProvider)->state(), &owner_,
                                       container->read(readAloudPreferencesProvider)->state(), request_.text);
    const std::optional<ReadAloudFailure> failure = co_await std::move(toggling);
    // The button may be gone or covered by another page after the wait; the failure is then
    // dropped. self has to be tested before anything else.
    if (self && failure && self->isVisible() && self->active()) {
        RefreshSnackBar::show(self.get(),
                              readAloudText(AppLocalizations::of(self.get()),
                                            *failure == ReadAloudFailure::voiceUnavailable ? QStringLiteral("unavailable")
                                                                                           : QStringLiteral("failed")),
                              std::chrono::milliseconds(4000));
    }
}

void AiReadAloudButton::scheduleAutomatic() {
    QTimer::singleShot(0, this, [this] { tasks_.start(runAutomatic()); });
}

QCoro::Task<> AiReadAloudButton::runAutomatic() {
    const auto self = guardOf(this);
    ProviderContainer* container = &container_;
    if (!isVisible() || request_.disabled || blank()) {
        co_return;
    }
    // The key and text are copied to notice, after the wait, that the request has become another
    // one.
    const QString key = automaticKey();
    const QString content = request_.text;
    // Tested before the claim, so a key is not used up while automatic reading is off.
    if (!container->read(readAloudPreferencesProvider)->state().automatic ||
        !container->read(readAloudEnabledProvider)->state()) {
        co_return;
    }
    controller_ = container->read(readAloudControllerProvider);
    if (!controller_->claimAutomatic(key)) {
        co_return;
    }
    try {
        auto waiting = waitForVoices(container);
        co_await std::move(waiting);
    } catch (...) {
        co_return;
    }
    if (!self || !self->isVisible()) {
        co_return;
    }
    // Everything that could change during the wait is tested again before the reading starts.
    const bool foreground = container->read(readAloudControllerProvider)->inForeground();
    if (!self->request_.disabled && self->request_.text == content && self->automaticKey() == key && self->active() &&
        *container->read(readAloudReadyProvider) && container->read(readAloudPreferencesProvider)->state().automatic &&
        foreground) {
        auto reading = self->toggleReading();
        co_await std::move(reading);
    }
}

void AiReadAloudButton::stopOwnReadingLater() {
    if (!controller_) {
        return;
    }
    // With the button as context the timer is dropped if the button dies first; the destructor
    // then queues its own stop.
    QTimer::singleShot(0, this, [this, controller = controller_, owner = static_cast<ReadAloudOwner>(&owner_)] {
        tasks_.start(controller->stop(owner));
    });
}

}  // namespace verdane
