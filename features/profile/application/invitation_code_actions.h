#pragma once
// What the invitation views do with the service: bind an inviter's code after
// the service accepted it, and the text rule of a code field.
#include "core/di/provider.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace verdane {

class InvitationCodeService;

class InvitationCodeActions {
public:
    explicit InvitationCodeActions(ProviderContainer& container);
    // False when the service declares the code invalid; a failure of either call throws.
    QCoro::Task<bool> bind(QString code);

private:
    std::shared_ptr<InvitationCodeService> service_;
};

// The text of a code field: letters and digits only, upper case, at most six.
QString formatInvitationCode(const QString& text);

}  // namespace verdane
