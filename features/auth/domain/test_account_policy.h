#pragma once
// The service's review test account: password login only, no codes, no reset.
#include <QString>

namespace verdane {

struct TestAccountPolicy {
    static inline const QString reviewPhoneNumber = QStringLiteral("13572468024");
    // The number, with surrounding white space removed, is the review account's.
    static bool isTestAccount(const QString& phoneNumber) { return phoneNumber.trimmed() == reviewPhoneNumber; }
};

}  // namespace verdane
