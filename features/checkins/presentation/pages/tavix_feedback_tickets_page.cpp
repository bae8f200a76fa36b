/*
 * Lists the user's error reports as expandable cards, loaded page by page. `build()` creates the
 * whole list with its loader, keys and card builder, and replaces the previous one; it runs at
 * construction and again when the user, the language or the loaded assignment scores change. The
 * scores come from a separate provider and are reduced to a lookup that lets a card show a grade
 * against its maximum credits. Because that lookup is copied into the list, new scores need a new
 * list.
 */
#include "features/checkins/presentation/pages/tavix_feedback_tickets_page.h"

#include "core/layout/adaptive_layout.h"
#include "core/localization/app_inline_text.h"
#include "core/theme/app_theme.h"
#include "core/widgets/controls/app_copy_button.h"
#include "core/widgets/paged_list/paged_list.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "features/auth/application/auth_providers.h"
#include "features/checkins/application/checkin_reads.h"
#include "features/checkins/presentation/widgets/checkin_page_frame.h"
#include "features/tavix/application/tavix_providers.h"
#include "features/tavix/domain/tavix_texts.h"
#include "features/tavix/presentation/widgets/tavix_ui.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

constexpr int kTicketsMaxWidth = 1180;

// Turns the service's page into the shape the list expects, passing on the items and the last-page
// flag. `reads` is taken by value so that the coroutine owns its copy while suspended.
QCoro::Task<AppListPage<TavixTicket>> ticketsListPage(CheckinReads reads, int page) {
    auto loading = reads.tickets(page);
    const TavixPage<TavixTicket> answer = co_await std::move(loading);
    co_return AppListPage<TavixTicket>{answer.content, answer.last};
}

}  // namespace

// Keys are grade ids as text because tickets name their target by a string. A published grade 91
// on an assignment of 5 credits gives "91" to "5".
QHash<QString, QString> tavixTicketCreditsLookup(ProviderContainer& container) {
    QHash<QString, QString> credits;
    const AsyncValue<QList<TavixAssignmentScoreItem>>& scores = container.read(tavixAssignmentScoresProvider)->state();
    // While no scores are available the result is an empty hash, not an error; the cards then
    // leave out the grade.
    if (const QList<TavixAssignmentScoreItem>* items = scores.valueOrNull()) {
        for (const TavixAssignmentScoreItem& item : *items) {
            // An assignment without a published grade has no id to look up and is skipped.
            if (item.submission.currentPublishedGrade) {
                credits.insert(QString::number(item.submission.currentPublishedGrade->gradeId), item.maxCredits.text());
            }
        }
    }
    return credits;
}

