#pragma once
// The course AI consents of the signed-in account: listing and reading them,
// quoting a price, and sending a confirm or decline through a journal, one
// record per consent, so a send whose answer was lost is replayed with its
// request id, or settled against the consent's state, never repeated blindly.
#include "core/database/account_document_store.h"
#include "core/network/api/user_api.h"
#include "features/course_services/domain/course_ai_consent.h"
#include "core/network/api/pending_operation_store.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <vector>

namespace verdane {

struct CourseAiConsentList {
    std::vector<CourseAiConsent> content;
    bool last = true;
};

class CourseAiConsentRepository {
public:
    static constexpr int pageSize = 30;
    static inline const QString collection = QStringLiteral("course-ai-consents.operations.v149");

    CourseAiConsentRepository(UserApi api, std::shared_ptr<AccountDocumentStore> documents,
                              std::function<qint64()> nowMs);

    const PendingOperationStore& journal() const { return journal_; }
    // The account's scope, [API base, user] as JSON text.
    const QString& scope() const { return documents_->userId(); }

    QCoro::Task<CourseAiConsentList> list(int page) const;
    QCoro::Task<CourseAiConsent> get(QString consentId) const;
    QCoro::Task<CourseAiQuote> quote(QString consentId) const;
    QCoro::Task<CourseAiConsent> confirm(QString consentId, CourseAiQuote quote) const;
    QCoro::Task<CourseAiConsent> decline(CourseAiConsent consent) const;
    QCoro::Task<CourseAiConsent> recover(QString consentId) const;

private:
    QCoro::Task<CourseAiConsent> send(QString consentId, Json record, bool replayOfAwaiting) const;

    UserApi api_;
    std::shared_ptr<AccountDocumentStore> documents_;
    PendingOperationStore journal_;
    std::function<qint64()> nowMs_;
};

}  // namespace verdane
