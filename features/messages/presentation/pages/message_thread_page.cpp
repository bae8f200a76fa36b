/*
 * Shows one conversation as a list of bubbles with a header for older messages and a footer for
 * replying. The controller holds the state, and each change it reports runs render(), which
 * updates title, header, rows and footer. Loads start once after construction, on a repeating
 * timer, from the retry button and after an inline send; their scroll position is decided before
 * the request and applied one event loop turn after it. Scrolling, layout changes and showing the
 * page schedule a delayed read check, which uses the bubbles recorded by messageRow() to tell the
 * controller how far the user has read.
 */
#include "features/messages/presentation/pages/message_thread_page.h"

#include "core/di/guard.h"
#include "core/di/provider.h"
#include "core/localization/app_inline_text.h"
#include "core/theme/app_theme.h"
#include "core/utils/one_shot_timers.h"
#include "core/widgets/controls/conversation_layout.h"
#include "core/widgets/paged_list/paged_list_assembly.h"
#include "core/widgets/paged_list/paged_list_row.h"
#include "core/widgets/paged_list/paged_list_view.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/diagnostics/diagnostic_icons.h"
#include "features/messages/application/communication_providers.h"
#include "features/messages/presentation/pages/message_compose_page.h"
#include "features/messages/presentation/widgets/message_avatar_hook.h"
#include "features/messages/presentation/widgets/private_message_content.h"
#include "features/personal/domain/personal_texts.h"
#include "features/personal/presentation/pages/personal_page_openers.h"
#include "features/personal/presentation/widgets/partner_thread_action.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace verdane {
namespace {

constexpr std::chrono::seconds kThreadRefresh{12};
constexpr std::chrono::milliseconds kReadCheckDelay{350};
// Five minutes; a gap of exactly this length still gets no divider.
constexpr qint64 kDividerGapMs = 300000;
// In scroll bar units: a list closer to its end than this follows new messages.
constexpr int kStickDistance = 120;

// The partner texts read the service's record of the thread.
const Json* threadRecord(const std::optional<MessageThread>& thread) { return thread ? &thread->toJson() : nullptr; }

bool threadResumed() { return QGuiApplication::applicationState() == Qt::ApplicationActive; }

}  // namespace

// The map runs in ascending sequence, so each message is compared with the one just before it, not
// with the last divider. Messages at 0, 300000 and 600001 ms get a divider on the first, none on
// the second (gap 300000) and one on the third (gap 300001). A steady chat with shorter gaps
// therefore shows only the first divider.
std::vector<PagedListEntry> threadListEntries(const std::map<qint64, ThreadMessage>& messages) {
    std::vector<PagedListEntry> entries;
    entries.reserve(messages.size());
    std::optional<qint64> previous;
    for (const auto& [sequence, message] : messages) {
        const qint64 at = message.createdAt();
        entries.push_back({QStringLiteral("message:") + QString::number(sequence),
                           ThreadListRow{.message = message, .divider = !previous || at - *previous > kDividerGapMs}});
        previous = at;
    }
    return entries;
}

// After an inline send: the thread again, then down to the new message.
QCoro::Task<> MessageThreadPage::followAfterSend(Guard<MessageThreadPage> page) {
    // The guard is a by-value parameter, so it lives in the coroutine frame across the await and
    // can be tested again afterwards, when the page may be gone.
    if (!page) {
        co_return;
    }
    auto reloading = page->load();
    co_await std::move(reloading);
    if (page) {
        // load() follows the end only if the list was already near it; after the user's own send
        // the list goes there regardless.
        page->scrollToEnd();
    }
}

