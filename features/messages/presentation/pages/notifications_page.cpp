/*
 * Shows the inbox as a paged list and supplies what its rows need: entries, comparison, painting,
 * spoken text and the actions behind them. The controller holds the state, and a change it reports
 * runs render(), which refills the model, picks the footer and then checks whether the next page
 * is due. Scrolling runs the same check, so loading and rendering feed each other until enough
 * rows are there. Opening a row or starting a conversation is a coroutine held in tasks_ that
 * waits for the opened page or dialog and then reloads with reset set. The page can be destroyed
 * during such a wait, so these coroutines test a guard before touching it again.
 */
#include "features/messages/presentation/pages/notifications_page.h"

#include "core/di/guard.h"
#include "core/widgets/diagnostics/diagnostic_error_snack_bar.h"
#include "core/localization/app_inline_text.h"
#include "core/theme/app_theme.h"
#include "core/widgets/controls/app_adaptive_controls.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/feedback/app_placeholder_page.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/paged_list/paged_list_assembly.h"
#include "core/widgets/paged_list/paged_list_row.h"
#include "core/widgets/paged_list/paged_list_view.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "core/widgets/refresh/app_pull_to_refresh.h"
#include "core/widgets/text/plain_text_label.h"
#include "features/messages/presentation/pages/analysis_result_view.h"
#include "features/messages/presentation/pages/inbox_row_ref.h"
#include "features/messages/presentation/pages/message_compose_page.h"
#include "features/messages/presentation/pages/message_pages.h"
#include "features/messages/presentation/pages/message_thread_page.h"
#include "features/messages/presentation/widgets/inbox_row.h"
#include "features/messages/presentation/widgets/message_icons.h"
#include "features/personal/domain/personal_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace verdane {
namespace {

// Scroll bar distance from the end below which the next page is requested: with a maximum of 2000,
// a value of 1701 loads and 1700 does not.
constexpr int kInboxPagingDistance = 300;

// Records are shared and never changed, so one record is the same as itself without a look inside.
bool sameInboxRecord(const std::shared_ptr<const Json>& a, const std::shared_ptr<const Json>& b) {
    // Two null records are equal, a null and a set one are not; contents are compared only when
    // the pointers differ.
    return a == b || (a && b && *a == *b);
}

}  // namespace

const Provider<NotificationTargetPage> notificationTargetPageProvider{
    "notificationTargetPageProvider", [](Ref&) {
        return std::make_shared<NotificationTargetPage>(
            [](ProviderContainer&, QString, QString) -> QWidget* { return new AppPlaceholderPage(true); });
    }};

// The order matters: render() uses model_ and footer_, so the list parts are assembled before its
// first call, and the controller is listened to only after that.
NotificationsPage::NotificationsPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("notifications-page"));
    // The callback is empty because redrawing hangs on controller_->listen() at the end of this
    // constructor.
    subscription_ = container_.listen(messageInboxControllerProvider, [] {});
    controller_ = container_.read(messageInboxControllerProvider);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(new AppRefreshAppBar({.title = appFeatureText(this, QStringLiteral("消息列表"))}));
    const PagedListParts parts = assemblePagedList(
        {.objectName = QStringLiteral("notifications-list"),
         .sameItem = [](const std::any& a, const std::any& b) { return sameInboxRow(inboxEntryItem(a), inboxEntryItem(b)); },
         .painter = inboxRowPainter(this, [this](const MessageInboxItem& item) { tasks_.start(open(item)); })},
        this);
    list_ = parts.view;
    model_ = parts.model;
    footer_ = parts.footer;
    page->addWidget(list_, 1);
    const auto self = guardOf(this);
    new AppPullToRefresh(list_, [self] {
        // The guard is passed as a parameter, not captured: a coroutine keeps its parameters in
        // its own frame, while captures live in the lambda object, which may be gone when the
        // coroutine resumes.
        return [](Guard<NotificationsPage> s) -> QCoro::Task<> {
            // A pull during a running load starts no second one.
            if (s && !s->loading()) {
                auto loading = s->load(true);
                co_await std::move(loading);
            }
        }(self);
    });
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { pageIfNearEnd(); });
    auto* fab = new AppAdaptiveFloatingActionButton(
        VerdaneIcon{messageIcons::edit}, [this] { tasks_.start(startConversation()); },
        appFeatureText(this, QStringLiteral("联系支持")), QStringLiteral("notifications-new-conversation"));
    auto* fabRow = new QHBoxLayout;
    fabRow->setContentsMargins(0, 0, 16, 16);
    fabRow->addStretch();
    fabRow->addWidget(fab);
    page->addLayout(fabRow);
    render();
    controller_->listen(this, [this](const MessageInboxState&) { render(); });
    // Queued, so the first load starts from the event loop after the constructor has returned, not
    // while the page is still being built.
    QMetaObject::invokeMethod(this, [self] {
        if (self) {
            self->tasks_.start(self->load(true));
        }
    }, Qt::QueuedConnection);
}