// Builds a collapsed card: title, status and context stay visible, and the header button toggles
// the rest. Texts and colours are fixed here, so a change of language needs a new card.
QWidget* makeTavixTicketCard(const TavixTicket& ticket, const QHash<QString, QString>& credits, const QWidget* context) {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("tavix-ticket-card"));
    card->setFrameShape(QFrame::StyledPanel);
    const AppLocalizations texts = AppLocalizations::of(context);
    const AppColorScheme& scheme = AppTheme::of(context)->scheme;
    auto* layout = new QVBoxLayout(card);
    auto* header = new QToolButton;
    header->setObjectName(QStringLiteral("tavix-ticket-toggle"));
    header->setCheckable(true);
    header->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // A report whose target has no title is named by its own number, for example "Error report
    // #12".
    const QString title = ticket.targetSummary.title.isEmpty()
                              ? texts.pick(QStringLiteral("错误报告 #"), QStringLiteral("錯誤報告 #"), QStringLiteral("Error report #")) +
                                    QString::number(ticket.ticketId)
                              : ticket.targetSummary.title;
    header->setText((ticket.targetType == QStringLiteral("ASSIGNMENT_GRADE") ? QStringLiteral("📝 ") : QStringLiteral("✨ ")) + title);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    auto* top = new QHBoxLayout;
    top->addWidget(header, 1);
    // The colour depends on the status code, while the chip's wording is the ticket's own
    // `statusText`. A code other than these two gets the primary colour.
    const QColor chipColour = ticket.status == QStringLiteral("CLOSED")         ? scheme.outline
                              : ticket.status == QStringLiteral("ACKNOWLEDGED") ? QColor(0xEF6C00)
                                                                                : scheme.primary;
    top->addWidget(new TavixStatusChip(ticket.statusText, chipColour));
    layout->addLayout(top);
    if (ticket.targetSummary.context) {
        layout->addWidget(checkinSectionLabel(*ticket.targetSummary.context));
    }
    // Everything that expands sits in this one widget, so a single visibility switch covers it.
    auto* details = new QWidget;
    auto* detailLayout = new QVBoxLayout(details);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    detailLayout->addWidget(divider);
    auto* content = new QHBoxLayout;
    content->addWidget(tavixMarkdownBody(ticket.content), 1);
    // The button receives the report's Markdown source, not the rendered text shown beside it.
    auto* copy = new AppCopyButton(ticket.content);
    copy->setObjectName(QStringLiteral("tavix-ticket-copy-") + QString::number(ticket.ticketId));
    content->addWidget(copy, 0, Qt::AlignTop);
    detailLayout->addLayout(content);
    QString facts;
    // `value()` gives an empty string for an unknown id, which covers both a target without a
    // published grade and scores that have not arrived.
    const QString maxCredits = credits.value(ticket.targetId);
    // The grade is shown only when both numbers are known. A score text of "4" with "5" credits
    // reads "Grade: 4/5 credits · " and the result time follows on the same line.
    if (ticket.targetSummary.score && !maxCredits.isEmpty()) {
        facts += texts.pick(QStringLiteral("成绩："), QStringLiteral("成績："), QStringLiteral("Grade: ")) +
                 tavixScoreText(*ticket.targetSummary.score) + u'/' + maxCredits +
                 texts.pick(QStringLiteral("学分"), QStringLiteral("學分"), QStringLiteral(" credits")) + QStringLiteral(" · ");
    }
    facts += texts.pick(QStringLiteral("结果时间："), QStringLiteral("結果時間："), QStringLiteral("Result time: ")) +
             formatTavixDateTime(texts, ticket.targetSummary.occurredAt);
    detailLayout->addWidget(checkinSectionLabel(facts));
    detailLayout->addWidget(checkinSectionLabel(texts.pick(QStringLiteral("提交于 "), QStringLiteral("提交於 "), QStringLiteral("Submitted ")) +
                                                formatTavixDateTime(texts, ticket.createdAt)));
    // The header starts unchecked, so the details must start hidden for the first click to open
    // them.
    details->hide();
    QObject::connect(header, &QToolButton::toggled, details, &QWidget::setVisible);
    layout->addWidget(details);
    return card;
}

// The bar is added before the first `build()`, which appends the list to the same layout and so
// lands below it.
TavixFeedbackTicketsPage::TavixFeedbackTicketsPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("tavix-feedback-tickets-page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    bar_ = makeBar();
    layout->addWidget(bar_);
    // The user id is part of the list's query, so another user needs a newly built list.
    user_ = container_.listen(currentUserIdProvider, [this] { build(); });
    // Loading states are skipped because a rebuild discards the whole list, including which cards
    // are open. It is done once the scores have settled, whether or not they loaded.
    scores_ = container_.listen(tavixAssignmentScoresProvider, [this] {
        if (!container_.read(tavixAssignmentScoresProvider)->state().isLoading()) {
            build();
        }
    });
    build();
}

