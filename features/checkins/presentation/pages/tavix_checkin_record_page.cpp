/*
 * Shows one submitted check-in record with its AI feedback, answers and revision history, and lets
 * the user request, copy or report that feedback. The record and its activity's definition come
 * from providers, the progress of a feedback request from the controller; a change in one of them
 * rebuilds the column through render(). Controller changes pass through showOutcomes() first,
 * which turns new events into messages. render() also decides from the record whether the
 * controller polls, and the destructor ends the polling. Work that runs past a callback is started
 * through tasks_ or guards the page with a QPointer.
 */
#include "features/checkins/presentation/pages/tavix_checkin_record_page.h"

#include "core/widgets/diagnostics/diagnostic_error_snack_bar.h"
#include "core/localization/app_inline_text.h"
#include "core/navigation/app_router.h"
#include "core/navigation/router_view.h"
#include "core/network/snapshots/cache_first.h"
#include "core/theme/app_theme.h"
#include "core/widgets/controls/ai_generated_notice.h"
#include "core/widgets/controls/ai_read_aloud_button_hook.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/feedback/app_progress_ring.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "features/agent_center/presentation/agent_plugin.h"
#include "features/checkins/application/checkin_editor_providers.h"
#include "features/checkins/application/checkin_record_controller.h"
#include "features/checkins/domain/checkin_feedback_rules.h"
#include "features/checkins/presentation/pages/checkin_share_page.h"
#include "features/checkins/presentation/widgets/checkin_icons.h"
#include "features/checkins/presentation/widgets/checkin_page_frame.h"
#include "features/checkins/presentation/widgets/tavix_feedback_dialog.h"
#include "features/tavix/application/tavix_providers.h"
#include "features/tavix/domain/tavix_texts.h"
#include "features/tavix/presentation/widgets/tavix_answer_list.h"
#include "features/tavix/presentation/widgets/tavix_ui.h"
#include "features/checkins/presentation/widgets/checkin_revision_history.h"
#include "features/course_services/presentation/pages/ai_feedback_page.h"

#include <QClipboard>
#include <QCoroSignal>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

constexpr char32_t kShareGlyph = 0xE80D;
constexpr char32_t kRecordReportGlyph = 0xE87F;  // feedback
constexpr char32_t kRecordHistoryGlyph = 0xE8B3;  // history

// The key is both the object name and the style selector, so the fill and the rounded corners
// apply to this card and not to frames nested in it. The fill is written through QColor::name(),
// which drops the alpha channel: a translucent colour comes out opaque.
QFrame* recordCard(const char* key, QWidget* content, const QColor& fill) {
    auto* card = new QFrame;
    card->setObjectName(QString::fromLatin1(key));
    card->setStyleSheet(QStringLiteral("QFrame#%1{background:%2;border-radius:14px;}").arg(QString::fromLatin1(key), fill.name()));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->addWidget(content);
    return card;
}

