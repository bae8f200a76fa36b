/*
 * Shows one inspiration with its draft, its unsettled writes and its discussions, and runs the
 * actions on it. Reads go through reload(), which fills the members and then calls render(), and
 * render() rebuilds the whole column from them. Two flags gate the buttons: busy_ while an action
 * runs, and live_ once a live read has succeeded. Each coroutine takes a guard of the page and
 * checks it after an await before touching members again, since the page may have closed
 * meanwhile. An analysis goes from analyze() or settle() into stream(), which ends in a live
 * reload.
 */
#include "features/inspirations/presentation/pages/inspiration_detail_page.h"

#include "core/di/guard.h"
#include "core/localization/app_inline_text.h"
#include "core/localization/app_localizations.h"
#include "core/widgets/diagnostics/operation_error_panel.h"
#include "core/messages/feature_error.h"
#include "core/navigation/app_router.h"
#include "core/navigation/router_view.h"
#include "core/platform/settled.h"
#include "core/theme/app_typography.h"
#include "core/widgets/controls/app_copy_button.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/feedback/app_placeholder_page.h"
#include "core/widgets/markdown/app_markdown_body.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "core/widgets/text/plain_text_label.h"
#include "features/agent_center/application/ai_agent_reads.h"
#include "features/agent_center/application/ai_profile_hooks.h"
#include "features/agent_center/presentation/agent_plugin.h"
#include "features/agent_center/presentation/ai_access_checks.h"
#include "features/agent_center/presentation/widgets/ai_price_texts.h"
#include "features/inspirations/application/inspiration_locations.h"
#include "features/inspirations/application/inspiration_page_actions.h"
#include "features/inspirations/application/inspiration_providers.h"
#include "features/inspirations/domain/inspiration_analysis_cancel.h"
#include "features/inspirations/presentation/pages/inspiration_dialogs.h"
#include "features/inspirations/presentation/widgets/inspiration_confirm.h"
#include "features/inspirations/presentation/widgets/inspiration_views.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace verdane {
namespace {

// Empties a layout, the rows nested in it included: their widgets belong to the page, not
// to the nested layout, and would otherwise stay on screen under the new ones.
void clearInspirationLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // deleteLater() waits for the event loop, so the widget is hidden at once. Deleting it
            // directly would be wrong here: a click on a button of the column can lead into
            // render(), which then clears that very button while its signal is still being
            // delivered.
            widget->hide();
            widget->deleteLater();
        } else if (QLayout* nested = item->layout()) {
            clearInspirationLayout(nested);
        }
        // takeAt() hands the item over to the caller. For a nested row the item is the layout
        // itself, so it may only be deleted after its own items were taken out.
        delete item;
    }
}

// The key of a discussion's state text.
QString inspirationStatusKey(const InspirationDiscussion& discussion) {
    // The result is a localization key, not the raw status: "FAILED" becomes
    // "inspirationAnalysisFailed", "RUNNING" stays as it is, and a status not listed here, an
    // empty one included, becomes "UNKNOWN".
    const QString status = discussion.status();
    if (status == QLatin1String("FAILED")) {
        return QStringLiteral("inspirationAnalysisFailed");
    }
    if (status == QLatin1String("RUNNING") || status == QLatin1String("SUCCEEDED")) {
        return status;
    }
    return QStringLiteral("UNKNOWN");
}

// Testing the prefix alone is enough because the page asks the journal only for keys that end in
// its own id. An empty list gives false.
bool inspirationPendingOf(const std::vector<InspirationPendingWrite>& pending, QLatin1String prefix) {
    return std::any_of(pending.begin(), pending.end(),
                       [&](const InspirationPendingWrite& write) { return write.key.startsWith(prefix); });
}

}  // namespace

