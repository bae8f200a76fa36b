/*
 * Binds an inviter's code in two service calls, validation first, and reduces typed text to the
 * form of a code.
 */
#include "features/profile/application/invitation_code_actions.h"

#include "features/profile/application/invitation_providers.h"
#include "features/profile/infrastructure/invitation_code_service.h"

namespace verdane {

InvitationCodeActions::InvitationCodeActions(ProviderContainer& container)
    : service_(container.read(invitationCodeServiceProvider)) {}

QCoro::Task<bool> InvitationCodeActions::bind(QString code) {
    // The local copy keeps the service alive across both awaits, even if this object is destroyed
    // meanwhile.
    const std::shared_ptr<InvitationCodeService> service = service_;
    auto checking = service->validateInvitationCode(code);
    const bool valid = co_await std::move(checking);
    if (!valid) {
        co_return false;
    }
    auto binding = service->bindInvitationCode(code);
    co_await std::move(binding);
    co_return true;
}

QString formatInvitationCode(const QString& text) {
    QString code;
    for (const QChar c : text) {
        if (code.size() == 6) {
            break;
        }
        // ASCII ranges keep accented letters and other scripts' digits out: "ab-12 cd9" becomes
        // "AB12CD", and the 9 is dropped.
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) {
            code.push_back(c.toUpper());
        }
    }
    return code;
}

}  // namespace verdane
