/*
 * Draws the check-in dialog from its controller's state. Each reported state rebuilds the whole
 * frame, except the loss of the owner, which dismisses the dialog: render() picks the title,
 * buildContent() returns the body and fills in the buttons, and the new frame takes the old one's
 * place. Clicks on the action buttons do not edit the view; they start a controller task or
 * dismiss the dialog, and the next state brings the new view.
 */
#include "features/profile/presentation/widgets/daily_reward_dialog.h"

#include "core/widgets/diagnostics/error_details_button.h"
#include "core/localization/app_inline_text.h"
#include "core/localization/date_formatting.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "features/profile/presentation/widgets/daily_reward_texts.h"
#include "features/profile/presentation/widgets/profile_icons.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace verdane {
namespace {

QLabel* rewardText(const QString& text, const QString& key = {}) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    if (!key.isEmpty()) {
        label->setObjectName(key);
    }
    return label;
}

QWidget* rewardPanel(char32_t icon, const QString& text, const QColor& color, const QString& key) {
    auto* panel = new QWidget;
    panel->setObjectName(key);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(12, 8, 12, 8);
    auto* glyph = new QLabel;
    glyph->setPixmap(verdaneGlyphIcon(icon, color, 20).pixmap(20, 20));
    // Aligned to the top so that the icon stays beside the first line when the text wraps.
    row->addWidget(glyph, 0, Qt::AlignTop);
    auto* label = rewardText(text);
    // color.name() gives the "#rrggbb" form a style sheet accepts, so QColor(0xFF, 0xA0, 0x00)
    // becomes "color: #ffa000;".
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    row->addWidget(label, 1);
    return panel;
}

QWidget* rewardList(const QList<DailyRewardLine>& lines) {
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("daily-reward-list"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 4, 0, 4);
    for (const DailyRewardLine& line : lines) {
        // The key alone decides the look: the points line gets the toll icon in amber, any other
        // line the premium icon in green. The same key becomes the panel's object name, so
        // changing it in the texts changes both.
        const bool points = line.key == u"daily-reward-points";
        const QColor color = points ? QColor(0xFF, 0xA0, 0x00) : QColor(0x2E, 0x7D, 0x32);
        auto* entry = rewardPanel(points ? profile_icons::toll : profile_icons::workspacePremium, line.text, color,
                                  line.key);
        column->addWidget(entry);
        if (line.lastDate) {
            auto* last = rewardText(*line.lastDate);
            setAppTextStyle(last, AppTextStyle::bodySmall);
            column->addWidget(last);
        }
    }
    return list;
}

// Filled marks the main action, which also becomes the default button. Of the buttons built in
// this dialog, only the check-in button is filled.
QPushButton* dialogButton(const QString& text, const QString& key, bool filled = false) {
    auto* button = new QPushButton(text);
    button->setObjectName(key);
    button->setDefault(filled);
    if (filled) {
        button->setProperty("buttonRole", QStringLiteral("filled"));
    }
    return button;
}

}  // namespace

DailyRewardDialog::DailyRewardDialog(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container), controller_(std::make_shared<DailyRewardDialogController>(container)) {
    setObjectName(QStringLiteral("daily-reward-dialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The condition reads the controller's state when it is called, not a copy taken now, so it
    // follows a claim that starts or ends later.
    new AppDialogCloseGuard(this, [this] { return !controller_->state().claiming; });
    controller_->listen(this, [this](const DailyRewardDialogState& state) {
        if (state.ownerGone) {
            // Dismissal waits for the event loop, so the dialog is not torn down inside the
            // controller's own notification. The timer is bound to this dialog and is dropped if
            // the dialog goes first. Returning here also avoids drawing a frame for an owner that
            // is gone.
            QTimer::singleShot(0, this, [this] { dismissAppDialog(this); });
            return;
        }
        render();
    });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) {
            controller_->refreshWhenIdle();
        }
    });
    // The first frame is drawn from the initial state, so the dialog has content before any status
    // arrives. The load is queued and starts only after the constructor has returned.
    render();
    QTimer::singleShot(0, this, [this] { tasks_.start(controller_->loadStatus()); });
}

// Runs before any member is destroyed, so the controller is told to stop while tasks_ still
// exists. After that tasks_ goes before controller_, as the reverse of their declaration order.
DailyRewardDialog::~DailyRewardDialog() { controller_->dispose(); }