InspirationDetailPage::InspirationDetailPage(ProviderContainer& container, QString id, QWidget* parent)
    : QWidget(parent), container_(container), actions_(InspirationPageActions::of(container)), id_(std::move(id)) {
    setObjectName(QStringLiteral("inspiration-detail"));
    outer_ = new QVBoxLayout(this);
    outer_->setContentsMargins(0, 0, 0, 0);
    outer_->setSpacing(0);
    buildBar();
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(24, 16, 24, 24);
    column_->setSpacing(12);
    scroll->setWidget(content);
    outer_->addWidget(scroll);
    // Created once and kept across renders, unlike the other widgets of the column, because
    // stream() writes into it while text arrives. It has no parent until render() places it, and
    // stream() uses that to tell whether it is on the page.
    streamed_ = new QLabel;
    streamed_->setObjectName(QStringLiteral("inspiration-analysis-text"));
    streamed_->setWordWrap(true);
    streamed_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (actions_) {
        // A changed draft needs only the cached read. That leaves live_ as it was, so buttons
        // already enabled by a live read do not go dead on each draft change.
        actions_->watchDrafts(this, [this] { tasks_.start(reload(false)); });
        // The cached state is shown first and the live read starts after it, so the page can have
        // content before the server answers. The QPointer covers a page closed between the two.
        reload(false).then([guard = QPointer<InspirationDetailPage>(this)] {
            if (guard) {
                guard->tasks_.start(guard->reload(true));
            }
        });
    }
}

// Also called on a language change, when the old bar is taken out first. Inserting at index 0
// keeps the new bar above the scroll area, which is already in the layout by then.
void InspirationDetailPage::buildBar() {
    if (bar_) {
        outer_->removeWidget(bar_);
        bar_->deleteLater();
    }
    bar_ = new AppRefreshAppBar({.title = inspirationText(this, QStringLiteral("inspiration")),
                                 .refresh = [this] { return reload(true); }});
    outer_->insertWidget(0, bar_);
}

bool InspirationDetailPage::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // The texts follow the window's language, which the page learns once it is placed in it.
    if (event->type() == QEvent::LocaleChange) {
        buildBar();
        render();
    }
    return handled;
}

void InspirationDetailPage::showError(std::exception_ptr error) {
    // The error stays in failure_ across later renders and reloads, since reload() does not clear
    // it. It goes away when the user retries from the panel or starts another action.
    failure_ = std::move(error);
    render();
}

void InspirationDetailPage::go(const QString& location) {
    if (RouterView* view = RouterView::of(this)) {
        view->router().push(location);
    }
}

void InspirationDetailPage::leaveForList() {
    if (RouterView* view = RouterView::of(this)) {
        view->router().go(QStringLiteral("/inspirations"));
    }
}

// With live false this reads the cached record and leaves live_ alone; with live true it drops
// live_ first and raises it again only if the record could be read. Errors do not leave the
// coroutine: they end up in failure_ while the page is open.
QCoro::Task<> InspirationDetailPage::reload(bool live) {
    const auto self = guardOf(this);
    const std::shared_ptr<InspirationPageActions> actions = actions_;
    // The page may close during any of the reads: they use copies, never its members.
    const QString id = id_;
    if (live) {
        // Until the live read answers, nothing is changed on the strength of what is shown.
        live_ = false;
        render();
    }
    try {
        // settled() turns a failed read into a value, so the draft and the pending writes are
        // still read and shown when the record cannot be fetched.
        auto reading = settled(actions->record(id, !live));
        Settled<InspirationRecord> record = co_await std::move(reading);
        auto readingDraft = actions->draftOf(id);
        std::optional<InspirationDraft> draft = co_await std::move(readingDraft);
        auto readingPending = actions->pendingWrites(
            {QStringLiteral("pin:") + id, QStringLiteral("delete:") + id, QStringLiteral("analysis:") + id});
        std::vector<InspirationPendingWrite> pending = co_await std::move(readingPending);
        std::vector<InspirationDiscussion> discussions;
        std::optional<InspirationMetadata> metadata;
        if (live && record.value) {
            // Discussions and metadata are extras to a live record: a failure here is swallowed
            // and does not turn the whole reload into an error.
            try {
                auto readingDiscussions = actions->discussions(id);
                discussions = co_await std::move(readingDiscussions);
                auto readingMetadata = actions->metadata();
                metadata = co_await std::move(readingMetadata);
            } catch (...) {
            }
        } else {
            auto readingMetadata = actions->cachedMetadata();
            metadata = co_await std::move(readingMetadata);
        }
        if (!self) {
            co_return;
        }
        // A failed read keeps the record already shown, and missing metadata likewise keeps the
        // earlier value.
        if (record.value) {
            record_ = record.value;
        }
        if (metadata) {
            metadata_ = metadata;
        }
        draft_ = draft;
        pending_ = std::move(pending);
        if (live && record.value) {
            discussions_ = std::move(discussions);
            live_ = true;
        }
        // Thrown only after the draft and pending writes are stored, so the render() inside
        // showError() already includes them. A failed cached read is passed over, since on a first
        // visit there may simply be nothing cached.
        if (record.error && live) {
            std::rethrow_exception(record.error);
        }
        render();
    } catch (...) {
        if (self) {
            showError(std::current_exception());
        }
    }
}

