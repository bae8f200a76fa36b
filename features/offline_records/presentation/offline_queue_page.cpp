/*
 * Shows one account's queued records and lets the user retry, copy, edit, delete or give them up.
 * render() picks one of five stacked views from the sign-in state and the queue controller's
 * state, and builds new cards whenever there are records. Card signals start coroutines that ask
 * where needed and then call the controller, whose state change brings render() back. The account
 * is fixed when the page is built; as soon as it is no longer the current one, the records are
 * hidden. Coroutines hold a guard on the page, since it may be gone by the time a dialog or
 * request ends.
 */
#include "features/offline_records/presentation/offline_queue_page.h"

#include "core/widgets/diagnostics/diagnostic_error_message.h"
#include "core/widgets/diagnostics/diagnostic_error_snack_bar.h"
#include "core/layout/adaptive_layout.h"
#include "core/localization/app_inline_text.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "features/auth/application/auth_providers.h"
#include "features/goals/domain/entities/goal_entities.h"
#include "features/goals/presentation/widgets/edit_goal_dialog.h"
#include "features/offline_records/application/offline_queue_controller.h"
#include "features/offline_records/presentation/pending_commitment_editor.h"
#include "features/verdane/domain/entities/verdane_entities.h"
#include "features/verdane/domain/entities/verdane_requests.h"
#include "features/verdane/presentation/widgets/edit_action_dialog.h"
#include "features/offline_records/presentation/offline_practice_entry_editor.h"
#include "features/offline_records/presentation/offline_queue_card.h"
#include "features/offline_records/presentation/offline_queue_texts.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace verdane {

namespace {

// The layout takes the view over, so the caller owns just the returned holder, which has no parent
// until it is added somewhere.
QWidget* offlineQueueCentred(QWidget* view) {
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addStretch(1);
    layout->addWidget(view, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return holder;
}

// Asks a yes/no question in the anchored alert dialog; `content` is shown under the title.
QCoro::Task<bool> askOfflineQueueQuestion(QWidget* context, QString title, QWidget* content, QString keep,
                                          QString confirm, QString confirmKey) {
    // Taken before the dialog opens, because the context may be destroyed while the question is on
    // screen.
    QPointer<QWidget> guard(context);
    // Captured by value, so the builder does not depend on this coroutine's own variables.
    auto showing = showAppAnchoredDialog(context, [title, content, keep, confirm, confirmKey] {
        auto* no = new QPushButton(keep);
        no->setObjectName(QStringLiteral("offline-queue-question-keep"));
        auto* yes = new QPushButton(confirm);
        yes->setObjectName(confirmKey);
        auto* dialog = new AppAdaptiveAlertDialog(
            {.title = title, .content = content, .actions = {no, yes}, .maxWidth = 560, .scrollable = true});
        QObject::connect(no, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, false); });
        QObject::connect(yes, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, true); });
        return dialog;
    });
    const std::optional<QVariant> answer = co_await std::move(showing);
    // Only an explicit yes counts: a dialog closed without an answer, a no, or a context that is
    // gone all give false.
    co_return guard&& answer && answer->toBool();
}

// What the refresh runs once the page is gone.
QCoro::Task<> offlineQueueNothingToRun() {
    // The refresh callback must return a task in either case, so this one simply finishes.
    co_return;
}

}  // namespace

