/*
 * Loads one discussion and shows it either in a conversation view supplied through a provider or
 * on a read-only screen. The fields loading_, error_ and discussion_ hold the outcome, and
 * render() rebuilds the screen from them after each change. Handing over is final: from then on
 * render() returns at once and the supplied view stays. Loading, retrying and a change of language
 * all go through the same render().
 */
#include "features/inspirations/presentation/pages/inspiration_discussion_page.h"

#include "core/di/guard.h"
#include "core/widgets/diagnostics/operation_error_panel.h"
#include "core/layout/adaptive_layout.h"
#include "core/navigation/app_router.h"
#include "core/navigation/router_view.h"
#include "core/platform/settled.h"
#include "core/theme/app_typography.h"
#include "core/widgets/markdown/app_markdown_body.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "features/inspirations/application/inspiration_locations.h"
#include "features/inspirations/application/inspiration_page_actions.h"
#include "features/inspirations/presentation/widgets/inspiration_views.h"

#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace verdane {

// The default value has an empty build function, which render() checks before calling. An override
// that sets build turns the handover on.
const Provider<InspirationDiscussionChat> inspirationDiscussionChatProvider{
    "inspirationDiscussionChatProvider", [](Ref&) { return std::make_shared<InspirationDiscussionChat>(); }};

// Renders once before loading, so the placeholder is there from the start; loading_ begins as
// true.
InspirationDiscussionPage::InspirationDiscussionPage(ProviderContainer& container, QString id, QString conversationId,
                                                     QWidget* parent)
    : QWidget(parent),
      container_(container),
      actions_(InspirationPageActions::of(container)),
      id_(std::move(id)),
      conversationId_(std::move(conversationId)) {
    setObjectName(QStringLiteral("inspiration-discussion"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    render();
    if (actions_) {
        tasks_.start(load());
    }
}

// A deleted discussion or one without an agent code stays here whatever its status. Otherwise
// being continuable is enough, and a running one qualifies even if it cannot be continued yet.
bool InspirationDiscussionPage::handsOver(const InspirationDiscussion& discussion) {
    return !discussion.deleted() && discussion.agentCode() &&
           (discussion.canContinue() || discussion.status() == QLatin1String("RUNNING"));
}

// The base class handles the event first, so the new locale is in effect when the texts are built
// again.
bool InspirationDiscussionPage::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // The texts follow the window's language, which a page learns once it is placed in it.
    if (event->type() == QEvent::LocaleChange && !handedOver_) {
        render();
    }
    return handled;
}

// Serves the first read and each retry from the error panel. settled() turns a failure into a
// value with an error, so success and failure take the same path and loading_ is reset in both.
QCoro::Task<> InspirationDiscussionPage::load() {
    const auto self = guardOf(this);
    loading_ = true;
    error_ = nullptr;
    render();
    auto reading = settled(actions_->discussion(id_, conversationId_));
    Settled<InspirationDiscussion> discussion = co_await std::move(reading);
    // The page may have been closed during the read; no member may be used then.
    if (!self) {
        co_return;
    }
    loading_ = false;
    error_ = discussion.error;
    discussion_ = std::move(discussion.value);
    render();
}

void InspirationDiscussionPage::render() {
    if (handedOver_) {
        return;
    }
    // The old screen is hidden now and deleted later, because this can run from a click inside it:
    // the retry button calls load(), which calls render() while that button is still handling its
    // click.
    if (screen_) {
        screen_->hide();
        screen_->deleteLater();
        screen_ = nullptr;
    }
    // All of these must hold for a handover; without a supplied build function the discussion
    // stays on the read-only screen.
    const auto chat = container_.read(inspirationDiscussionChatProvider);
    if (discussion_ && handsOver(*discussion_) && chat && chat->build) {
        // Set before the view is built and placed, so that a language change arriving meanwhile
        // does not make event() render over it.
        handedOver_ = true;
        screen_ = chat->build(container_, *discussion_);
        column_->addWidget(screen_, 1);
        return;
    }
    screen_ = new QWidget(this);
    auto* screen = new QVBoxLayout(screen_);
    screen->setContentsMargins(0, 0, 0, 0);
    screen->setSpacing(0);
    // The close action works on a copied location and a guarded pointer, since it runs later. It
    // pops when there is a page below, and otherwise goes to the inspiration this discussion
    // belongs to.
    const QString back = inspirationLocation(id_);
    const QPointer<InspirationDiscussionPage> page(this);
    screen->addWidget(new AppRefreshAppBar(
        {.title = inspirationText(this, QStringLiteral("inspirationDiscussion")),
         .route = AppBarRoute{.offersDismissal = true, .maybeClose = [page, back] {
                                  RouterView* view = page ? RouterView::of(page) : nullptr;
                                  if (view && view->router().canPop()) {
                                      view->router().pop();
                                  } else if (view) {
                                      view->router().go(back);
                                  }
                              }}},
        screen_));
    screen->addWidget(new AdaptiveContentFrame(readOnlyBody(), 800, screen_), 1);
    column_->addWidget(screen_, 1);
}

// Picks one of three bodies: the placeholder while loading, the error panel when the read failed
// or gave nothing, or the status line with the analysed text. Each call builds new widgets, which
// the caller places.
QWidget* InspirationDiscussionPage::readOnlyBody() {
    if (loading_) {
        auto* box = new QWidget;
        auto* centred = new QVBoxLayout(box);
        centred->addWidget(new QuietReadPlaceholder(box), 0, Qt::AlignCenter);
        return box;
    }
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("inspiration-discussion-body"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(12);
    if (error_ || !discussion_) {
        column->addWidget(new OperationErrorPanel(error_, [this] { tasks_.start(load()); }));
    } else {
        auto* status = new QLabel(inspirationText(
            this, discussion_->deleted() ? QStringLiteral("deletedBranch") : QStringLiteral("failedBranch")));
        status->setObjectName(QStringLiteral("inspiration-discussion-status"));
        status->setWordWrap(true);
        column->addWidget(status);
        // The source text is optional; without it the heading is left out too.
        if (const std::optional<QString> source = discussion_->sourceContent()) {
            auto* heading = new QLabel(inspirationText(this, QStringLiteral("sourceSnapshot")));
            setAppTextStyle(heading, AppTextStyle::titleMedium);
            column->addWidget(heading);
            column->addWidget(new AppDocumentMarkdown(*source, false));
        }
    }
    column->addStretch();
    scroll->setWidget(content);
    return scroll;
}

}  // namespace verdane