void InspirationDetailPage::render() {
    // Must come before the column is cleared. Detaching the label takes it out of the layout;
    // otherwise it would be deleted with the other widgets and streamed_ would dangle.
    streamed_->setParent(nullptr);
    clearInspirationLayout(column_);
    if (failure_) {
        // While an action is running the panel gets an empty function instead of a retry, so a
        // reload cannot be started from it in the middle of that action.
        column_->addWidget(new OperationErrorPanel(failure_, busy_ ? std::function<void()>() : [this] {
            failure_ = nullptr;
            tasks_.start(reload(true));
        }));
    }
    const bool pendingDelete = inspirationPendingOf(pending_, QLatin1String("delete:"));
    const bool pendingAnalysis = inspirationPendingOf(pending_, QLatin1String("analysis:"));
    for (const InspirationPendingWrite& write : pending_) {
        const QString key = write.key;
        // An unsettled pin gets no recovery card and blocks no button. Only delete and analysis
        // entries are offered for recovery.
        if (key.startsWith(QLatin1String("pin:"))) {
            continue;
        }
        const bool rejected = write.rejected;
        auto* card = new QFrame;
        card->setObjectName(QStringLiteral("inspiration-recovery:") + key);
        card->setFrameShape(QFrame::StyledPanel);
        auto* line = new QHBoxLayout(card);
        line->addWidget(
            new QLabel(inspirationText(this, rejected ? QStringLiteral("rejected") : QStringLiteral("pending"))), 1);
        auto* act = new QPushButton(
            inspirationText(this, rejected ? QStringLiteral("reviewLatest") : QStringLiteral("recover")));
        act->setEnabled(!busy_);
        // The key and the flag are captured by value because pending_ may be replaced before the
        // click. A rejected entry is released and one still pending is recovered; settle() makes
        // that choice.
        connect(act, &QPushButton::clicked, this, [this, key, rejected] { tasks_.start(settle(key, rejected)); });
        line->addWidget(act);
        column_->addWidget(card);
    }
    // Only a queued draft blocks editing. A draft under review must stay editable, since editing
    // is how the user resolves it, while pinning, deleting and analysing wait until there is no
    // draft at all.
    const bool draftQueued = draft_ && draft_->syncState == InspirationDraft::SyncState::queued;
    if (draft_) {
        const bool review = draft_->syncState == InspirationDraft::SyncState::review;
        auto* hint = new QHBoxLayout;
        auto* note =
            new QLabel(inspirationText(this, review ? QStringLiteral("ideaNeedsReview") : QStringLiteral("ideaAutoSync")));
        note->setObjectName(QStringLiteral("inspiration-detail-draft"));
        note->setWordWrap(true);
        hint->addWidget(note, 1);
        if (review) {
            auto* reviewEdit = new QPushButton(inspirationText(this, QStringLiteral("edit")));
            reviewEdit->setObjectName(QStringLiteral("inspiration-detail-review-edit"));
            reviewEdit->setEnabled(!busy_);
            connect(reviewEdit, &QPushButton::clicked, this, [this] { edit(); });
            hint->addWidget(reviewEdit);
        }
        column_->addLayout(hint);
    }
    // Recovery cards and the draft note are placed above this exit, so they remain reachable when
    // the record is missing or deleted.
    if (!record_ || record_->deleted()) {
        column_->addStretch();
        return;
    }
    const InspirationRecord& record = *record_;
    auto* dateRow = new QHBoxLayout;
    auto* date = new QLabel(inspirationDate(this, record.recordedAt()));
    setAppTextStyle(date, AppTextStyle::labelLarge);
    dateRow->addWidget(date, 1);
    auto* copy = new AppCopyButton(record.content().value_or(QString()));
    copy->setObjectName(QStringLiteral("inspiration-detail-copy"));
    copy->setToolTip(inspirationText(this, QStringLiteral("copyDraft")));
    dateRow->addWidget(copy);
    column_->addLayout(dateRow);
    const QString title = record.title().value_or(QString()).trimmed();
    if (!title.isEmpty()) {
        auto* heading = new PlainTextLabel(title);
        heading->setObjectName(QStringLiteral("inspiration-detail-title"));
        heading->setWordWrap(true);
        heading->setTextInteractionFlags(Qt::TextSelectableByMouse);
        setAppTextStyle(heading, AppTextStyle::headlineSmall);
        column_->addWidget(heading);
    }
    column_->addWidget(new AppDocumentMarkdown(record.content().value_or(QString()), false));
    if (!record.tags().empty()) {
        column_->addWidget(new InspirationTagChips(record.tags(), false));
    }
    auto* row = new QHBoxLayout;
    // Captures by reference, which is fine because it is called only within this render(). The run
    // callbacks outlive it in the connections, so they may capture only the page.
    auto addAction = [&](const QString& key, const char* name, bool enabled, std::function<void()> run) {
        auto* button = new QPushButton(inspirationText(this, key));
        button->setObjectName(QLatin1String(name));
        button->setEnabled(enabled);
        connect(button, &QPushButton::clicked, this, std::move(run));
        row->addWidget(button);
    };
    // This local flag, not the settled() helper, is the base condition for actions that change the
    // record: nothing is running and the shown state was confirmed by a live read.
    const bool settled = !busy_ && live_;
    addAction(QStringLiteral("editIdea"), "inspiration-detail-edit",
              settled && !pendingDelete && !draftQueued, [this] { edit(); });
    // The pin button is left out only when known metadata says pinning is unsupported; with no
    // metadata yet it is shown.
    if (!metadata_ || metadata_->pinningSupported()) {
        addAction(record.pinned() ? QStringLiteral("unpinIdea") : QStringLiteral("pinIdea"), "inspiration-detail-pin",
                  settled && !draft_ && !pendingDelete, [this] { tasks_.start(togglePin()); });
    }
    // The strictest of the three: an unsettled analysis also blocks deletion, while editing and
    // pinning remain possible.
    addAction(QStringLiteral("delete"), "inspiration-detail-delete",
              settled && !draft_ && !pendingDelete && !pendingAnalysis, [this] { tasks_.start(remove()); });
    row->addStretch();
    column_->addLayout(row);

    auto* heading2 = new QLabel(inspirationText(this, QStringLiteral("discussions")));
    setAppTextStyle(heading2, AppTextStyle::titleMedium);
    column_->addWidget(heading2);
    const bool analysable = metadata_ && metadata_->analysisEnabled();
    // Not being live comes first, so the page does not claim that analysis is disabled before the
    // server has been read. After that, missing metadata counts as disabled.
    auto* hint = new QLabel(inspirationText(this, !live_      ? QStringLiteral("syncFirst")
                                                  : analysable ? QStringLiteral("discussionHint")
                                                               : QStringLiteral("analysisDisabled")));
    hint->setObjectName(QStringLiteral("inspiration-discussions-hint"));
    hint->setWordWrap(true);
    column_->addWidget(hint);
    auto* analyzeRow = new QHBoxLayout;
    auto* analyse = new QPushButton(
        inspirationText(this, discussions_.empty() ? QStringLiteral("analyze") : QStringLiteral("reanalyze")));
    analyse->setObjectName(QStringLiteral("inspiration-detail-analyze"));
    analyse->setEnabled(settled && !draft_ && analysable && !pendingAnalysis && !pendingDelete);
    connect(analyse, &QPushButton::clicked, this, [this] { tasks_.start(analyze()); });
    analyzeRow->addWidget(analyse);
    analyzeRow->addStretch();
    column_->addLayout(analyzeRow);
    // After a failed run the text is still there, so the part received so far stays visible under
    // the error until the next run clears it.
    if (!streamedText_.isEmpty()) {
        column_->addWidget(new QLabel(inspirationText(this, QStringLiteral("processing"))));
        streamed_->setText(streamedText_);
        column_->addWidget(streamed_);
    }
    if (discussions_.empty()) {
        auto* none = new QLabel(inspirationText(this, QStringLiteral("noDiscussions")));
        none->setObjectName(QStringLiteral("inspiration-no-discussions"));
        column_->addWidget(none);
    }
    for (const InspirationDiscussion& discussion : discussions_) {
        // Deletion outranks the status: a deleted discussion that had "SUCCEEDED" is still
        // labelled as a deleted branch.
        const QString subtitle = inspirationText(
            this, discussion.deleted() ? QStringLiteral("deletedBranch") : inspirationStatusKey(discussion));
        auto* open = new QPushButton(discussion.sourceTitle().value_or(inspirationText(this, QStringLiteral("untitled"))) +
                                     QStringLiteral(" · ") + subtitle);
        open->setObjectName(QStringLiteral("inspiration-discussion:") + discussion.id());
        // Opening a discussion changes nothing on the record, so it needs no live read and is
        // blocked only while an action runs.
        open->setEnabled(!busy_);
        const QString location = inspirationDiscussionLocation(id_, discussion.id());
        connect(open, &QPushButton::clicked, this, [this, location] { go(location); });
        column_->addWidget(open);
    }
    column_->addStretch();
}