std::vector<PagedListEntry> messageInboxEntries(std::vector<MessageInboxItem> rows) {
    return InboxRowRef::entries(std::move(rows));
}

// The item must hold an InboxRowRef; with any other type any_cast throws std::bad_any_cast.
const MessageInboxItem& inboxEntryItem(const std::any& item) { return *std::any_cast<const InboxRowRef&>(item); }

// Serves both the list model, as its sameItem test, and InboxRowPainter, as the test for reusing a
// prepared row. A field that affects what a row shows must therefore be compared here, or the
// painter goes on showing the old value. The notifications are compared in order, and lists of
// different length count as different.
bool sameInboxRow(const MessageInboxItem& a, const MessageInboxItem& b) {
    return a.id == b.id && a.title == b.title && a.timestamp == b.timestamp && a.unread == b.unread &&
           sameInboxRecord(a.thread, b.thread) && sameInboxRecord(a.notification, b.notification) &&
           std::equal(a.notifications.begin(), a.notifications.end(), b.notifications.begin(), b.notifications.end(),
                      &sameInboxRecord);
}

std::vector<MessageInboxItem> NotificationsPage::rows() const { return controller_->state().rows(); }

// Position counts inbox items, which itemRow() turns into the model's row; a position outside the
// items gives an empty rectangle.
QRect NotificationsPage::rowRect(int position) const {
    return position >= 0 && position < model_->itemCount() ? list_->visualRect(model_->index(model_->itemRow(position)))
                                                           : QRect();
}

InboxRowTexts NotificationsPage::rowTexts(const MessageInboxItem& item) const { return inboxRowTexts(this, item); }

// The time is worded relative to the present moment, so the same item can read differently later;
// InboxRowPainter keeps the day with each prepared row for that reason.
InboxRowTexts inboxRowTexts(const QWidget* context, const MessageInboxItem& item) {
    return {.title = partnerMessageText(AppLocalizations::of(context), item.thread.get(), item.title),
            .time = inboxTime(item.timestamp, QDateTime::currentDateTime()),
            .subtitle = NotificationsPage::subtitle(context, item)};
}

QString inboxRowSpoken(const QWidget* context, const MessageInboxItem& item) {
    const InboxRowTexts texts = inboxRowTexts(context, item);
    QStringList spoken{texts.title, texts.time};
    if (!texts.subtitle.isEmpty()) {
        spoken.append(texts.subtitle);
    }
    if (item.unread) {
        spoken.append(appInlineText(context, "未读", "未讀", "Unread"));
    }
    return spoken.join(QStringLiteral(", "));
}

// The height and paint callbacks share one InboxRowPainter, so a row prepared for measuring is at
// hand for painting. The context is kept as a plain pointer and must outlive the returned painter.
PagedListPainter inboxRowPainter(const QWidget* context, std::function<void(const MessageInboxItem&)> open) {
    auto rows = std::make_shared<InboxRowPainter>(
        [context](const MessageInboxItem& item) { return inboxRowTexts(context, item); }, &sameInboxRow);
    return {.height =
                [rows](const std::any& entry, int width, const QWidget* list) {
                    return rows->height(list, inboxEntryItem(entry), width);
                },
            .paint =
                [rows](QPainter& painter, const std::any& entry, const PagedListRowState& row) {
                    rows->paint(painter, inboxEntryItem(entry), row);
                },
            .activate = [open = std::move(open)](const std::any& entry,
                                                 std::optional<QPoint>) { open(inboxEntryItem(entry)); },
            .accessibleText =
                [](const std::any& entry, const QWidget* list) {
                    return inboxRowSpoken(list, inboxEntryItem(entry));
                }};
}

