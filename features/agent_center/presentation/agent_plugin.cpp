/*
 * Shows the notices for too few points and too low a membership level. Each public function picks
 * its texts in the language of the context widget, fills in the values, and passes them with an
 * object name to one shared helper that builds an alert with a single closing button. The notices
 * only inform: no result comes back to the caller, which has to stop the refused action itself.
 */
#include "features/agent_center/presentation/agent_plugin.h"

#include "core/localization/app_localizations.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "features/profile/domain/membership_status.h"

#include <QLabel>
#include <QPushButton>

namespace verdane {
namespace {

// The name becomes the dialog's object name and the stem for its parts, such as
// "insufficient-points-dialog-text" and "insufficient-points-dialog-close", so changing it renames
// all three.
void showNotice(QWidget* context, const QString& name, const QString& title, const QString& text) {
    const AppLocalizations texts = AppLocalizations::of(context);
    const QString gotIt = texts.pick(QStringLiteral("知道了"), QStringLiteral("知道了"), QStringLiteral("Got it"));
    // The notice ends when its dialog closes and nothing comes after it; no owner here holds a container.
    showAppAnchoredDialog(context, [name, title, text, gotIt] {
        auto* label = new QLabel(text);
        label->setObjectName(name + QStringLiteral("-text"));
        label->setWordWrap(true);
        auto* close = new QPushButton(gotIt);
        close->setObjectName(name + QStringLiteral("-close"));
        close->setFlat(true);
        AppAdaptiveAlertDialogParams params;
        params.title = AppDialogTitle(title);
        params.content = label;
        params.actions = {close};
        params.insetPadding = QMargins(40, 24, 40, 24);
        params.maxWidth = 560;
        params.scrollable = false;
        auto* dialog = new AppAdaptiveAlertDialog(std::move(params));
        dialog->setObjectName(name);
        // The dialog is the connection's context object, so the handler goes away together with
        // the dialog it dismisses.
        QObject::connect(close, &QPushButton::clicked, dialog, [dialog] { dismissAppDialog(dialog); });
        return dialog;
    }).then([](const std::optional<QVariant>&) {});
}

}  // namespace

// Forwards to the profile feature's names, so agent notices and membership texts use the same
// wording for a level.
QString subscriptionLevelName(qint64 level) { return membershipLevelName(level); }

void AgentPlugin::showInsufficientPointsDialog(QWidget* context, double availableBalance, double requiredPoints) {
    const AppLocalizations texts = AppLocalizations::of(context);
    // The texts name the required points first, the reverse of the parameter order: a balance of 3
    // and a need of 12.5 give %1 = "12.50" and %2 = "3.00". All three languages must keep these
    // placeholders in that order.
    const QString r = QString::number(requiredPoints, 'f', 2);
    const QString b = QString::number(availableBalance, 'f', 2);
    showNotice(context, QStringLiteral("insufficient-points-dialog"),
               texts.pick(QStringLiteral("点数不足"), QStringLiteral("點數不足"), QStringLiteral("Insufficient Points")),
               texts.pick(QStringLiteral("本次操作需要%1点数，\n您当前余额为%2点数。\n当前版本暂未开放充值入口，请等待后续版本或联系支持。")
                              .arg(r, b),
                          QStringLiteral("本次操作需要%1點數，\n您當前餘額為%2點數。\n當前版本暫未開放充值入口，請等待後續版本或聯絡支援。")
                              .arg(r, b),
                          QStringLiteral("This action requires %1 points.\nYour current balance is %2 points.\n"
                                         "Recharge is not available in this version. Please wait for a later release "
                                         "or contact support.")
                              .arg(r, b)));
}

void AgentPlugin::showInsufficientSubscriptionLevelDialog(QWidget* context, qint64 currentLevel, qint64 requiredLevel) {
    const AppLocalizations texts = AppLocalizations::of(context);
    // Here too %1 is the required level and %2 the current one, although the parameters come the
    // other way round.
    const QString q = subscriptionLevelName(requiredLevel);
    const QString c = subscriptionLevelName(currentLevel);
    showNotice(
        context, QStringLiteral("insufficient-membership-dialog"),
        texts.pick(QStringLiteral("会员权益暂不可用"), QStringLiteral("會員權益暫不可用"),
                   QStringLiteral("Membership Benefits Unavailable")),
        texts.pick(QStringLiteral("本功能需要%1会员权益，您当前为%2。\n每日签到可免费领取页面列出的限时权益，没有付费开通或续费入口。")
                       .arg(q, c),
                   QStringLiteral("本功能需要%1會員權益，您目前為%2。\n每日簽到可免費領取頁面列出的限時權益，沒有付費開通或續期入口。")
                       .arg(q, c),
                   QStringLiteral("This feature requires %1 membership benefits. Your current level is %2.\nDaily "
                                  "check-in offers the free, time-limited benefits shown on that page. There is no "
                                  "paid activation or renewal.")
                       .arg(q, c)));
}

}  // namespace verdane