void InspirationDetailPage::edit() {
    // The callback takes no result from the editor, so the page reloads live after it finishes
    // without knowing whether anything was saved.
    showInspirationEditor(this, container_, std::nullopt, id_).then([guard = QPointer<InspirationDetailPage>(this)] {
        if (guard) {
            guard->tasks_.start(guard->reload(true));
        }
    });
}

QCoro::Task<> InspirationDetailPage::togglePin() {
    if (!record_ || busy_) {
        co_return;
    }
    const auto self = guardOf(this);
    busy_ = true;
    failure_ = nullptr;
    render();
    try {
        // Sends the version being shown together with the opposite of its pin state: an unpinned
        // record at version 7 is sent as version 7 with true.
        auto pinning = actions_->setPinned(record_->id(), record_->version(), !record_->pinned());
        const InspirationRecord pinned = co_await std::move(pinning);
        if (!self) {
            co_return;
        }
        record_ = pinned;
        raiseInspirationCounter(container_, inspirationRefreshProvider);
    } catch (...) {
        if (self) {
            failure_ = std::current_exception();
        }
    }
    // Placed after the handler because co_await is not allowed inside a catch block. Both outcomes
    // need the cached reload, which picks up what the journal now holds; a failure stays on
    // screen, as reload() does not clear it.
    if (self) {
        busy_ = false;
        auto reloading = reload(false);
        co_await std::move(reloading);
    }
}