void DailyRewardDialog::render() {
    const DailyRewardDialogState& state = controller_->state();
    QString title;
    // A claim made just now wins over everything else. Without a claim, a missing status or an
    // unclaimed day gives the plain title, or "unavailable" if the known status has rewards
    // switched off. What remains is an earlier claim: a claim with claimedNow false, or a status
    // with alreadyClaimed true.
    if (state.claimedNow) {
        title = appInlineText(this, "签到成功", "簽到成功", "Check-in complete");
    } else if (!state.claim && (!state.status || !state.status->alreadyClaimed)) {
        title = !state.status || state.status->rewardEnabled
                    ? appInlineText(this, "每日签到", "每日簽到", "Daily Check-in")
                    : appInlineText(this, "签到奖励暂未开放", "簽到獎勵暫未開放", "Check-in rewards unavailable");
    } else {
        title = appInlineText(this, "今日已签到", "今日已簽到", "Already checked in today");
    }
    QList<QAbstractButton*> actions;
    // Must come before the frame is created, because it fills actions through the reference.
    QWidget* content = buildContent(actions);
    auto* icon = new QLabel;
    icon->setPixmap(verdaneGlyphIcon(profile_icons::cardGiftcard, AppTheme::of(this)->scheme.primary, 24).pixmap(24, 24));
    auto* dialog = new AppAdaptiveAlertDialog(
        {.icon = icon, .title = AppDialogTitle(title), .content = content, .actions = actions, .scrollable = true});
    dialog->setObjectName(QStringLiteral("daily-reward-dialog-frame"));
    if (frame_) {
        layout()->replaceWidget(frame_, dialog);
        // Deleted later and not at once, because a render can be set off by a click on a button
        // inside this old frame, whose signal may still be running.
        frame_->deleteLater();
    } else {
        layout()->addWidget(dialog);
    }
    frame_ = dialog;
}

