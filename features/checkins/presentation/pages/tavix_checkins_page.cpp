/*
 * Shows the available check-ins as a grid of clickable cards and supplies the toolbar button that
 * leads to their history. The page reads its list from a provider in the shared container and
 * listens to it, so each state change runs `render()`, which empties the frame's column and fills
 * it again. `reload()` invalidates the provider and waits for loading to end; the refresh button,
 * the pull gesture and the error view's retry all go through it. Cards hold no live link to the
 * provider and are simply rebuilt.
 */
#include "features/checkins/presentation/pages/tavix_checkins_page.h"

#include "core/icons/verdane_icons.h"
#include "core/localization/app_inline_text.h"
#include "core/navigation/app_router.h"
#include "core/navigation/router_view.h"
#include "core/network/snapshots/cache_first.h"
#include "core/theme/app_theme.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "core/widgets/text/plain_text_label.h"
#include "features/agent_center/presentation/widgets/ai_agent_icon.h"
#include "features/agent_center/presentation/widgets/ai_agent_icon_source.h"
#include "features/checkins/domain/checkin_availability.h"
#include "features/checkins/presentation/widgets/checkin_icons.h"
#include "features/checkins/presentation/widgets/checkin_page_frame.h"
#include "features/tavix/application/tavix_providers.h"
#include "features/tavix/domain/tavix_texts.h"
#include "features/tavix/presentation/widgets/tavix_ui.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

constexpr char32_t kHistoryGlyph = 0xE889;

// A card's texts and colours are fixed in the constructor. It does not follow later changes
// itself: the page makes new cards when the list or the language changes.
class CheckinCard : public QFrame {
public:
    CheckinCard(ProviderContainer& container, const TavixCheckin& checkin, QWidget* parent)
        : QFrame(parent), checkinId_(checkin.checkinId) {
        setObjectName(QStringLiteral("checkin-card"));
        setCursor(Qt::PointingHandCursor);
        setFrameShape(QFrame::StyledPanel);
        const AppLocalizations texts = AppLocalizations::of(this);
        const AppColorScheme& scheme = AppTheme::of(this)->scheme;
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 14, 14, 14);
        row->setSpacing(14);
        auto* tile = new QFrame;
        tile->setFixedSize(52, 52);
        tile->setStyleSheet(QStringLiteral("background:%1;border-radius:12px;").arg(scheme.primaryContainer.name()));
        auto* tileLayout = new QHBoxLayout(tile);
        tileLayout->setContentsMargins(0, 0, 0, 0);
        tileLayout->addWidget(new CheckinIcon(container, checkin.checkinId, std::nullopt, 28,
                                              tavixPrimaryContainerAccentColor(this)));
        row->addWidget(tile, 0, Qt::AlignTop);

        auto* column = new QVBoxLayout;
        column->setSpacing(6);
        column->addWidget(checkinSectionLabel(checkin.checkinName, true));
        // The description is optional, and both an absent and an empty one leave the label out.
        // `simplified()` turns line breaks and runs of spaces into single spaces, so only the
        // card's width decides where the text wraps.
        if (checkin.description && !checkin.description->isEmpty()) {
            auto* description = new PlainTextLabel(checkin.description->simplified());
            description->setWordWrap(true);
            // Caps the label at two lines plus 2 px of slack; with a line spacing of 18 px that is
            // 38 px. Longer text is cut off, which keeps the cards similar in height.
            description->setMaximumHeight(description->fontMetrics().lineSpacing() * 2 + 2);
            column->addWidget(description);
        }
        auto* chips = new QHBoxLayout;
        chips->setSpacing(8);
        // The first chip tells whether a submission is possible now: usage in green if so,
        // otherwise the reason in a muted colour. The card stays clickable in both cases.
        if (checkin.acceptsNewSubmission()) {
            chips->addWidget(new TavixStatusChip(tavixCheckinUsageText(texts, checkin), QColor(0x2E7D32)));
        } else {
            chips->addWidget(new TavixStatusChip(checkinAvailabilityMessage(texts, checkin), scheme.onSurfaceVariant));
        }
        // Only "NONE" hides the feedback chip. "FREE" and "PAID" have their own wording, and any
        // other value falls through to the neutral "AI feedback", so a new pricing type still
        // shows a chip.
        if (checkin.feedbackPricingType != QStringLiteral("NONE")) {
            const QString text =
                checkin.feedbackPricingType == QStringLiteral("FREE")
                    ? texts.pick(QStringLiteral("免费 AI 反馈"), QStringLiteral("免費 AI 回饋"), QStringLiteral("Free AI feedback"))
                : checkin.feedbackPricingType == QStringLiteral("PAID")
                    ? texts.pick(QStringLiteral("可选付费反馈"), QStringLiteral("可選付費回饋"), QStringLiteral("Optional paid feedback"))
                    : texts.pick(QStringLiteral("AI 反馈"), QStringLiteral("AI 回饋"), QStringLiteral("AI feedback"));
            auto* feedback = new QHBoxLayout;
            feedback->setSpacing(4);
            feedback->addWidget(new AiAgentIcon(AiAgentIconSource{.agentId = checkin.feedbackAgentId}, 16));
            auto* chip = TavixStatusChip::primary(text);
            chip->setObjectName(QStringLiteral("checkin-feedback-chip"));
            feedback->addWidget(chip);
            chips->addLayout(feedback);
        }
        // The stretch takes the spare width, so the chips keep their natural size at the left.
        chips->addStretch(1);
        column->addLayout(chips);
        row->addLayout(column, 1);
        auto* chevron = new QLabel;
        chevron->setPixmap(verdaneGlyphIcon(0xE5CC, scheme.onSurfaceVariant, 22).pixmap(22, 22));
        row->addWidget(chevron, 0, Qt::AlignVCenter);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Acts on release rather than press, and only inside the card, so a user can cancel by
        // dragging off before letting go.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            // Outside a router view the lookup gives null and the click does nothing. For id 42
            // the pushed path is "/practice/checkins/42".
            if (RouterView* view = RouterView::of(this)) {
                view->router().push(QStringLiteral("/practice/checkins/") + QString::number(checkinId_));
            }
        }
        QFrame::mouseReleaseEvent(event);
    }