QCoro::Task<> InspirationDetailPage::remove() {
    if (!record_ || busy_) {
        co_return;
    }
    const auto self = guardOf(this);
    auto asking = confirmInspiration(this, {.title = inspirationText(this, QStringLiteral("delete")),
                                            .text = inspirationText(this, QStringLiteral("deleteIdea")),
                                            .yes = inspirationText(this, QStringLiteral("delete"))});
    const bool yes = co_await std::move(asking);
    if (!self || !yes) {
        co_return;  // a cancelled confirmation journals nothing
    }
    // Set only after the confirmation, so cancelling leaves the page exactly as it was with no
    // flag to reset.
    busy_ = true;
    failure_ = nullptr;
    render();
    try {
        auto deleting = actions_->deleteRecord(*record_);
        co_await std::move(deleting);
        if (!self) {
            co_return;
        }
        busy_ = false;
        raiseInspirationCounter(container_, inspirationRefreshProvider);
        leaveForList();
    } catch (...) {
        if (self) {
            busy_ = false;
            failure_ = std::current_exception();
            // Started as a separate task because a handler cannot await. The reload reads the
            // journal again, so a delete that was left unsettled appears as a recovery card beside
            // the error.
            tasks_.start(reload(false));
        }
    }
}

QCoro::Task<> InspirationDetailPage::settle(QString key, bool rejected) {
    if (busy_) {
        co_return;
    }
    const auto self = guardOf(this);
    busy_ = true;
    failure_ = nullptr;
    render();
    // These flags carry the decision out of the try block, because the streaming that follows a
    // resend cannot be awaited inside a catch block.
    bool resend = false;
    bool deleted = false;
    try {
        if (key.startsWith(QLatin1String("analysis:"))) {
            if (rejected) {
                auto releasing = actions_->releaseRejectedAnalysis(id_);
                co_await std::move(releasing);
            } else {
                try {
                    auto recovering = actions_->recoverAnalysis(id_);
                    co_await std::move(recovering);
                } catch (const ServerException& error) {
                    // The service never received the request: send the journaled one again.
                    if (error.code() != 404) {
                        // Reaches the outer handler, which turns it into failure_. Only a 404
                        // leads to a resend.
                        throw;
                    }
                    resend = true;
                }
            }
        } else if (rejected) {
            auto releasing = actions_->release(key);
            co_await std::move(releasing);
        } else {
            auto recovering = actions_->recover(key);
            co_await std::move(recovering);
            // Reached only when recover() did not throw, so the page is left for the list only
            // after the delete went through. Releasing a rejected delete keeps the page open and
            // reloads it.
            deleted = key.startsWith(QLatin1String("delete:"));
        }
    } catch (...) {
        if (self) {
            failure_ = std::current_exception();
        }
    }
    if (!self) {
        co_return;
    }
    busy_ = false;
    if (deleted) {
        raiseInspirationCounter(container_, inspirationRefreshProvider);
        leaveForList();
        co_return;
    }
    if (resend) {
        auto streaming = stream();
        co_await std::move(streaming);
        co_return;
    }
    auto reloading = reload(true);
    co_await std::move(reloading);
}

