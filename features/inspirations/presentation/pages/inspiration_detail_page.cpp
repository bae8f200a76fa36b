#include "features/inspirations/presentation/pages/inspiration_detail_page.h"

#include "core/di/guard.h"
#include "core/localization/app_inline_text.h"
#include "core/localization/app_localizations.h"
#include "core/messages/feature_error.h"
#include "core/navigation/app_router.h"
#include "core/navigation/router_view.h"
#include "core/theme/app_typography.h"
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
            widget->hide();
            widget->deleteLater();
        } else if (QLayout* nested = item->layout()) {
            clearInspirationLayout(nested);
        }
        delete item;
    }
}

}  // namespace

const Provider<InspirationDiscussionChat> inspirationDiscussionChatProvider{
    "inspirationDiscussionChatProvider", [](Ref&) { return std::make_shared<InspirationDiscussionChat>(); }};

InspirationDetailPage::InspirationDetailPage(ProviderContainer& container, QString id, QWidget* parent)
    : QWidget(parent), container_(container), actions_(InspirationPageActions::of(container)), id_(std::move(id)) {
    setObjectName(QStringLiteral("inspiration-detail"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new AppRefreshAppBar({.title = inspirationText(this, QStringLiteral("inspiration")),
                                           .refresh = [this] { return reload(true); }}));
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(24, 16, 24, 24);
    column_->setSpacing(12);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    streamed_ = new QLabel;
    streamed_->setObjectName(QStringLiteral("inspiration-analysis-text"));
    streamed_->setWordWrap(true);
    error_ = new QLabel;
    error_->setObjectName(QStringLiteral("inspiration-detail-error"));
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: #c62828;"));
    if (actions_) {
        actions_->watchDrafts(this, [this] { reload(false).then([] {}); });
        reload(false).then([guard = QPointer<InspirationDetailPage>(this)] {
            if (guard) {
                guard->reload(true).then([] {});
            }
        });
    }
}

void InspirationDetailPage::showError(std::exception_ptr error) {
    error_->setText(featureError(AppLocalizations::of(this), error));
}

void InspirationDetailPage::go(const QString& location) {
    if (RouterView* view = RouterView::of(this)) {
        view->router().push(location);
    }
}

QCoro::Task<> InspirationDetailPage::reload(bool live) {
    const auto self = guardOf(this);
    const std::shared_ptr<InspirationPageActions> actions = actions_;
    // The page may close during any of the reads: they use copies, never its members.
    const QString id = id_;
    try {
        std::optional<InspirationRecord> record;
        try {
            auto reading = actions->record(id, !live);
            record = co_await std::move(reading);
        } catch (...) {
            if (live) {
                throw;
            }
        }
        auto readingDraft = actions->draftOf(id);
        std::optional<Json> draft = co_await std::move(readingDraft);
        auto readingPending = actions->pendingWrites(
            {QStringLiteral("pin:") + id, QStringLiteral("delete:") + id, QStringLiteral("analysis:") + id});
        std::vector<Json> pending = co_await std::move(readingPending);
        std::vector<InspirationDiscussion> discussions;
        if (live) {
            try {
                auto readingDiscussions = actions->discussions(id);
                discussions = co_await std::move(readingDiscussions);
            } catch (...) {
            }
        }
        if (!self) {
            co_return;
        }
        if (record) {
            record_ = record;
        }
        draft_ = draft;
        pending_ = std::move(pending);
        if (live) {
            discussions_ = std::move(discussions);
        }
        render();
    } catch (...) {
        if (self) {
            showError(std::current_exception());
            render();
        }
    }
}

void InspirationDetailPage::render() {
    streamed_->setParent(nullptr);
    error_->setParent(nullptr);
    clearInspirationLayout(column_);
    column_->addWidget(error_);
    if (!record_) {
        column_->addStretch();
        return;
    }
    const InspirationRecord& record = *record_;
    auto* date = new QLabel(inspirationDate(this, record.recordedAt()));
    setAppTextStyle(date, AppTextStyle::labelLarge);
    column_->addWidget(date);
    const QString title = record.title().value_or(QString()).trimmed();
    auto* heading = new PlainTextLabel(title.isEmpty() ? inspirationText(this, QStringLiteral("untitled")) : title);
    heading->setObjectName(QStringLiteral("inspiration-detail-title"));
    heading->setWordWrap(true);
    setAppTextStyle(heading, AppTextStyle::headlineSmall);
    column_->addWidget(heading);
    column_->addWidget(new InspirationTagChips(record.tags(), false));
    if (record.deleted()) {
        column_->addWidget(new QLabel(featureError(AppLocalizations::of(this), QStringLiteral("这条灵感已删除"))));
    } else {
        column_->addWidget(new AppDocumentMarkdown(record.content().value_or(QString()), false));
    }
    // A draft of this record waiting for the sync locks the actions until it is delivered.
    const bool queued = draft_ && draft_->value("syncState", Json()) != Json("draft");
    if (draft_) {
        auto* note =
            new QLabel(inspirationText(this, queued ? QStringLiteral("ideaAutoSync") : QStringLiteral("ideaDraft")));
        note->setObjectName(QStringLiteral("inspiration-detail-draft"));
        column_->addWidget(note);
    }
    auto* row = new QHBoxLayout;
    auto addAction = [&](const QString& key, const char* name, std::function<void()> run) {
        auto* button = new QPushButton(inspirationText(this, key));
        button->setObjectName(QLatin1String(name));
        button->setEnabled(!queued && !busy_ && !record.deleted());
        connect(button, &QPushButton::clicked, this, std::move(run));
        row->addWidget(button);
    };
    addAction(QStringLiteral("editIdea"), "inspiration-detail-edit", [this] {
        showInspirationEditor(this, container_, std::nullopt, id_)
            .then([guard = QPointer<InspirationDetailPage>(this)] {
                if (guard) {
                    guard->reload(true).then([] {});
                }
            });
    });
    addAction(record.pinned() ? QStringLiteral("unpinIdea") : QStringLiteral("pinIdea"), "inspiration-detail-pin",
              [this] { togglePin().then([] {}); });
    addAction(QStringLiteral("delete"), "inspiration-detail-delete", [this] { remove().then([] {}); });
    addAction(QStringLiteral("analyze"), "inspiration-detail-analyze", [this] { analyze().then([] {}); });
    row->addStretch();
    column_->addLayout(row);
    for (const Json& entry : pending_) {
        const QString key = json::toQt(entry.value("key", ""));
        const bool rejected = entry.value("rejected", false);
        auto* card = new QFrame;
        card->setObjectName(QStringLiteral("inspiration-recovery:") + key);
        card->setFrameShape(QFrame::StyledPanel);
        auto* line = new QHBoxLayout(card);
        line->addWidget(
            new QLabel(inspirationText(this, rejected ? QStringLiteral("rejected") : QStringLiteral("pending"))), 1);
        auto* act = new QPushButton(
            inspirationText(this, rejected ? QStringLiteral("reviewLatest") : QStringLiteral("recover")));
        connect(act, &QPushButton::clicked, this, [this, key, rejected] { settle(key, rejected).then([] {}); });
        line->addWidget(act);
        column_->addWidget(card);
    }
    if (!streamedText_.isEmpty()) {
        streamed_->setText(streamedText_);
        column_->addWidget(streamed_);
    }
    if (!discussions_.empty()) {
        auto* heading2 = new QLabel(inspirationText(this, QStringLiteral("discussions")));
        setAppTextStyle(heading2, AppTextStyle::titleMedium);
        column_->addWidget(heading2);
        for (const InspirationDiscussion& discussion : discussions_) {
            auto* open = new QPushButton(discussion.sourceTitle().value_or(discussion.id()) + QStringLiteral(" · ") +
                                         discussion.status());
            open->setObjectName(QStringLiteral("inspiration-discussion:") + discussion.id());
            const QString location = inspirationDiscussionLocation(id_, discussion.id());
            connect(open, &QPushButton::clicked, this, [this, location] { go(location); });
            column_->addWidget(open);
        }
    }
    column_->addStretch();
}

QCoro::Task<> InspirationDetailPage::togglePin() {
    if (!record_ || busy_) {
        co_return;
    }
    const auto self = guardOf(this);
    busy_ = true;
    render();
    try {
        auto pinning = actions_->setPinned(record_->id(), record_->version(), !record_->pinned());
        const InspirationRecord pinned = co_await std::move(pinning);
        if (!self) {
            co_return;
        }
        record_ = pinned;
        raiseInspirationCounter(container_, inspirationRefreshProvider);
    } catch (...) {
        if (self) {
            showError(std::current_exception());
        }
    }
    if (self) {
        busy_ = false;
        auto reloading = reload(false);
        co_await std::move(reloading);
    }
}

QCoro::Task<> InspirationDetailPage::remove() {
    if (!record_) {
        co_return;
    }
    const auto self = guardOf(this);
    auto asking =
        confirmInspiration(this, {.title = inspirationText(this, QStringLiteral("deleteIdea")),
                                  .text = record_->title().value_or(QString()),
                                  .yes = inspirationText(this, QStringLiteral("delete"))});
    const bool yes = co_await std::move(asking);
    if (!self || !yes) {
        co_return;  // a cancelled confirmation journals nothing
    }
    try {
        auto deleting = actions_->deleteRecord(*record_);
        co_await std::move(deleting);
        if (!self) {
            co_return;
        }
        raiseInspirationCounter(container_, inspirationRefreshProvider);
        if (RouterView* view = RouterView::of(this); view && view->router().canPop()) {
            view->router().pop();
        }
    } catch (...) {
        if (self) {
            showError(std::current_exception());
            reload(false).then([] {});
        }
    }
}

QCoro::Task<> InspirationDetailPage::settle(QString key, bool rejected) {
    const auto self = guardOf(this);
    try {
        if (key.startsWith(QLatin1String("analysis:"))) {
            if (rejected) {
                auto releasing = actions_->releaseRejectedAnalysis(id_);
                co_await std::move(releasing);
            } else {
                auto recovering = actions_->recoverAnalysis(id_);
                co_await std::move(recovering);
            }
        } else if (rejected) {
            auto releasing = actions_->release(key);
            co_await std::move(releasing);
        } else {
            auto recovering = actions_->recover(key);
            co_await std::move(recovering);
        }
    } catch (...) {
        if (self) {
            showError(std::current_exception());
        }
    }
    if (self) {
        auto reloading = reload(true);
        co_await std::move(reloading);
    }
}

QCoro::Task<> InspirationDetailPage::analyze() {
    if (!record_ || busy_) {
        co_return;
    }
    const auto self = guardOf(this);
    ProviderContainer* container = &container_;
    const InspirationRecord record = *record_;
    busy_ = true;
    error_->clear();
    try {
        auto readingMetadata = actions_->metadata();
        const InspirationMetadata metadata = co_await std::move(readingMetadata);
        if (!self) {
            co_return;
        }
        if (!metadata.analysisEnabled()) {
            throw UserApiException(QStringLiteral("灵感分析暂未开放"));
        }
        const AiAgent agent = *metadata.agent();
        // Too long is refused before any profile or balance request.
        if (agent.exceedsInputLimit(record.content().value_or(QString()))) {
            throw UserApiException(QStringLiteral("正文超过助手输入上限，记录已保留"));
        }
        auto reloadingProfile = reloadAiProfile(*container);
        co_await std::move(reloadingProfile);
        if (!self) {
            co_return;
        }
        const qint64 level = aiMembershipLevel(*container);
        if (level < agent.requiredVipLevel) {
            AgentPlugin::showInsufficientSubscriptionLevelDialog(this, level, agent.requiredVipLevel);
            busy_ = false;
            co_return;
        }
        auto checking = ensureAiAgentBalance(this, *container, agent, level, true);
        const bool allowed = co_await std::move(checking);
        if (!self || !allowed) {
            if (self) {
                busy_ = false;
            }
            co_return;
        }
        auto asking =
            confirmInspiration(this, {.title = agent.displayName,
                                      .text = aiPriceSummary(AppLocalizations::of(this), agent.billingPolicy),
                                      .yes = inspirationText(this, QStringLiteral("analyze"))});
        const bool yes = co_await std::move(asking);
        if (!self) {
            co_return;
        }
        if (!yes) {
            busy_ = false;
            co_return;
        }
        auto starting = actions_->startAnalysis(record, metadata);
        co_await std::move(starting);
        if (!self) {
            co_return;
        }
        streamedText_.clear();
        render();
        QPointer<InspirationDetailPage> page(this);
        auto running = actions_->runAnalysis(
            record.id(),
            [page](const AiStreamEvent& event) {
                if (page && event.type == QLatin1String("message") && event.content) {
                    page->streamedText_ += *event.content;
                    page->streamed_->setText(page->streamedText_);
                    if (!page->streamed_->parent()) {
                        page->render();
                    }
                }
            },
            std::make_shared<InspirationAnalysisCancel>());
        co_await std::move(running);
    } catch (...) {
        if (self) {
            showError(std::current_exception());
        }
    }
    if (self) {
        busy_ = false;
        auto reloading = reload(true);
        co_await std::move(reloading);
    }
}

InspirationDiscussionPage::InspirationDiscussionPage(ProviderContainer& container, QString id, QString conversationId,
                                                     QWidget* parent)
    : QWidget(parent),
      container_(container),
      actions_(InspirationPageActions::of(container)),
      id_(std::move(id)),
      conversationId_(std::move(conversationId)) {
    setObjectName(QStringLiteral("inspiration-discussion"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(24, 16, 24, 24);
    if (actions_) {
        load().then([] {});
    }
}

QCoro::Task<> InspirationDiscussionPage::load() {
    const auto self = guardOf(this);
    try {
        auto reading = actions_->discussion(id_, conversationId_);
        const InspirationDiscussion discussion = co_await std::move(reading);
        if (!self) {
            co_return;
        }
        const auto chat = container_.read(inspirationDiscussionChatProvider);
        if (chat && chat->build && discussion.canContinue()) {
            column_->addWidget(chat->build(container_, discussion), 1);
            co_return;
        }
        auto* title = new QLabel(inspirationText(this, QStringLiteral("inspirationDiscussion")));
        setAppTextStyle(title, AppTextStyle::headlineSmall);
        column_->addWidget(title);
        auto* source = new QLabel(inspirationText(this, QStringLiteral("sourceSnapshot")) + QStringLiteral(" · ") +
                                  discussion.sourceTitle().value_or(QString()));
        setAppTextStyle(source, AppTextStyle::titleMedium);
        column_->addWidget(source);
        column_->addWidget(new AppDocumentMarkdown(discussion.sourceContent().value_or(QString()), false));
        auto* status = new QLabel(discussion.status());
        status->setObjectName(QStringLiteral("inspiration-discussion-status"));
        column_->addWidget(status);
        column_->addStretch();
    } catch (...) {
        if (self) {
            auto* error = new QLabel(featureError(AppLocalizations::of(this), std::current_exception()));
            error->setWordWrap(true);
            column_->addWidget(error);
        }
    }
}

}  // namespace verdane