private:
    // The id is all the card keeps of the definition, so the reference passed to the constructor
    // need not outlive that call.
    qint64 checkinId_;
};

}  // namespace

// Lets other pages build the card while its class stays private to this source.
QWidget* makeCheckinCard(ProviderContainer& container, const TavixCheckin& checkin, QWidget* parent) {
    return new CheckinCard(container, checkin, parent);
}

// `context` supplies only the language and the colours. It does not become the button's parent, so
// the caller has to place the button.
QWidget* checkinHistoryAction(QWidget* context) {
    auto* button = new QToolButton;
    button->setObjectName(QStringLiteral("checkin-history-action"));
    button->setIcon(verdaneGlyphIcon(kHistoryGlyph, AppTheme::of(context)->scheme.onSurface, 22));
    button->setToolTip(appInlineText(context, "打卡历史", "打卡歷史", "Check-in history"));
    button->setAutoRaise(true);
    // The router is looked up at click time from the button itself, because the button is not yet
    // in any window when it is made. Using the button as the connection's context ends the
    // connection with it.
    QObject::connect(button, &QToolButton::clicked, button, [button] {
        if (RouterView* view = RouterView::of(button)) {
            view->router().push(QStringLiteral("/practice/checkins/history"));
        }
    });
    return button;
}

// The frame has to exist before the first `render()`, which writes into the frame's column. The
// provider subscription is a member, so it is held as long as the page.
TavixCheckinsPage::TavixCheckinsPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("tavix-checkins-page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The bar's parameters come from a function, not a fixed value, since the frame asks for them
    // at every bar rebuild. Each call reads the titles in the current language and makes a new
    // history button. The first call happens inside the frame's constructor, when `frame_` is
    // still null, so this function must not use `frame_`.
    frame_ = new CheckinPageFrame([this]() -> AppRefreshAppBar::Params { return {.title = appInlineText(this, "打卡", "打卡", "Check-ins"),
                                   .refresh = [this] { return reload(); },
                                   .refreshTooltip = appInlineText(this, "刷新", "重新整理", "Refresh"),
                                   .actions = {checkinHistoryAction(this)}}; },
                                  1180, [this] { return reload(); });
    layout->addWidget(frame_);
    // This rebuilds the bar at once, so the parameter function has run twice by the end of this
    // constructor.
    frame_->centreTitleWhenExpanded();
    connect(frame_, &CheckinPageFrame::localeChanged, this, [this] { render(); });
    list_ = container_.listen(tavixCheckinsProvider, [this] { render(); });
    // Shows the provider's present state without waiting for a change.
    render();
}

// Ends as soon as the provider is no longer loading and does not look at the outcome. A failure is
// therefore not thrown to the caller; `render()` shows it through its error handler.
QCoro::Task<> TavixCheckinsPage::reload() {
    // The page can be destroyed while the coroutine is suspended. The loop tests this pointer
    // first, because `container_` is a member and must not be touched after that.
    const auto self = QPointer<TavixCheckinsPage>(this);
    container_.invalidate(tavixCheckinsProvider);
    render();
    // One state change need not mean the load is done, so the state is read again after each
    // signal. If the provider is not loading, the loop body never runs.
    while (self && container_.read(tavixCheckinsProvider)->state().isLoading()) {
        auto changed = qCoro(container_.read(tavixCheckinsProvider).get(), &StateNotifierBase::stateChanged);
        co_await std::move(changed);
    }
}

// Rebuilds the whole column from the provider's state. The zeros returned by the handlers are not
// used.
void TavixCheckinsPage::render() {
    // The old content must go first; otherwise each state change would add another grid below the
    // last.
    QVBoxLayout* column = frame_->resetColumn();
    const AsyncValue<QList<TavixCheckin>>& value = container_.read(tavixCheckinsProvider)->state();
    whenCached(
        value,
        [&](const QList<TavixCheckin>& checkins) {
            // An empty list is a successful answer, so it gets an explanation instead of the error
            // view with its retry.
            if (checkins.isEmpty()) {
                auto* empty = new TavixEmptyView(
                    QStringLiteral("checklist"), appInlineText(this, "暂无可用打卡", "暫無可用打卡", "No check-ins available"),
                    appInlineText(this, "管理员发布打卡内容后会显示在这里。", "管理員發佈打卡內容後會顯示在這裡。",
                                  "Check-in activities published by administrators will appear here."));
                empty->setMinimumHeight(500);
                column->addWidget(empty);
                return 0;
            }
            QList<QWidget*> cards;
            for (const TavixCheckin& checkin : checkins) {
                cards.append(makeCheckinCard(container_, checkin, this));
            }
            column->addWidget(new TavixResponsiveGrid(cards));
            return 0;
        },
        [&](const std::exception_ptr& error) {
            // The retry callback cannot await, so the coroutine is handed to `tasks_`, which
            // belongs to the page.
            auto* view = new TavixErrorView(error, [this] { tasks_.start(reload()); });
            view->setMinimumHeight(420);
            column->addWidget(view);
            return 0;
        },
        [&] {
            column->addWidget(new QuietReadPlaceholder, 0, Qt::AlignCenter);
            return 0;
        });
}

}  // namespace verdane