OfflineQueuePage::OfflineQueuePage(ProviderContainer& container, Options options, QWidget* parent)
    : QWidget(parent), container_(container), options_(std::move(options)) {
    setObjectName(QStringLiteral("offline-queue-page"));
    // render() calls the clock without a test, so an empty one is filled in here.
    if (!options_.clock) {
        options_.clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    }
    AppRefreshAppBar::Params bar;
    bar.title = appFeatureText(this, QStringLiteral("本机待同步记录"));
    bar.refreshTooltip = appFeatureText(this, QStringLiteral("立即同步"));
    bar.refresh = [guard = QPointer<OfflineQueuePage>(this)]() -> QCoro::Task<> {
        return guard ? guard->synchronizeNow() : offlineQueueNothingToRun();
    };
    // Without onBack the app bar gets no way to leave, and a signed-out page stays where it is
    // with its notice.
    if (options_.onBack) {
        bar.route = AppBarRoute{.offersDismissal = true, .maybeClose = options_.onBack};
    }
    auto* appBar = new AppRefreshAppBar(bar);

    placeholder_ = offlineQueueCentred(new QuietReadPlaceholder);
    // Starts with an empty layout, which render() fills with a fresh message for each error.
    errorHolder_ = new QWidget;
    new QVBoxLayout(errorHolder_);
    auto* emptyText = new QLabel(appFeatureText(this, QStringLiteral("所有本地记录已同步")));
    emptyText->setObjectName(QStringLiteral("offline-queue-empty"));
    empty_ = offlineQueueCentred(emptyText);
    auto* signedOutText = new QLabel(appInlineText(
        this, "已退出登录。本机记录会保留，重新登录这个账号后继续同步。",
        "已登出。本機紀錄會保留，重新登入這個帳號後繼續同步。",
        "You are signed out. The records stay on this device and sync once you sign in to this account again."));
    signedOutText->setObjectName(QStringLiteral("offline-queue-signed-out"));
    signedOutText->setWordWrap(true);
    signedOutText->setAlignment(Qt::AlignCenter);
    signedOut_ = offlineQueueCentred(signedOutText);

    auto* body = new QWidget;
    cards_ = new QVBoxLayout(body);
    cards_->setContentsMargins(16, 16, 16, 24);
    cards_->setSpacing(12);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("offline-queue-list"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The frame follows the cards' height, so a long queue scrolls instead of being squeezed.
    scroll->setWidget(new AdaptiveContentFrame(body, 760, AdaptiveContentFrame::Height::FollowsContent));
    listPage_ = scroll;

    auto* stateHolder = new QWidget;
    states_ = new QStackedLayout(stateHolder);
    // The first view added to a stacked layout becomes the current one, so the placeholder shows
    // until render() chooses.
    for (QWidget* state : {placeholder_, errorHolder_, empty_, signedOut_, listPage_}) {
        states_->addWidget(state);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(appBar);
    layout->addWidget(stateHolder, 1);

    // When the provider gives another controller, the connection to the old one is cut first, so
    // its late changes no longer draw this page.
    const auto follow = [this] {
        const std::shared_ptr<OfflineQueueController> queue = container_.read(offlineQueueControllerProvider);
        if (queue != queue_) {
            QObject::disconnect(queueConnection_);
            queue_ = queue;
            queueConnection_ = connect(queue_.get(), &StateNotifierBase::stateChanged, this, [this] { render(); });
        }
        render();
    };
    queueSubscription_ = container_.listen(offlineQueueControllerProvider, follow);
    // The page shows one account's records: once that account is signed out
    // (or another signs in) it leaves, or says so where it cannot leave.
    owner_ = *container_.read(currentUserIdProvider);
    userSubscription_ = container_.listen(currentUserIdProvider, [this] {
        // The id may be reported again unchanged; the page then stays as it is.
        if (ownerSignedIn()) {
            return;
        }
        // Drawn before leaving, so the records are hidden at once, also where there is no way
        // back.
        render();
        if (options_.onBack) {
            // Leaving may destroy the page, so it waits until this notification has returned. With
            // the page as context object, the call is dropped if the page is gone by then.
            QTimer::singleShot(0, this, [this] { options_.onBack(); });
        }
    });
    // Comes last because render() needs owner_, the stacked views and queue_ in place.
    follow();
}

// Compares with the account noted at construction: owner "a" with current "b" gives false, and so
// does owner "guest" even while the current id is still "guest".
bool OfflineQueuePage::ownerSignedIn() const {
    return owner_ != QLatin1String("guest") && *container_.read(currentUserIdProvider) == owner_;
}

// Never-sent records, and records the service refused for good (their edit is queued anew).
// Goals and actions open their edit dialogs, which save through the queue; commitments the commitment editor;
// practice entries the practice composer, when the practice feature gave one.
bool OfflineQueuePage::canEdit(const OfflineOperation& operation) const {
    // Tests the function inside the pointer, since the default provider value is an empty
    // function.
    const bool editableType = operation.entityType != OfflineEntityType::practiceEntry ||
                              *container_.read(offlinePracticeEntryEditorProvider);
    return editableType && (operation.canEdit() || offlineQueueRefusedAfterSending(operation));
}

// The order of the tests matters. Sign-in comes first, so the queue of another account is not
// drawn here; loading means neither a value nor an error; and an error wins over a value that is
// still held.
void OfflineQueuePage::render() {
    if (!ownerSignedIn()) {
        states_->setCurrentWidget(signedOut_);
        return;
    }
    const AsyncValue<OfflineOperationList>& value = queue_->state();
    if (!value.hasValue() && !value.hasError()) {
        states_->setCurrentWidget(placeholder_);
        return;
    }
    if (value.hasError()) {
        // takeAt() gives back the layout item alone; the message widget remains a child of the
        // holder and is deleted on the next line. On the first error there is no item, and
        // deleting null does nothing.
        delete errorHolder_->layout()->takeAt(0);
        // Direct children only: deleting one removes its own children as well, so a deeper search
        // would delete them twice.
        qDeleteAll(errorHolder_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
        errorHolder_->layout()->addWidget(offlineQueueCentred(new DiagnosticErrorMessage(value.error())));
        states_->setCurrentWidget(errorHolder_);
        return;
    }
    const OfflineOperationList& operations = value.value();
    if (operations.empty()) {
        states_->setCurrentWidget(empty_);
        return;
    }
    // Empties the list before it is built anew. The stretch at the end is an item without a
    // widget, so just the item itself is deleted.
    while (QLayoutItem* item = cards_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Deferred, because this drawing may have been set off by a click on one of these very
            // cards, whose signal is still being handled.
            widget->deleteLater();
        }
        delete item;
    }
    auto* intro =
        new QLabel(appFeatureText(this, QStringLiteral("首次上传须在实际记录后的 7 天内。已经发送但未收到结果的请"
                                                       "求会保持原样重试；已同步记录的修改、删除需要联网。")));
    intro->setObjectName(QStringLiteral("offline-queue-intro"));
    intro->setWordWrap(true);
    intro->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::of(this)->scheme.onSurfaceVariant.name()));
    cards_->addWidget(intro);
    // Read once, so the cards of one drawing are all judged against the same moment.
    const qint64 now = options_.clock();
    for (const OfflineOperation& operation : operations) {
        auto* card = new OfflineQueueCard(operation, now, canEdit(operation), this);
        // The handlers keep their own copy of the operation, as the list behind the reference can
        // be replaced before a click.
        connect(card, &OfflineQueueCard::copyRequested, this, [this, operation] { copyBackup(operation); });
        connect(card, &OfflineQueueCard::retryRequested, this, [this, operation] {
            // A QCoro task starts when called and runs on after its Task object is dropped. Nobody
            // awaits it here, so retry() has to catch its own errors; the same holds for the three
            // handlers below.
            auto retrying = retry(operation);
            Q_UNUSED(retrying);
        });
        connect(card, &OfflineQueueCard::deleteRequested, this, [this, operation] {
            auto deleting = deleteLocal(operation);
            Q_UNUSED(deleting);
        });
        connect(card, &OfflineQueueCard::discardRequested, this, [this, operation] {
            auto discarding = discardRefused(operation);
            Q_UNUSED(discarding);
        });
        connect(card, &OfflineQueueCard::editRequested, this, [this, operation] {
            auto editing = edit(operation);
            Q_UNUSED(editing);
        });
        cards_->addWidget(card);
    }
    // Keeps a few cards at the top instead of spreading them over the height.
    cards_->addStretch(1);
    states_->setCurrentWidget(listPage_);
}

