/*
 * Turns an assistant's access fields into one line of text and decides whether a quoted message
 * may go out. Both functions work from the values handed to them: neither looks at the clock nor
 * fetches a fresh state, so the answer is as current as the agent or quote passed in.
 */
#include "features/agent_center/presentation/widgets/course_chat_access.h"

#include "core/localization/topic_texts.h"
#include "core/navigation/router_view.h"
#include "core/network/snapshots/cache_first.h"
#include "core/widgets/controls/app_association_chip.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "features/agent_center/presentation/agent_plugin.h"
#include "features/agent_center/presentation/widgets/ai_agent_avatar.h"
#include "features/agent_center/presentation/widgets/ai_agent_info_chip.h"
#include "features/agent_center/presentation/widgets/course_agent_card.h"

namespace verdane {
namespace {

// Date and time both come from the converted value, so the day can shift: 20:30 UTC on the 3rd
// reads 04:30 on the 4th at UTC+8.
QString courseTime(const AppLocalizations& texts, const QDateTime& time) {
    const QDateTime local = time.toLocalTime();
    return texts.locale().toQLocale().toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           local.time().toString(QStringLiteral("HH:mm"));
}

}  // namespace

// canChat is tested first, so a reason is ignored while chatting is allowed. A missing or unknown
// reason ends at the general "unavailable" text.
QString courseChatAccessText(const AppLocalizations& texts, const AiAgent& agent) {
    if (agent.canChat) {
        return agent.closesAt ? courseChatText(texts, QStringLiteral("until"), courseTime(texts, *agent.closesAt))
                              : courseChatText(texts, QStringLiteral("available"));
    }
    const QString reason = agent.reason.value_or(QString());
    if (reason == u"COURSE_CHAT_NOT_OPEN") {
        return courseChatText(texts, QStringLiteral("notOpen"),
                              agent.nextOpenAt ? courseTime(texts, *agent.nextOpenAt) : QStringLiteral("—"));
    }
    if (reason == u"COURSE_CHAT_CLOSED") {
        return courseChatText(texts, QStringLiteral("closed"));
    }
    if (reason == u"COURSE_CHAT_ENROLLMENT_REQUIRED") {
        return courseChatText(texts, QStringLiteral("enrollment"));
    }
    if (reason == u"COURSE_CHAT_VIP_REQUIRED") {
        return courseChatText(texts, QStringLiteral("vip"));
    }
    return courseChatText(texts, QStringLiteral("unavailable"));
}

QCoro::Task<bool> confirmCourseChatQuote(QWidget* context, CourseChatQuote quote) {
    // The quote's own flag decides; the two amounts are not compared here, just passed to the
    // dialog.
    if (quote.sufficientBalance) {
        co_return true;
    }
    AgentPlugin::showInsufficientPointsDialog(context, quote.availableBalance, quote.maximumCharge);
    co_return false;
}

}  // namespace verdane