// A closed thread reads as ended even while it is unread, since the status is tested first. A
// thread without a record skips that test and is worded by its unread flag alone.
QString NotificationsPage::subtitle(const QWidget* context, const MessageInboxItem& item) {
    if (item.isThread()) {
        if (item.thread && inboxText(*item.thread, "status") == QLatin1String("CLOSED")) {
            return appFeatureText(context, QStringLiteral("会话已结束 · 查看消息"));
        }
        return appFeatureText(context, item.unread ? QStringLiteral("Verdane 支持 · 有新消息")
                                                   : QStringLiteral("Verdane 支持 · 查看对话"));
    }
    // Empty without a notification record, in which case inboxRowSpoken() leaves the subtitle out.
    return item.notification ? inboxText(*item.notification, "message") : QString();
}

QCoro::Task<> NotificationsPage::load(bool reset) {
    // The local copy keeps the controller alive through the wait even if the page goes; nothing
    // after the wait touches the page.
    const std::shared_ptr<MessageInboxController> controller = controller_;
    auto loading = controller->load(reset);
    co_await std::move(loading);
}

// Runs on scrolling and after each render(). A list too short to scroll has distance 0, so pages
// keep being requested until the rows reach far enough past the view or hasMore turns false.
void NotificationsPage::pageIfNearEnd() {
    const QScrollBar* bar = list_->verticalScrollBar();
    const MessageInboxState& state = controller_->state();
    // A standing error stops automatic paging; otherwise the render() after a failed load would
    // request the page again at once, over and over. The retry button in the footer calls load()
    // without this check.
    if (std::max(bar->maximum() - bar->value(), 0) < kInboxPagingDistance && !state.loading && state.hasMore &&
        state.errorText.isEmpty()) {
        tasks_.start(load(false));
    }
}

// The model is refilled before the footer is chosen, because renderFooter() reads its item count
// to tell whether the inbox is empty.
void NotificationsPage::render() {
    model_->replaceFrom(0, messageInboxEntries(rows()));
    renderFooter();
    // Checked in a later turn of the event loop instead of right after the rows were replaced, so
    // that the scroll bar can take on its new range first.
    QTimer::singleShot(0, this, [self = guardOf(this)] {
        if (self) {
            self->pageIfNearEnd();
        }
    });
}

// The loading ring, the retry button or the empty text below the rows.
void NotificationsPage::renderFooter() {
    // Loading wins over an error, and an error over emptiness: an empty inbox whose load failed
    // offers the retry, not the text that there are no messages.
    const QString state = loading()               ? QStringLiteral("loading")
                          : !errorText().isEmpty() ? QStringLiteral("error")
                          : model_->itemCount() == 0 ? QStringLiteral("empty")
                                                     : QString();
    // Leaves the present widget in place while the state stays the same, as render() runs on every
    // state change. A named state whose content has gone is built again; the blank state needs
    // none.
    if (state == footerState_ && (state.isEmpty() || footer_->content())) {
        return;
    }
    footerState_ = state;
    QWidget* content = nullptr;
    if (state == u"loading") {
        content = new QuietReadPlaceholder;
    } else if (state == u"error") {
        auto* retry = new QPushButton(appFeatureText(this, QStringLiteral("暂时无法读取，点击重试")));
        retry->setFlat(true);
        // With rows on screen the retry goes on with paging and keeps them; with none it starts
        // over.
        connect(retry, &QPushButton::clicked, this, [this] { tasks_.start(load(rows().empty())); });
        content = retry;
    } else if (state == u"empty") {
        content = new QLabel(appFeatureText(this, QStringLiteral("暂时没有消息")));
    }
    if (content) {
        content->setObjectName(QStringLiteral("notifications-footer"));
        // The holder only centres the content; the object name stays on the inner widget.
        auto* holder = new QWidget;
        auto* centre = new QHBoxLayout(holder);
        centre->addWidget(content, 0, Qt::AlignHCenter);
        content = holder;
    }
    footer_->setContent(content);
}