// Catches nothing, so a failure reaches whoever awaits the refresh.
QCoro::Task<> OfflineQueuePage::synchronizeNow() {
    auto running = queue_->synchronize();
    co_await std::move(running);
}

void OfflineQueuePage::copyBackup(const OfflineOperation& operation) {
    QGuiApplication::clipboard()->setText(offlineQueueBackupText(operation));
    RefreshSnackBar::show(this, appFeatureText(this, QStringLiteral("记录内容已复制")), std::chrono::seconds(3));
}

// Takes the operation by value, because the card that asked for it may be replaced while the
// request runs.
QCoro::Task<> OfflineQueuePage::retry(OfflineOperation operation) {
    const auto self = guardOf(this);
    try {
        auto retrying = queue_->retry(operation.operationId);
        co_await std::move(retrying);
    } catch (...) {
        // The request may outlast the page; without a page there is nowhere to show the error, and
        // it is dropped.
        if (self) {
            diagnosticErrorSnackBar(self.get(), std::current_exception());
        }
    }
}

// Asks first, and touches the queue only after a yes. The controller is given just the id, not the
// copy the card was drawn from.
QCoro::Task<> OfflineQueuePage::deleteLocal(OfflineOperation operation) {
    const auto self = guardOf(this);
    auto* text = new QLabel(appFeatureText(this, QStringLiteral("这条记录尚未发送，删除后不会提交到服务器。")));
    text->setWordWrap(true);
    auto asking = askOfflineQueueQuestion(this, appFeatureText(this, QStringLiteral("删除本机记录？")), text,
                                          appFeatureText(this, QStringLiteral("保留")),
                                          appFeatureText(this, QStringLiteral("删除")),
                                          QStringLiteral("offline-queue-question-delete"));
    const bool confirmed = co_await std::move(asking);
    // Tested before the first use of the page after the wait. Past this point the page is reached
    // through the guard.
    if (!self || !confirmed) {
        co_return;
    }
    try {
        auto deleting = self->queue_->deleteDraft(operation.operationId);
        co_await std::move(deleting);
    } catch (...) {
        if (self) {
            diagnosticErrorSnackBar(self.get(), std::current_exception());
        }
    }
}