MessageThreadPage::MessageThreadPage(ProviderContainer& container, QString threadId, QWidget* parent)
    : QWidget(parent), container_(container), threadId_(std::move(threadId)) {
    setObjectName(QStringLiteral("message-thread-page"));
    // The callback is empty because redraws come from controller_->listen() further down; the page
    // only holds the subscription.
    subscription_ = container_.listen(messageThreadControllerProvider(threadId_), [] {});
    controller_ = container_.read(messageThreadControllerProvider(threadId_));
    timers_ = container_.read(messagesTimersProvider);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    auto* bar = new AppRefreshAppBar({.title = appFeatureText(this, QStringLiteral("消息"))});
    // Found by object name, so this string must match the name the app bar gives its label;
    // render() uses title_ without a null check.
    title_ = bar->findChild<QLabel*>(QStringLiteral("app-refresh-app-bar-title"));
    page->addWidget(bar);

    retry_ = new QPushButton(appFeatureText(this, QStringLiteral("消息暂时无法读取，点击重试")));
    retry_->setObjectName(QStringLiteral("message-thread-retry"));
    retry_->setFlat(true);
    connect(retry_, &QPushButton::clicked, this, [this] { tasks_.start(load()); });
    const PagedListParts parts = assemblePagedList<ThreadListRow>(
        {.objectName = QStringLiteral("message-thread-list"),
         .padding = QMargins(4, 0, 12, 8),
         .headerCount = 1,
         .build =
             [this](const ThreadListRow& row, QWidget*) {
                 // The divider sits in the same row widget as its message, so the two scroll and
                 // are rebuilt together.
                 auto* holder = new QWidget;
                 auto* column = new QVBoxLayout(holder);
                 column->setContentsMargins(0, 0, 0, 0);
                 if (row.divider) {
                     const qint64 at = row.message.createdAt();
                     auto* divider = new QLabel(
                         QDateTime::fromMSecsSinceEpoch(at).toLocalTime().toString(QStringLiteral("MM-dd HH:mm")));
                     divider->setObjectName(QStringLiteral("message-time-divider"));
                     divider->setAlignment(Qt::AlignCenter);
                     column->addWidget(divider);
                 }
                 column->addWidget(messageRow(row.message));
                 return holder;
             }},
        this);
    list_ = parts.view;
    model_ = parts.model;
    items_ = parts.items;
    header_ = parts.headers[0];
    list_->setSpacing(4);
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { scheduleRead(); });
    footer_ = new QWidget;
    footer_->setObjectName(QStringLiteral("message-thread-footer"));
    footerLayout_ = new QVBoxLayout(footer_);
    footerLayout_->setContentsMargins(0, 0, 0, 0);
    auto* holder = new QWidget;
    auto* centre = new QHBoxLayout(holder);
    centre->setContentsMargins(0, 0, 0, 0);
    auto* conversation = new ConversationLayout({retry_}, list_, footer_);
    conversation->setMaximumWidth(900);
    centre->addWidget(conversation);
    page->addWidget(holder, 1);
    // Draws the state the controller already has. It must come after the title, retry button, list
    // parts, header and footer layout are set, since render() touches them all; later changes come
    // through the listener.
    render();
    controller_->listen(this, [this](const MessageThreadState&) { render(); });

    const auto self = guardOf(this);
    // Queued so that the first load starts from the event loop, after the constructor has
    // returned; the guard covers a page destroyed before then.
    QMetaObject::invokeMethod(this, [self] {
        if (self) {
            self->tasks_.start(self->load());
        }
    }, Qt::QueuedConnection);
    refreshTimer_ = std::make_unique<RepeatingTimer>(timers_, kThreadRefresh, [self] {
        // A page that is hidden or covered, or an application that is not active, skips this tick
        // and waits for the next one.
        if (self && self->inFront() && threadResumed()) {
            self->tasks_.start(self->load(true));
        }
    });
    refreshTimer_->start();
}

MessageThreadPage::~MessageThreadPage() = default;

bool MessageThreadPage::event(QEvent* event) {
    // New rows or changed heights can bring a message into view without any scrolling, so layout
    // requests count as a reason to check, as does the page being shown.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show) {
        scheduleRead();
    }
    return QWidget::event(event);
}

// isVisible() stays true for a widget that is merely covered by another, so the visible region is
// tested as well.
bool MessageThreadPage::inFront() const { return isVisible() && !visibleRegion().isEmpty(); }