// Reloads even when composing ended without a thread id, but opens a thread only for an id that is
// set and not empty.
QCoro::Task<> NotificationsPage::startConversation() {
    const auto self = guardOf(this);
    auto composing = openComposePage(this, container_, {});
    const std::optional<QString> threadId = co_await std::move(composing);
    if (!self) {
        co_return;
    }
    if (threadId && !threadId->isEmpty()) {
        auto opening = openThreadPage(this, container_, *threadId);
        co_await std::move(opening);
    }
    if (self) {
        auto reloading = load(true);
        co_await std::move(reloading);
    }
}

// The item is taken by value, so it lives in the coroutine's frame: a render() during one of the
// waits may replace the row it came from.
QCoro::Task<> NotificationsPage::open(MessageInboxItem item) {
    const auto self = guardOf(this);
    const std::shared_ptr<MessageInboxController> controller = controller_;
    // Tells whether the step failed, and shows the failure if the page is still there. Callers
    // test the guard first and leave on true, which also skips the final reload.
    const auto failed = [&](const InboxOpenStep& step) {
        if (step.failure && self) {
            diagnosticErrorSnackBar(this, ErrorObject(step.failure));
        }
        return step.failure != nullptr;
    };
    // Opening the page or dialog can fail too: every failure goes to the snack bar.
    try {
        if (item.isThread()) {
            // A thread takes three steps: the controller's check, the thread page itself, then
            // threadLeft() once that page's wait is over. A failed check opens no page.
            auto checking = controller->openThread(item.threadId());
            const InboxOpenStep checked = co_await std::move(checking);
            if (!self || failed(checked)) {
                co_return;
            }
            auto opening = openThreadPage(this, container_, item.threadId());
            co_await std::move(opening);
            if (!self) {
                co_return;
            }
            auto leaving = controller->threadLeft(item);
            const InboxOpenStep left = co_await std::move(leaving);
            if (!self || failed(left)) {
                co_return;
            }
        } else {
            auto reading = controller->openNotification(item.id);
            const InboxOpenStep opened = co_await std::move(reading);
            if (!self || failed(opened)) {
                co_return;
            }
            // A copy of the record, which the dialog's builder below captures in turn, so it does
            // not depend on the controller's step.
            const Json detail = *opened.detail;
            const QString targetType = inboxText(detail, "targetType");
            const QString targetId = inboxText(detail, "targetId");
            static const QStringList pageTypes{QStringLiteral("AI_INVOCATION"), QStringLiteral("TEAM_SUMMARY"),
                                               QStringLiteral("AI_FEEDBACK"), QStringLiteral("COURSE_AI_CONSENT"),
                                               QStringLiteral("COURSE_SUMMARY")};
            // Only these types open a page, and only with a target id. A TEAM_SUMMARY with an
            // empty id, like any type not listed, shows its message in the dialog instead.
            if (pageTypes.contains(targetType) && !targetId.isEmpty()) {
                auto opening = openNotificationTarget(this, container_, targetType, targetId);
                co_await std::move(opening);
            } else {
                auto showing = showAppAnchoredDialog(this, [this, detail]() -> QWidget* {
                    auto* content = new PlainTextLabel(inboxText(detail, "message"));
                    content->setWordWrap(true);
                    content->setTextInteractionFlags(Qt::TextSelectableByMouse);
                    auto* done = new QPushButton(appFeatureText(this, QStringLiteral("知道了")));
                    done->setObjectName(QStringLiteral("notification-detail-done"));
                    auto* dialog = new AppAdaptiveAlertDialog(
                        {.title = inboxText(detail, "title"), .content = content, .actions = {done}, .scrollable = true});
                    // The result is not used: the wait below only needs the dialog to end.
                    QObject::connect(done, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, true); });
                    return dialog;
                });
                co_await std::move(showing);
            }
        }
        // Brings the list up to date with what opening the row changed, on the thread and the
        // notification path alike.
        if (self) {
            auto reloading = load(true);
            co_await std::move(reloading);
        }
    } catch (...) {
        // Once the page is gone there is nothing to show the failure on, so it is dropped.
        if (self) {
            diagnosticErrorSnackBar(this, ErrorObject(std::current_exception()));
        }
    }
}

}  // namespace verdane