QCoro::Task<> InspirationDetailPage::analyze() {
    if (!record_ || busy_) {
        co_return;
    }
    const auto self = guardOf(this);
    ProviderContainer* container = &container_;
    busy_ = true;
    failure_ = nullptr;
    render();
    try {
        // Record and metadata are read anew, not taken from the page, so the length check, the
        // price and the request all refer to the same fresh state. The local copies are what
        // startAnalysis() receives later.
        auto readingRecord = actions_->record(id_, false);
        const InspirationRecord record = co_await std::move(readingRecord);
        auto readingMetadata = actions_->metadata();
        const InspirationMetadata metadata = co_await std::move(readingMetadata);
        if (!self) {
            co_return;
        }
        record_ = record;
        metadata_ = metadata;
        if (!metadata.analysisEnabled()) {
            // The exceptions thrown in this block serve as early exits: the handler below clears
            // busy_ and shows their text in the error panel.
            throw UserApiException(inspirationText(this, QStringLiteral("analysisDisabled")));
        }
        const AiAgent agent = *metadata.agent();
        // Too long is refused before any profile or balance request.
        if (agent.exceedsInputLimit(record.content().value_or(QString()))) {
            throw UserApiException(
                inspirationText(this, QStringLiteral("tooLong"), {QString::number(agent.maxInputCharacters.value_or(0))}));
        }
        // The membership level is read after the profile reload so that it is current. With a
        // required level of 2, a level of 1 is refused and a level of 2 goes on.
        auto reloadingProfile = reloadAiProfile(*container);
        co_await std::move(reloadingProfile);
        if (!self) {
            co_return;
        }
        const qint64 level = aiMembershipLevel(*container);
        if (level < agent.requiredVipLevel) {
            throw UserApiException(
                inspirationText(this, QStringLiteral("vip"), {QString::number(agent.requiredVipLevel)}));
        }
        auto checking = ensureAiAgentBalance(this, *container, agent, level, true);
        const bool allowed = co_await std::move(checking);
        if (!self) {
            co_return;
        }
        // A refusal here ends the action without setting an error, in the same way as a declined
        // confirmation further down.
        if (!allowed) {
            busy_ = false;
            render();
            co_return;
        }
        const AppLocalizations texts = AppLocalizations::of(this);
        const QString billing = QStringList{aiPriceSummary(texts, agent.billingPolicy),
                                            aiBillingDetails(texts, agent.billingPolicy),
                                            inspirationText(this, QStringLiteral("vip"),
                                                            {QString::number(agent.requiredVipLevel)})}
                                    .join(QLatin1Char('\n'));
        auto asking = confirmInspiration(
            this, {.title = inspirationText(this, QStringLiteral("analyze")),
                   .text = inspirationText(this, QStringLiteral("analysisConfirm"), {agent.displayName}),
                   .yes = inspirationText(this, QStringLiteral("confirm")),
                   .more =
                       [billing] {
                           auto* lines = new QLabel(billing);
                           lines->setObjectName(QStringLiteral("inspiration-analysis-billing"));
                           lines->setWordWrap(true);
                           return lines;
                       },
                   .width = 500});
        const bool yes = co_await std::move(asking);
        if (!self) {
            co_return;
        }
        if (!yes) {
            busy_ = false;
            render();
            co_return;
        }
        auto starting = actions_->startAnalysis(record, metadata);
        co_await std::move(starting);
        if (!self) {
            co_return;
        }
    } catch (...) {
        if (self) {
            busy_ = false;
            showError(std::current_exception());
        }
        co_return;
    }
    // There is no await between this and stream() setting the flag again, so no click can slip in
    // between.
    busy_ = false;
    auto streaming = stream();
    co_await std::move(streaming);
}

