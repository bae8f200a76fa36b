/*
 * Decides locally what may be sent and what the e-mail page shows. The two validators match whole
 * strings against patterns built once. businessEmailView combines the mailbox, the journal record
 * and the caller's clock into a fresh value; it stores nothing, so the countdown moves on only
 * when called again with a later time.
 */
#include "features/messages/domain/business_email_rules.h"

#include "core/patterns/anchored_expression.h"

#include <QHash>

#include <algorithm>

namespace verdane {
bool validBusinessEmail(const QString& address) {
    static const QRegularExpression shape = anchoredExpression(QStringLiteral("[^\\s@]+@[^\\s@]+\\.[^\\s@]+"));
    return address.size() <= kBusinessEmailLimit && shape.match(address).hasMatch();
}

bool validVerificationCode(const QString& code) {
    static const QRegularExpression digits = anchoredExpression(QStringLiteral("[0-9]{6}"));
    return digits.match(code).hasMatch();
}

BusinessEmailView businessEmailView(const std::optional<BusinessMailbox>& mailbox,
                                    const std::optional<BusinessEmailRecord>& verificationRecord, qint64 nowMs) {
    BusinessEmailView view;
    view.verified = mailbox && mailbox->verified();
    // Without a record there is no challenge, no cooldown and nothing awaited; only the verified
    // flag is carried.
    if (!verificationRecord) {
        return view;
    }
    const BusinessEmailRecord& record = *verificationRecord;
    view.challenge = record.challenge();
    // Requested at 100000 with the clock at 130500, 29500 ms are left, which gives (29500 + 999) /
    // 1000 = 30 seconds.
    const qint64 left = record.requestedAt() + kBusinessEmailCooldownMs - nowMs;
    // Ceiling of the seconds left, for negative values too.
    const qint64 seconds = left > 0 ? (left + 999) / 1000 : -((-left) / 1000);
    // Clamped before narrowing to int; a clock set back behind the request still shows at most 60.
    view.cooldown = static_cast<int>(std::clamp<qint64>(seconds, 0, 60));
    view.awaitingOutcome = !view.challenge && !record.rejected();
    if (view.challenge) {
        const QString status = view.challenge->status();
        const std::optional<qint64> expires = view.challenge->expiresAt();
        // The expiry instant itself counts as expired; a challenge without a whole-number expiry
        // closes by status alone.
        const bool expired = expires && *expires <= nowMs;
        view.challengeClosed = status == QLatin1String("VERIFIED") || status == QLatin1String("EXPIRED") ||
                               status == QLatin1String("SUPERSEDED") || expired;
    }
    return view;
}

QString challengeStatusSource(const QString& status) {
    static const QHash<QString, QString> labels{
        {QStringLiteral("QUEUED"), QStringLiteral("等待发送")},
        {QStringLiteral("SENDING"), QStringLiteral("正在发送")},
        {QStringLiteral("SENT"), QStringLiteral("邮件服务器已接受，等待验证")},
        {QStringLiteral("VERIFIED"), QStringLiteral("验证成功")},
        {QStringLiteral("EXPIRED"), QStringLiteral("验证码已过期")},
        {QStringLiteral("SUPERSEDED"), QStringLiteral("已被新的申请替换")},
        {QStringLiteral("BLOCKED"), QStringLiteral("当前环境阻止发送")},
        {QStringLiteral("FAILED"), QStringLiteral("发送失败")},
        {QStringLiteral("CANCELED"), QStringLiteral("发送已取消")},
    };
    // A status not in the table, "" included, reads as an outcome still to be confirmed.
    return labels.value(status, QStringLiteral("发送结果待确认"));
}

}  // namespace verdane