QCoro::Task<> MessageThreadPage::load(bool quiet) {
    const MessageThreadState& state = controller_->state();
    // A refresh and a read of older messages never overlap when started here: whichever comes
    // second returns at once. A caller awaiting it then continues without a new load.
    if (state.loading || state.loadingOlder) {
        co_return;
    }
    const auto self = guardOf(this);
    // A shared copy keeps the controller alive until the await ends, even if the page is destroyed
    // meanwhile.
    const std::shared_ptr<MessageThreadController> controller = controller_;
    QScrollBar* bar = list_->verticalScrollBar();
    // Measured before the request, because new rows move the maximum. With a maximum of 1000, a
    // value of 900 is 100 from the end and sticks, while 850 is 150 away and stays put. A list
    // with nothing to scroll, such as an empty one before the first load, always sticks.
    const bool stick = bar->maximum() <= 0 || std::max(bar->maximum() - bar->value(), 0) < kStickDistance;
    auto loading = controller->load(quiet);
    const bool fresh = co_await std::move(loading);
    if (self && fresh) {
        self->afterFrame(stick);
    }
}

QCoro::Task<> MessageThreadPage::loadOlder() {
    const MessageThreadState& state = controller_->state();
    if (state.loading || state.loadingOlder) {
        co_return;
    }
    // Nothing lies before page 1, so the request becomes an ordinary reload.
    if (state.oldestPage <= 1) {
        auto reloading = load();
        co_await std::move(reloading);
        co_return;
    }
    const auto self = guardOf(this);
    const std::shared_ptr<MessageThreadController> controller = controller_;
    QScrollBar* bar = list_->verticalScrollBar();
    // Both values are taken before the request, since a state change can insert the older rows
    // before the await returns.
    const int oldMaximum = bar->maximum();
    const int oldValue = bar->value();
    auto reading = controller->loadOlder();
    const bool older = co_await std::move(reading);
    if (!self || !older) {
        co_return;
    }
    // The rows above grew the list: the same messages stay in view.
    QTimer::singleShot(0, this, [this, oldMaximum, oldValue] {
        // Forces the layout now, so that the maximum read next includes the inserted rows.
        list_->doItemsLayout();
        QScrollBar* shown = list_->verticalScrollBar();
        // Shifts by the growth of the list: a value of 40 with the maximum going from 1000 to 1600
        // becomes 640.
        shown->setValue(oldValue + (shown->maximum() - oldMaximum));
    });
}

void MessageThreadPage::afterFrame(bool stick) {
    const auto self = guardOf(this);
    // Waits one event loop turn so the rows just rendered can be laid out before the end is
    // measured. The read check is scheduled even without scrolling, since the new rows may already
    // be in view.
    QTimer::singleShot(0, this, [self, stick] {
        if (!self) {
            return;
        }
        if (stick) {
            self->scrollToEnd();
        }
        self->scheduleRead();
    });
}

// Rows get their real heights once built near the viewport, which moves the
// end: a few passes until it stays.
void MessageThreadPage::scrollToEnd() {
    QScrollBar* bar = list_->verticalScrollBar();
    // For example, the first pass goes to 1000, building the rows there raises the maximum to
    // 1240, the second pass goes to 1240, finds it unchanged and returns. The limit of four ends
    // the loop even if heights keep changing.
    for (int pass = 0; pass < 4; ++pass) {
        list_->doItemsLayout();
        const int end = bar->maximum();
        bar->setValue(end);
        items_->sync();
        list_->doItemsLayout();
        if (bar->maximum() == end && bar->value() == end) {
            return;
        }
    }
}

void MessageThreadPage::scheduleRead() {
    if (!timers_) {
        return;
    }
    const auto self = guardOf(this);
    // Each call stores a new timer in readTimer_, so the check looks at the bubbles after the
    // delay, not at the moment of the scroll.
    readTimer_ = timers_->start(kReadCheckDelay, [self] {
        if (self) {
            self->tasks_.start(self->checkRead());
        }
    });
}