// Tries the cases in order: loading, no status, not yet claimed, claimed. Each return path sets
// actions, which the caller passes to the frame together with the returned widget.
QWidget* DailyRewardDialog::buildContent(QList<QAbstractButton*>& actions) {
    const DailyRewardDialogState& state = controller_->state();
    auto* content = new QWidget;
    content->setMaximumWidth(380);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // Created without a parent. The loading and no-status views pass it on through actions; the
    // later paths use other buttons and have to delete it themselves, so a new return path must do
    // one or the other.
    auto* close = dialogButton(appInlineText(this, "关闭", "關閉", "Close"), QStringLiteral("daily-reward-close"));
    connect(close, &QPushButton::clicked, this, [this] { dismissAppDialog(this); });
    // Reads state.error without checking it, so each caller tests it first. The reference captures
    // are fine because it is called only within this function.
    const auto errorPanel = [&] {
        column->addWidget(rewardPanel(profile_icons::errorOutline, dailyRewardErrorText(this, state.error),
                                      AppTheme::of(this)->scheme.error, QStringLiteral("daily-reward-error")));
        column->addWidget(new ErrorDetailsButton(ErrorObject(state.error)), 0, Qt::AlignLeft);
    };
    // Loading comes first, so a status or error already held is hidden until the load ends, and
    // Close is the only button.
    if (state.loading) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QuietReadPlaceholder);
        row->addWidget(rewardText(appInlineText(this, "正在查询今日奖励…", "正在查詢今日獎勵…",
                                                "Checking today's reward…")),
                       1);
        column->addLayout(row);
        actions = {close};
        return content;
    }
    if (!state.status) {
        if (state.error) {
            errorPanel();
        }
        auto* retry = dialogButton(appInlineText(this, "重试", "重試", "Retry"), QStringLiteral("daily-reward-retry"));
        connect(retry, &QPushButton::clicked, this, [this] { tasks_.start(controller_->loadStatus()); });
        actions = {close, retry};
        return content;
    }
    // The branch above returned when there was no status, so it can be dereferenced from here on.
    const DailyRewardStatus& status = *state.status;
    if (!state.claim && !status.alreadyClaimed) {
        if (status.rewardEnabled) {
            column->addWidget(rewardText(appInlineText(this, "完成今日签到即可领取以下奖励：",
                                                       "完成今日簽到即可領取以下獎勵：", "Check in today to receive:")));
            column->addWidget(rewardList(dailyRewardPolicyLines(this, status.reward)));
            if (state.error) {
                errorPanel();
            }
        } else {
            column->addWidget(rewardPanel(profile_icons::calendarMonth,
                                          appInlineText(this, "管理员目前暂停了每日签到奖励，请稍后再来。",
                                                        "管理員目前暫停了每日簽到獎勵，請稍後再來。",
                                                        "Daily check-in rewards are currently paused. Please try "
                                                        "again later."),
                                          AppTheme::of(this)->scheme.onSurfaceVariant,
                                          QStringLiteral("daily-reward-paused")));
        }
        // Being enabled is not enough to offer the claim. With rewardEnabled true and claimable
        // false the reward list still shows, but control falls through to the Refresh and Got it
        // buttons at the end, as it does for the paused view.
        if (status.rewardEnabled && status.claimable) {
            auto* cancel = dialogButton(appInlineText(this, "取消", "取消", "Cancel"),
                                        QStringLiteral("daily-reward-cancel"));
            // Cancel is disabled during a claim in line with the close guard, and the check-in
            // button below so that a second click cannot start another claim.
            cancel->setEnabled(!state.claiming);
            connect(cancel, &QPushButton::clicked, this, [this] { dismissAppDialog(this); });
            auto* check = dialogButton(state.claiming ? appInlineText(this, "签到中…", "簽到中…", "Checking in…")
                                                      : appInlineText(this, "立即签到", "立即簽到", "Check in"),
                                       QStringLiteral("daily-reward-claim-button"), true);
            check->setIcon(verdaneGlyphIcon(profile_icons::calendarMonth, AppTheme::of(this)->scheme.onPrimary, 18));
            check->setEnabled(!state.claiming);
            connect(check, &QPushButton::clicked, this, [this] { tasks_.start(controller_->claim()); });
            actions = {cancel, check};
            close->deleteLater();
            return content;
        }
    }
    // The exact opposite of the unclaimed test above, so a paused or not claimable day skips this
    // block.
    if (state.claim || status.alreadyClaimed) {
        // The claim held by the controller takes precedence over the one in the status. Both can
        // be absent when the status only says alreadyClaimed; the text and the next time are then
        // shown without a reward list.
        const std::optional<DailyRewardClaim> claim = state.claim ? state.claim : status.todayClaim;
        column->addWidget(rewardText(state.claimedNow
                                         ? appInlineText(this, "今日奖励已到账。", "今日獎勵已入帳。",
                                                         "Today's rewards have been added to your account.")
                                         : appInlineText(this, "今日奖励已经领取，明天再来吧。",
                                                         "今日獎勵已經領取，明天再來吧。",
                                                         "You have already claimed today's rewards. Come back "
                                                         "tomorrow."),
                                     QStringLiteral("daily-reward-claimed-text")));
        if (claim) {
            column->addWidget(rewardList(dailyRewardClaimLines(this, *claim)));
            if (dailyRewardMembershipPreserved(*claim)) {
                column->addWidget(rewardPanel(profile_icons::workspacePremium,
                                              appInlineText(this, "您原有的更高等级或更长期限会员权益已完整保留。",
                                                            "您原有的更高等級或更長期限會員權益已完整保留。",
                                                            "Your existing higher-level or longer membership has "
                                                            "been preserved."),
                                              AppTheme::of(this)->scheme.primary,
                                              QStringLiteral("daily-reward-preserved")));
            }
        }
        // An error does not hide a known claim; it is added below the rewards.
        if (state.error) {
            errorPanel();
        }
        // The next time comes from the status even when the claim itself comes from state.claim.
        auto* next = rewardText(appInlineText(this, "下次可签到时间：", "下次可簽到時間：", "Next check-in: ") +
                                    formatLocalizedDateTime(AppLocalizations::of(this), status.nextClaimAt),
                                QStringLiteral("daily-reward-next"));
        setAppTextStyle(next, AppTextStyle::bodySmall);
        column->addWidget(next);
    }
    // Shared ending for the claimed, paused and not claimable views. Refresh runs the same load as
    // Retry and the opening of the dialog.
    auto* refresh =
        dialogButton(appInlineText(this, "刷新", "重新整理", "Refresh"), QStringLiteral("daily-reward-refresh"));
    refresh->setEnabled(!state.claiming);
    connect(refresh, &QPushButton::clicked, this, [this] { tasks_.start(controller_->loadStatus()); });
    auto* gotIt = dialogButton(appInlineText(this, "知道了", "知道了", "Got it"), QStringLiteral("daily-reward-got-it"));
    connect(gotIt, &QPushButton::clicked, this, [this] { dismissAppDialog(this); });
    actions = {refresh, gotIt};
    close->deleteLater();
    return content;
}

}  // namespace verdane