// Gives true only when the confirm button was pressed. A page that is already gone, the cancel
// button and a dialog that ends without an answer all give false, so nothing counts as consent by
// default. The parameters are taken by value because the coroutine still exists after its caller's
// expression has ended.
QCoro::Task<bool> confirmFeedbackCharge(QPointer<QWidget> page, QString maximum, QString balance) {
    if (!page) {
        co_return false;
    }
    const AppLocalizations texts = AppLocalizations::of(page);
    // The two-string arg() fills both places in one pass, so a percent sign inside an amount is
    // not taken for a placeholder. A maximum of 30 and a balance of 120 read "costs at most 30
    // points. Your balance is 120 points."
    const QString body = texts.pick(QStringLiteral("本次反馈最多扣除 %1 点，当前余额 %2 点。"),
                                    QStringLiteral("本次回饋最多扣除 %1 點，目前餘額 %2 點。"),
                                    QStringLiteral("This feedback costs at most %1 points. Your balance is %2 points."))
                             .arg(maximum, balance);
    const QString title = texts.pick(QStringLiteral("确认反馈扣费"), QStringLiteral("確認回饋扣費"), QStringLiteral("Confirm the charge"));
    const QString accept = texts.pick(QStringLiteral("确认并获取反馈"), QStringLiteral("確認並取得回饋"), QStringLiteral("Confirm and get feedback"));
    const QString cancel = texts.pick(QStringLiteral("取消"), QStringLiteral("取消"), QStringLiteral("Cancel"));
    auto asking = showAppAnchoredDialog(page, [title, body, accept, cancel] {
        auto* text = new QLabel(body);
        text->setObjectName(QStringLiteral("checkin-feedback-charge-text"));
        text->setWordWrap(true);
        auto* no = new QPushButton(cancel);
        no->setObjectName(QStringLiteral("checkin-feedback-cancel"));
        no->setFlat(true);
        auto* yes = new QPushButton(accept);
        yes->setObjectName(QStringLiteral("checkin-feedback-confirm"));
        QObject::connect(no, &QPushButton::clicked, no, [no] { closeAppDialog(no, false); });
        QObject::connect(yes, &QPushButton::clicked, yes, [yes] { closeAppDialog(yes, true); });
        return new AppAdaptiveAlertDialog({.title = AppDialogTitle(title), .content = text, .actions = {no, yes}});
    });
    const std::optional<QVariant> answer = co_await std::move(asking);
    co_return answer && answer->toBool();
}

}  // namespace