QCoro::Task<> MessageThreadPage::checkRead() {
    const auto state = QGuiApplication::applicationState();
    // Unlike the periodic refresh, this accepts an inactive application too: a window without
    // focus can still be in plain view.
    if (controller_->state().loading || !inFront() ||
        !(state == Qt::ApplicationActive || state == Qt::ApplicationInactive)) {
        co_return;
    }
    const QWidget* viewport = list_->viewport();
    // Viewport and bubbles are compared in global coordinates because the bubbles are nested
    // inside row widgets.
    const QRect box(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
    qint64 seen = 0;
    for (const auto& [sequence, bubble] : bubbles_) {
        if (!bubble || !bubble->isVisible()) {
            continue;
        }
        const int bottom = bubble->mapToGlobal(QPoint(0, bubble->height())).y();
        // A message counts as seen when its lower edge is in view, so a long one must be scrolled
        // to its end. QRect::bottom() is one less than top plus height: a viewport at 100 with
        // height 500 gives 599, so the first 1 reaches the true edge at 600 and the second allows
        // one more pixel.
        if (bottom > box.top() && bottom <= box.bottom() + 1 + 1) {
            seen = std::max(seen, sequence);
        }
    }
    const std::shared_ptr<MessageThreadController> controller = controller_;
    // The highest sequence found is reported; it is 0 when no bubble ends inside the viewport.
    auto marking = controller->markRead(seen);
    co_await std::move(marking);
}

QWidget* MessageThreadPage::messageRow(const ThreadMessage& message) {
    const auto theme = AppTheme::of(this);
    const bool own = message.fromUser();
    auto* row = new QWidget;
    row->setObjectName(own ? QStringLiteral("message-row-own") : QStringLiteral("message-row-other"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* bubble = new QWidget;
    bubble->setObjectName(QStringLiteral("message-bubble"));
    auto* inside = new QVBoxLayout(bubble);
    inside->setContentsMargins(12, 8, 12, 8);
    QString text = message.bodyMarkdown();
    // Only system messages pass through the partner texts; others keep their body as written. The
    // thread record is null until the controller has a thread.
    if (message.fromSystem()) {
        text = partnerMessageText(AppLocalizations::of(this), threadRecord(controller_->state().thread), text, true);
    }
    inside->addWidget(new PrivateMessageContent(text, message.attachments()));
    // Taken from the page width when the row is built: 700 gives 620, 500 gives 380, and 240 would
    // give 182 but is raised to 200.
    const int width = this->width() > 650 ? 620 : std::max(int(this->width() * 0.76), 200);
    bubble->setMaximumWidth(width);
    const QColor fill = own ? theme->scheme.primaryContainer : theme->scheme.surface;
    // The id selector keeps the border and background off the widgets inside the bubble. The less
    // rounded corner is the upper one on the sender's side.
    bubble->setStyleSheet(QStringLiteral("#message-bubble { background: %1; border: 1px solid %2; border-radius: 16px; %3 }")
                              .arg(fill.name(), theme->scheme.outlineVariant.name(),
                                   own ? QStringLiteral("border-top-right-radius: 4px;")
                                       : QStringLiteral("border-top-left-radius: 4px;")));
    // checkRead() finds the bubble through this entry; building the same message again replaces
    // it.
    bubbles_[message.sequence()] = bubble;
    if (own) {
        line->addStretch();
        line->addWidget(bubble);
        if (QWidget* avatar = messageOwnAvatar(container_, 16)) {
            line->addWidget(avatar, 0, Qt::AlignTop);
        }
        return row;
    }
    auto* avatar = new QLabel;
    avatar->setFixedSize(32, 32);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setPixmap(verdaneGlyphIcon(diagnosticIcons::supportAgent, theme->scheme.primary, 20).pixmap(20, 20));
    QColor tint = theme->scheme.primary;
    tint.setAlphaF(0.12);
    // HexArgb is needed to keep the 12 percent alpha; the default name() format would drop it and
    // give a solid colour.
    avatar->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(tint.name(QColor::HexArgb)));
    line->addWidget(avatar, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    const QString sender = message.senderName();
    auto* label = new QLabel(sender.isEmpty() ? appFeatureText(this, QStringLiteral("Verdane 支持")) : sender);
    label->setObjectName(QStringLiteral("message-sender"));
    column->addWidget(label);
    column->addWidget(bubble);
    line->addLayout(column);
    line->addStretch();
    return row;
}

void MessageThreadPage::render() {
    const MessageThreadState& state = controller_->state();
    const QString subject = state.thread ? state.thread->subject() : QString();
    title_->setText(partnerMessageText(AppLocalizations::of(this), threadRecord(state.thread),
                                       subject.isEmpty() ? appFeatureText(this, QStringLiteral("消息")) : subject));
    retry_->setVisible(!state.errorText.isEmpty());
    // With no messages, no row is built that could replace the old entries, so they are dropped
    // here.
    if (state.messages.empty()) {
        bubbles_.clear();
    }
    renderHeader();
    showPagedListRows(model_, items_, threadListEntries(state.messages));
    renderFooter();
}

// A small gap above the first page, else the button that loads the page before.
void MessageThreadPage::renderHeader() {
    const bool loadingOlder = controller_->state().loadingOlder;
    // Anything below page 2 shows the gap, even while older messages are loading.
    const QString kind = controller_->state().oldestPage < 2 ? QStringLiteral("gap")
                         : loadingOlder                      ? QStringLiteral("loading")
                                                             : QStringLiteral("earlier");
    // The same kind keeps its widget, so a periodic refresh does not replace the button under the
    // pointer.
    if (headerKind_ == kind) {
        return;
    }
    headerKind_ = kind;
    auto* content = new QWidget;
    auto* line = new QHBoxLayout(content);
    line->setContentsMargins(0, 0, 0, 0);
    if (kind == u"gap") {
        content->setFixedHeight(8);
    } else {
        auto* earlier = new QPushButton(appFeatureText(this, loadingOlder ? QStringLiteral("正在读取…")
                                                                          : QStringLiteral("查看更早的消息")));
        earlier->setObjectName(QStringLiteral("message-thread-earlier"));
        earlier->setFlat(true);
        earlier->setEnabled(!loadingOlder);
        connect(earlier, &QPushButton::clicked, this, [this] { tasks_.start(loadOlder()); });
        line->addWidget(earlier, 0, Qt::AlignHCenter);
    }
    header_->setContent(content);
}

void MessageThreadPage::renderFooter() {
    QString kind;
    const std::optional<MessageThread>& thread = controller_->state().thread;
    const QString business = thread ? thread->businessType() : QString();
    // Partner threads are tested first, so they get their action widget even when the thread can
    // be replied to. The business id is part of the kind, so a different request rebuilds the
    // footer.
    if (business == QLatin1String("SEED_PARTNER_REQUEST") || business == QLatin1String("SEED_PARTNER_ACTION")) {
        kind = QStringLiteral("partner:") + business + u':' + thread->businessId();
    } else if (thread && thread->canReply()) {
        kind = QStringLiteral("composer");
    } else if (thread) {
        kind = QStringLiteral("closed");
    }
    // Keeps the current footer across refreshes; rebuilding it would replace the inline composer
    // while the user is typing.
    if (footerKind_ == kind) {
        return;
    }
    footerKind_ = kind;
    while (QLayoutItem* item = footerLayout_->takeAt(0)) {
        if (QWidget* gone = item->widget()) {
            // Deleting a layout item does not delete its widget. The widget is hidden at once and
            // deleted later, because this can run within a load that the composer itself started
            // through onSent.
            gone->hide();
            gone->deleteLater();
        }
        delete item;
    }
    if (kind.startsWith(QLatin1String("partner:"))) {
        footerLayout_->addWidget(
            new PartnerThreadAction(business, thread->businessId(), personalPageOpeners(container_)));
    } else if (kind == QLatin1String("composer")) {
        const auto self = guardOf(this);
        MessageComposeOptions options{.threadId = threadId_, .inlineMode = true};
        // The composer holds the guard rather than the bare page, and followAfterSend() gets its
        // own copy, so its coroutine does not depend on this lambda staying alive.
        options.onSent = [self] { return followAfterSend(self); };
        footerLayout_->addWidget(new MessageComposePage(container_, std::move(options)));
    } else if (kind == QLatin1String("closed")) {
        auto* note = new QLabel(appFeatureText(this, QStringLiteral("此会话暂不开放回复")));
        note->setObjectName(QStringLiteral("message-thread-closed"));
        note->setAlignment(Qt::AlignCenter);
        footerLayout_->addWidget(note);
    }
}

}  // namespace verdane