// Makes a bar in the current language; the caller puts it into the layout.
QWidget* TavixFeedbackTicketsPage::makeBar() {
    return new AppRefreshAppBar({.title = appInlineText(this, "我上报的错误", "我上報的錯誤", "Report an error"),
                                 .refresh = [this]() -> QCoro::Task<> {
                                     // `list_` is read at the time of the refresh, since `build()`
                                     // may have replaced the list after the bar was made. Before
                                     // the first build it is null and the cast gives null too.
                                     if (auto* list = qobject_cast<AppPagedListState*>(list_)) {
                                         return list->refresh();
                                     }
                                     // This lambda is not a coroutine itself, so with nothing to
                                     // refresh it has to hand back a task that finishes at once.
                                     return QCoro::Task<>([]() -> QCoro::Task<> { co_return; }());
                                 },
                                 .refreshTooltip = appInlineText(this, "刷新", "重新整理", "Refresh")});
}

void TavixFeedbackTicketsPage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // `bar_` is null until the constructor has made it, and there is nothing to replace before
    // then.
    if (event->type() == QEvent::LocaleChange && bar_) {
        QWidget* fresh = makeBar();
        // Swapping in place keeps the bar above the list; removing and adding it would put it at
        // the bottom.
        layout()->replaceWidget(bar_, fresh);
        bar_->deleteLater();
        bar_ = fresh;
        // The cards hold finished strings, so they must be built again to change language.
        build();
    }
}

// Replaces the list and everything it captured. Scroll position and opened cards are not carried
// over.
void TavixFeedbackTicketsPage::build() {
    // Deleting null is harmless on the first call. Later, `listFrame_` and `list_` must not be
    // used until they are assigned again below.
    delete listFrame_;
    const CheckinReads reads = checkinReads(container_);
    const QHash<QString, QString> credits = tavixTicketCreditsLookup(container_);
    // The refresh callback captures this pointer instead of `this`, so it does not depend on the
    // page object. The container has to outlive the list.
    ProviderContainer* container = &container_;
    AppPagedList<TavixTicket>::Params params;
    // Including the user id keeps the queries of different users apart.
    params.query = Json{{"user", json::toStd(*container_.read(currentUserIdProvider))}};
    params.cacheNamespace = QStringLiteral("tavix-feedback-tickets");
    params.legacySnapshotKey = [](int page) { return tavixSnapshotKey(QStringLiteral("listFeedbackTickets"), QString::number(page)); };
    params.loadPage = [reads](int page) { return ticketsListPage(reads, page); };
    params.itemKey = [](const TavixTicket& ticket) { return QString::number(ticket.ticketId); };
    // The card builder holds its own copy of the credits as they were at this build. Scores that
    // arrive later reach the cards only through the constructor's listener, which builds a new
    // list.
    params.itemBuilder = [credits](QWidget* context, const TavixTicket& ticket) { return makeTavixTicketCard(ticket, credits, context); };
    params.emptyView = [this] {
        return new TavixEmptyView(QStringLiteral("support_agent"), appInlineText(this, "暂无错误报告", "暫無錯誤報告", "No error reports"),
                                  appInlineText(this, "可以在正式作业评分或打卡 AI 回复页面报告错误。", "可以在正式作業評分或打卡 AI 回覆頁面報告錯誤。",
                                                "Report errors from published grades or check-in AI responses."));
    };
    // Invalidates the scores along with the tickets but does not wait for them. When they have
    // settled, the scores listener calls `build()`, so a refresh can end with a fresh list.
    params.onRefresh = [container]() -> QCoro::Task<> {
        container->invalidate(tavixAssignmentScoresProvider);
        return QCoro::Task<>([]() -> QCoro::Task<> { co_return; }());
    };
    auto* list = new AppPagedList<TavixTicket>(std::move(params));
    list->setObjectName(QStringLiteral("tavix-feedback-tickets"));
    list_ = list;
    listFrame_ = new AdaptiveContentFrame(list, kTicketsMaxWidth);
    layout()->addWidget(listFrame_);
    // Gives the list the height that the bar leaves over.
    static_cast<QVBoxLayout*>(layout())->setStretchFactor(listFrame_, 1);
}

}  // namespace verdane