// Does not test busy_ itself: callers clear the flag just before the call and rely on stream() to
// hold it until the run ends. The request must already be in the journal, either from
// startAnalysis() or from an earlier attempt.
QCoro::Task<> InspirationDetailPage::stream() {
    const auto self = guardOf(this);
    busy_ = true;
    streamedText_.clear();
    auto readingPending = actions_->pendingWrites({QStringLiteral("analysis:") + id_});
    std::vector<InspirationPendingWrite> analysisPending = co_await std::move(readingPending);
    if (!self) {
        co_return;
    }
    // Only the analysis entries are exchanged for what the journal holds now. Pin and delete
    // entries stay, so their effect on the buttons is not lost.
    std::erase_if(pending_, [](const InspirationPendingWrite& write) {
        return write.key.startsWith(QLatin1String("analysis:"));
    });
    pending_.insert(pending_.end(), analysisPending.begin(), analysisPending.end());
    render();
    // Events can arrive after the page has closed, so the callback holds a QPointer and checks it
    // instead of capturing the page itself.
    QPointer<InspirationDetailPage> page(this);
    auto running = settled(actions_->runAnalysis(
        id_,
        [page](const AiStreamEvent& event) {
            // Pieces are appended in order of arrival: "Hel" and then "lo" show as "Hello". Other
            // event types, and messages without content, are ignored.
            if (page && event.type == QLatin1String("message") && event.content) {
                page->streamedText_ += *event.content;
                page->streamed_->setText(page->streamedText_);
                // The first piece finds the label without a parent and renders once to place it.
                // Later pieces only set its text, which avoids rebuilding the column for each one.
                if (!page->streamed_->parent()) {
                    page->render();
                }
            }
        },
        std::make_shared<InspirationAnalysisCancel>()));
    const Settled<void> ran = co_await std::move(running);
    if (!self) {
        co_return;
    }
    if (ran.error) {
        failure_ = ran.error;
    }
    busy_ = false;
    if (!ran.error) {
        // The analysis is one of the discussions now.
        streamedText_.clear();
    }
    // Runs after success and failure alike: it fetches the discussions and the state of the
    // journal entry, and leaves failure_ in place.
    auto reloading = reload(true);
    co_await std::move(reloading);
}

}  // namespace verdane