// A record the service refused after it was sent is never delivered as it is:
// the user may let it go, after seeing what it holds and keeping a copy.
QCoro::Task<> OfflineQueuePage::discardRefused(OfflineOperation operation) {
    const auto self = guardOf(this);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* text =
        new QLabel(appFeatureText(this, QStringLiteral("服务器没有接受这条记录。放弃后它会从本机删除，不会再提交。")));
    text->setWordWrap(true);
    layout->addWidget(text);
    // The same text the copy button puts on the clipboard, so the user sees what the backup will
    // hold.
    auto* record = new QPlainTextEdit(offlineQueueBackupText(operation));
    record->setObjectName(QStringLiteral("offline-queue-discard-content"));
    record->setReadOnly(true);
    record->setMinimumHeight(120);
    layout->addWidget(record);
    auto* copy = new QPushButton(appFeatureText(this, QStringLiteral("复制备份")));
    copy->setObjectName(QStringLiteral("offline-queue-discard-copy"));
    copy->setFlat(true);
    // Copies while the question stays open, so a backup can be made before deciding.
    connect(copy, &QPushButton::clicked, this, [this, operation] { copyBackup(operation); });
    layout->addWidget(copy, 0, Qt::AlignLeft);
    auto asking = askOfflineQueueQuestion(this, appFeatureText(this, QStringLiteral("放弃这条记录？")), content,
                                          appFeatureText(this, QStringLiteral("保留")),
                                          appFeatureText(this, QStringLiteral("放弃")),
                                          QStringLiteral("offline-queue-question-discard"));
    const bool confirmed = co_await std::move(asking);
    if (!self || !confirmed) {
        co_return;
    }
    try {
        // Reads queue_ after the answer, so it is the controller in use now, not the one from when
        // the dialog opened.
        auto discarding = self->queue_->discardRefused(operation.operationId);
        co_await std::move(discarding);
    } catch (...) {
        if (self) {
            diagnosticErrorSnackBar(self.get(), std::current_exception());
        }
    }
}

// Chooses the editor by record type. The goal, practice entry and action branches end once their
// editor has closed, with nothing left to save here; only the commitment editor hands back a
// result that this method stores. The single try also covers reading the projection, so a record
// that cannot be turned into an entity shows an error instead of a dialog.
QCoro::Task<> OfflineQueuePage::edit(OfflineOperation operation) {
    const auto self = guardOf(this);
    // Plain pointers for the dialog builders, which get the container and the page without
    // capturing this.
    ProviderContainer* container = &container_;
    QWidget* context = this;
    try {
        if (operation.entityType == OfflineEntityType::goal) {
            const Goal goal = Goal::fromJson(operation.projection());
            auto showing = showAppAnchoredDialog(
                this, [container, context, goal] { return new EditGoalDialog(*container, goal, context); });
            co_await std::move(showing);
            co_return;
        }
        if (operation.entityType == OfflineEntityType::practiceEntry) {
            const OfflinePracticeEntryEditor editor = *container_.read(offlinePracticeEntryEditorProvider);
            // Checked again, since the provider is read afresh and may differ from when the card
            // was drawn.
            if (editor) {
                auto editing = editor(this, *container, operation);
                co_await std::move(editing);
            }
            co_return;
        }
        if (operation.entityType == OfflineEntityType::action) {
            const domain::ActionEntity action = domain::ActionEntity::fromJson(operation.projection());
            auto showing = showAppAnchoredDialog(
                this, [container, context, action] { return new EditActionDialog(*container, action, context); });
            co_await std::move(showing);
            co_return;
        }
        // Whatever is not a goal, practice entry or action is treated as a commitment.
        auto editing = showPendingCommitmentEditor(this, operation);
        const std::optional<PendingCommitment> edited = co_await std::move(editing);
        // No result means there is nothing to save, and without the page there is no controller to
        // save through.
        if (!self || !edited) {
            co_return;
        }
        // The two types meet through their JSON form, so the field names written by one must be
        // those the other reads.
        auto saving = self->queue_->saveCommitment(domain::CreateCommitmentRequest::fromJson(edited->toJson()));
        co_await std::move(saving);
    } catch (...) {
        if (self) {
            diagnosticErrorSnackBar(self.get(), std::current_exception());
        }
    }
}

bool OfflineQueuePage::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // Builds the cards again in the new language and theme. The queue_ test skips events that
    // arrive while the constructor is still at work.
    if ((event->type() == AppScopeChangedEvent::eventType() || event->type() == QEvent::ParentChange) && queue_) {
        render();
    }
    return handled;
}

}  // namespace verdane