// The order matters: the controller and the share button must exist before the first render(),
// which uses both, and the frame's parameters refer to the button as well. The frame in turn must
// exist before anything can call render(), since that starts by resetting the frame's column.
TavixCheckinRecordPage::TavixCheckinRecordPage(ProviderContainer& container, QString recordId, bool followFeedback,
                                               QWidget* parent)
    : QWidget(parent), container_(container), recordId_(std::move(recordId)), followFeedback_(followFeedback) {
    setObjectName(QStringLiteral("tavix-checkin-record-page"));
    controller_ = makeCheckinRecordController(container_, recordId_);
    // The controller keeps this callback, so it holds a guarded pointer instead of the page
    // itself. If the page is gone when the question comes, the answer is false and no dialog
    // opens.
    const QPointer<QWidget> page(this);
    controller_->setConfirmCharge([page](QString maximum, QString balance) {
        return confirmFeedbackCharge(page, std::move(maximum), std::move(balance));
    });
    auto* share = new QToolButton;
    share->setObjectName(QStringLiteral("share-checkin-record"));
    share->setIcon(verdaneGlyphIcon(kShareGlyph, AppTheme::of(this)->scheme.onSurface, 22));
    share->setToolTip(appInlineText(this, "分享打卡", "分享打卡", "Share check-in"));
    share->setAutoRaise(true);
    // Stays hidden until render() has a record to share; a later failed read does not hide it
    // again.
    share->hide();
    shareAction_ = share;
    connect(share, &QToolButton::clicked, this, [this] {
        // The record is looked up at the click, so the share page gets the one cached now and not
        // the one from an earlier render. Without a cached record the click does nothing.
        const TavixCheckinRecord* record = cachedValueOrNull(container_.read(tavixCheckinRecordProvider(recordId_))->state());
        if (record) {
            openCheckinSharePage(this, container_, *record);
        }
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Inside these lambdas the plain name would mean this local variable, hence the explicit
    // this->reload().
    auto reload = [this] { return this->reload(); };
    frame_ = new CheckinPageFrame([this]() -> AppRefreshAppBar::Params { return {.title = appInlineText(this, "打卡记录", "打卡記錄", "Check-in record"),
                                   .refresh = [this] { return this->reload(); },
                                   .refreshTooltip = appInlineText(this, "刷新", "重新整理", "Refresh"),
                                   .actions = {shareAction_}}; },
                                  960, reload);
    layout->addWidget(frame_);
    frame_->centreTitleWhenExpanded();
    connect(frame_, &CheckinPageFrame::localeChanged, this, [this] { render(); });
    record_ = container_.listen(tavixCheckinRecordProvider(recordId_), [this] { render(); });
    // Outcomes are shown only on controller changes; a redraw for a new locale or a fresh record
    // does not go through showOutcomes().
    state_ = connect(controller_.get(), &StateNotifierBase::stateChanged, this, [this] {
        showOutcomes();
        render();
    });
    // Runs for every opened page, whatever followFeedback says, and before the page has looked at
    // the record; render() may start it a second time.
    tasks_.start(controller_->restorePendingFeedback());
    render();
}

// Ends when the provider is no longer loading, after a success and a failure alike, and shows no
// message itself: the record subscription redraws the page. The guard is tested first in the loop
// because container_ and recordId_ belong to the page, which may be destroyed during the wait.
QCoro::Task<> TavixCheckinRecordPage::reload() {
    const QPointer<TavixCheckinRecordPage> self(this);
    container_.invalidate(tavixCheckinRecordProvider(recordId_));
    while (self && container_.read(tavixCheckinRecordProvider(recordId_))->state().isLoading()) {
        // The provider is read anew for each turn, and one stateChanged need not mean the loading
        // is over, so a loop is needed rather than a single wait.
        auto changed = qCoro(container_.read(tavixCheckinRecordProvider(recordId_)).get(), &StateNotifierBase::stateChanged);
        co_await std::move(changed);
    }
}

// The controller is shared, so dropping this page's pointer need not destroy it. Polling is
// switched off explicitly, or another holder could keep it reloading a record that this page no
// longer shows.
TavixCheckinRecordPage::~TavixCheckinRecordPage() {
    if (controller_) {
        controller_->updatePolling(false);
    }
}

// Each serial stands for the latest event of its kind, and a message appears when it differs from
// the value last seen. If acceptedSerial goes from 0 to 1, the snack bar is shown; further state
// changes with the serial still at 1 show nothing. The new value is stored before the message
// opens, so a state change arriving meanwhile does not repeat it.
void TavixCheckinRecordPage::showOutcomes() {
    const CheckinRecordState& s = controller_->state();
    if (s.failureSerial != seenFailure_) {
        seenFailure_ = s.failureSerial;
        diagnosticErrorSnackBar(this, ErrorObject(s.failure), {.backgroundColor = AppTheme::of(this)->scheme.error});
    }
    if (s.acceptedSerial != seenAccepted_) {
        seenAccepted_ = s.acceptedSerial;
        RefreshSnackBar::show(this, appInlineText(this, "AI 反馈请求已受理", "AI 回饋請求已受理", "AI feedback request accepted"),
                              std::chrono::seconds(4));
    }
    if (s.insufficientSerial != seenInsufficient_) {
        seenInsufficient_ = s.insufficientSerial;
        AgentPlugin::showInsufficientPointsDialog(this, s.balance, s.required);
    }
}

// Rebuilds the column from nothing each time, so widgets made here must not hold anything that has
// to survive a redraw; that belongs in the page's fields, the controller or the providers.
void TavixCheckinRecordPage::render() {
    QVBoxLayout* column = frame_->resetColumn();
    const AsyncValue<TavixCheckinRecord>& value = container_.read(tavixCheckinRecordProvider(recordId_))->state();
    whenCached(
        value,
        [&](const TavixCheckinRecord& record) {
            shareAction_->show();
            // The activity is known only once a record has arrived, so its definition cannot be
            // subscribed to in the constructor. Comparing the ids keeps one subscription over many
            // redraws; a different id replaces it. The id is stored first, so a redraw set off
            // while subscribing does not subscribe again.
            if (watchedCheckin_ != record.checkinId) {
                watchedCheckin_ = record.checkinId;
                definition_ = container_.listen(tavixCheckinProvider(record.checkinId), [this] { render(); });
            }
            const TavixCheckin* definition =
                container_.read(tavixCheckinProvider(record.checkinId))->state().valueOrNull();
            // While the definition is loading or could not be read this is false, and no request
            // button appears. The subscription above redraws the page when the definition arrives.
            const bool available = definition && definition->feedbackMode != QStringLiteral("NONE");
            const AppLocalizations texts = AppLocalizations::of(this);

            auto* heading = new QWidget;
            auto* headingLayout = new QVBoxLayout(heading);
            headingLayout->setContentsMargins(0, 0, 0, 0);
            auto* row = new QHBoxLayout;
            row->addWidget(checkinIconInCircle(container_, record.checkinId, 26, AppTheme::of(this)->scheme.primary));
            auto* names = new QVBoxLayout;
            names->addWidget(checkinSectionLabel(record.checkinName, true));
            names->addWidget(checkinSectionLabel(formatTavixDateTime(texts, record.submittedAt)));
            row->addLayout(names, 1);
            row->addWidget(new TavixStatusChip(appInlineText(this, "已打卡", "已打卡", "Checked in"), QColor(0x2E7D32)));
            headingLayout->addLayout(row);
            if (record.periodSequence) {
                headingLayout->addWidget(checkinSectionLabel(tavixCheckinSequenceText(texts, record)));
            }
            column->addWidget(recordCard("checkin-record-heading", heading, AppTheme::of(this)->scheme.surfaceContainerLow));
            // Existing feedback is shown even if the activity no longer offers any: with feedback
            // present and mode NONE the card appears, but without the request button.
            if (record.feedback || available) {
                column->addWidget(feedbackCard(record, available));
            }
            auto* content = new QWidget;
            auto* contentLayout = new QVBoxLayout(content);
            contentLayout->setContentsMargins(0, 0, 0, 0);
            contentLayout->addWidget(checkinSectionLabel(appInlineText(this, "打卡内容", "打卡內容", "Check-in content"), true));
            contentLayout->addWidget(new TavixAnswerList(record.formSnapshot, record.answers));
            column->addWidget(recordCard("checkin-record-content", content, AppTheme::of(this)->scheme.surfaceContainerLow));
            if (record.sessionId) {
                column->addWidget(new CheckinRevisionHistory(container_, *record.sessionId, record.checkinId));
            }
            // Polling follows the record just drawn: each reload leads back here, and the first
            // record whose feedback is no longer in progress turns it off. The error and loading
            // branches leave the polling as it was.
            controller_->updatePolling(record.feedback && record.feedback->isInProgress());
            // A second restore, for a page opened to follow a feedback whose record arrived
            // without one. The flag is set before the task starts, because a controller change
            // during it can call render() again, and the restore would then be started repeatedly.
            if (followFeedback_ && !restoredOnce_ && !record.feedback) {
                restoredOnce_ = true;
                tasks_.start(controller_->restorePendingFeedback());
            }
            return 0;
        },
        [&](const std::exception_ptr& error) {
            // Retrying only invalidates the provider; the record subscription then brings the new
            // state to the page.
            column->addWidget(new TavixErrorView(error, [this] { container_.invalidate(tavixCheckinRecordProvider(recordId_)); }));
            return 0;
        },
        [&] {
            column->addWidget(new QuietReadPlaceholder, 0, Qt::AlignCenter);
            return 0;
        });
}

// Builds one of three cards, tested in this order: a succeeded feedback with its text, charge and
// report buttons; a feedback in progress with a notice only; and everything else with a message
// and, if the activity offers feedback, the request button. The first two return early, so a new
// request cannot be started from them.
QWidget* TavixCheckinRecordPage::feedbackCard(const TavixCheckinRecord& record, bool available) {
    const AppLocalizations texts = AppLocalizations::of(this);
    const AppColorScheme& scheme = AppTheme::of(this)->scheme;
    const CheckinRecordState& s = controller_->state();
    const std::optional<TavixCheckinFeedback>& feedback = record.feedback;
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* header = new QHBoxLayout;
    header->addWidget(checkinFeedbackIcon(container_, record.checkinId, scheme.primary, 22));
    header->addWidget(checkinSectionLabel(appInlineText(this, "AI 反馈", "AI 回饋", "AI feedback"), true), 1);
    const bool succeeded = feedback && feedback->isSucceeded();
    // Missing content becomes an empty string. A succeeded feedback without text still gets its
    // card, only without the copy button.
    const QString content = feedback ? feedback->content.value_or(QString()).trimmed() : QString();
    if (feedback) {
        // Success is tested first, then whether a retry is possible, which takes the error colour.
        // What remains, such as a running feedback that cannot be retried, takes the third colour.
        const QColor colour = succeeded ? QColor(0x2E7D32) : feedback->canRetry() ? scheme.error : QColor(0x5E35B1);
        header->addWidget(new TavixStatusChip(tavixFeedbackStatusText(texts, feedback->status), colour));
    }
    if (succeeded && !content.isEmpty()) {
        auto* copy = new QToolButton;
        copy->setObjectName(QStringLiteral("tavix-checkin-feedback-copy"));
        copy->setIcon(verdaneGlyphIcon(0xE14D, scheme.onSurface, 18));
        connect(copy, &QToolButton::clicked, this, [content] { QGuiApplication::clipboard()->setText(content); });
        header->addWidget(copy);
    }
    layout->addLayout(header);
    if (succeeded) {
        layout->addWidget(new AiGeneratedNotice(AiReadAloudRequest{.text = content}, *container_.read(aiReadAloudButtonFactoryProvider)));
        layout->addWidget(tavixMarkdownBody(content));
        layout->addWidget(checkinSectionLabel(checkinFeedbackChargeLine(texts, *feedback)));
        auto* reportButton = new QPushButton(
            appInlineText(this, "报告这个反馈的错误", "報告這個回饋的錯誤", "Report an error in this response"));
        reportButton->setObjectName(QStringLiteral("checkin-feedback-report"));
        reportButton->setProperty("buttonRole", QStringLiteral("outlined"));
        reportButton->setIcon(verdaneGlyphIcon(kRecordReportGlyph, scheme.primary, 18));
        // The click comes long after this call, when a reload may have replaced the record behind
        // the reference, so the handler keeps its own copy.
        const TavixCheckinRecord copy = record;
        connect(reportButton, &QPushButton::clicked, this, [this, copy] { report(copy); });
        auto* track = checkinTextButton(
            appInlineText(this, "查看错误报告的处理进度", "查看錯誤報告的處理進度", "Track this error report"),
            "checkin-feedback-track");
        track->setIcon(verdaneGlyphIcon(kRecordHistoryGlyph, scheme.primary, 18));
        connect(track, &QPushButton::clicked, this, [this] {
            // The router is looked up at the click; if the page is in no router view, nothing
            // happens.
            if (RouterView* view = RouterView::of(this)) {
                view->router().push(QStringLiteral("/practice/feedback"));
            }
        });
        auto* actions = new QHBoxLayout;
        actions->addStretch(1);
        actions->addWidget(reportButton);
        actions->addWidget(track);
        layout->addLayout(actions);
        return recordCard("checkin-feedback-card", body, scheme.primaryContainer);
    }
    if (feedback && feedback->isInProgress()) {
        layout->addWidget(checkinSectionLabel(appInlineText(this, "正在结合你的历史打卡生成反馈，页面会自动更新。",
                                                            "正在結合你的歷史打卡產生回饋，頁面會自動更新。",
                                                            "Feedback is being generated using your check-in history. "
                                                            "This page will update automatically.")));
        return recordCard("checkin-feedback-card", body, scheme.surfaceContainerLow);
    }
    // The feedback's own error message takes precedence over both general texts, so a failed
    // request shows its reason even where a new one can be made.
    QString message;
    if (feedback && feedback->errorMessage) {
        message = *feedback->errorMessage;
    } else if (available) {
        message = appInlineText(this, "你可以获取针对本次打卡的智能反馈；收费反馈会先展示报价。",
                                "你可以取得針對本次打卡的智能回饋；收費回饋會先顯示報價。",
                                "You can get AI feedback for this check-in. Paid feedback will show a quote first.");
    } else {
        // render() asks for this card only with feedback or an available activity, so this text
        // needs a feedback that has neither succeeded nor is in progress, carries no error
        // message, and whose activity offers none or has no loaded definition yet.
        message = appInlineText(this, "此项打卡未配置 AI 反馈。", "此項打卡未設定 AI 回饋。",
                                "AI feedback is not configured for this activity.");
    }
    layout->addWidget(checkinSectionLabel(message));
    if (available) {
        QWidget* lead = nullptr;
        // The ring or the icon goes inside the filled button, hence the onPrimary colour for both.
        if (s.busy) {
            auto* ring = new AppProgressRing(18, 2);
            ring->setObjectName(QStringLiteral("checkin-feedback-request-busy"));
            ring->setColor(scheme.onPrimary);
            lead = ring;
        } else {
            lead = checkinFeedbackIcon(container_, record.checkinId, scheme.onPrimary, 18);
            lead->setObjectName(QStringLiteral("checkin-feedback-request-icon"));
        }
        // A held request changes only the label; both labels start the same startFeedbackFlow(),
        // and the controller tells the cases apart.
        auto* request = checkinFilledButton(s.held() ? appFeatureText(this, QStringLiteral("恢复上次反馈"))
                                                     : appFeatureText(this, QStringLiteral("获取反馈")),
                                            "checkin-feedback-request", lead);
        // Disabled while a request is running, so a second click cannot start another flow. The
        // controller's next state change redraws the card and sets this again.
        request->setEnabled(!s.busy);
        connect(request, &QPushButton::clicked, this, [this] { tasks_.start(controller_->startFeedbackFlow()); });
        layout->addWidget(tavixAdaptiveAction(request, this));
    }
    return recordCard("checkin-feedback-card", body, scheme.surfaceContainerLow);
}

// Takes one of two ways: feedback with an invocation id opens the page for that invocation, other
// feedback is reported through the dialog under its own feedback id. A record without succeeded
// feedback is ignored.
void TavixCheckinRecordPage::report(const TavixCheckinRecord& record) {
    if (!record.feedback || !record.feedback->isSucceeded()) {
        return;
    }
    if (record.feedback->invocationId) {
        // Feedback an AI invocation wrote is reported on that invocation's page.
        ProviderContainer* owner = &container_;
        // The page builder gets the container's address and a copy of the id, so it depends
        // neither on this page nor on the record reference.
        const QString invocation = *record.feedback->invocationId;
        tasks_.start(
            pushAppPage(this, [owner, invocation] { return AiFeedbackPage::forInvocation(*owner, invocation); }));
        return;
    }
    const QString title = record.checkinName + appInlineText(this, " · AI 反馈", " · AI 回饋", " · AI feedback");
    const QPointer<TavixCheckinRecordPage> page(this);
    ProviderContainer* container = &container_;
    showTavixFeedbackDialog(this, container_, QStringLiteral("CHECKIN_FEEDBACK"), record.feedback->feedbackId, title)
        .then([page, container](std::optional<TavixTicket> ticket) {
            // The dialog may end after the page is gone, or without a ticket when nothing was
            // submitted; in both cases the ticket list stays as it is and no message appears.
            if (!page || !ticket) {
                return;
            }
            // The cached list was read before this ticket existed, so it is dropped and the next
            // read includes the new report.
            container->invalidate(tavixFeedbackTicketsProvider(1));
            // It stays: the way to the report's progress is in it.
            RefreshSnackBar::show(
                page, appInlineText(page, "错误报告已提交", "錯誤報告已提交", "Error report submitted"),
                RefreshSnackBarOptions{.persistent = true,
                                       .action = SnackBarAction{appInlineText(page, "查看进度", "查看進度", "View progress"),
                                                                [page] {
                                                                    // The persistent message can still be there after
                                                                    // the page has been destroyed, so the guard is
                                                                    // tested again at the click.
                                                                    if (RouterView* view = page ? RouterView::of(page) : nullptr) {
                                                                        view->router().push(QStringLiteral("/practice/feedback"));
                                                                    }
                                                                }}});
        });
}

}  // namespace verdane
