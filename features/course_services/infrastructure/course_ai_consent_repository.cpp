/*
 * Talks to the consent endpoints and keeps a journal record around each confirm or decline. Those
 * two check the consent, store a record and pass it to send(), which counts the attempt, posts it
 * and removes the record once the answer proves the outcome. When the outcome stays open the
 * record remains, quote() refuses to work, and recover() either replays the record or drops it
 * according to the state the service reports. quote(), confirm(), decline() and recover() hold the
 * journal's lock for the consent throughout, and send() relies on its caller holding it.
 */
#include "features/course_services/infrastructure/course_ai_consent_repository.h"

#include "core/error/data_format_exception.h"
#include "core/error/platform_errors.h"
#include "core/network/api/api_path_segment.h"

namespace verdane {
namespace {

QString consentPath(const QString& consentId) { return QStringLiteral("/course-ai-consents/") + apiPathSegment(consentId); }

bool consentRejected(const Json& record) {
    const auto rejected = record.find("rejected");
    return rejected != record.end() && rejected->is_boolean() && rejected->get<bool>();
}

// A refusal after which this request can never succeed.
bool consentTerminalRefusal(const UserApiException& error) {
    // Both the status and a terminal error code are needed. A 409 without a code, or a 500 with
    // any code, leaves the outcome open.
    const std::optional<int> status = error.statusCode();
    return status && (*status == 400 || *status == 403 || *status == 409) && error.errorCode() &&
           courseAiTerminalCode(*error.errorCode());
}

}  // namespace

// documents_ is declared before journal_, so it takes its copy of the pointer before the journal's
// initializer moves the parameter away.
CourseAiConsentRepository::CourseAiConsentRepository(UserApi api, std::shared_ptr<AccountDocumentStore> documents,
                                                     std::function<qint64()> nowMs)
    : api_(std::move(api)), documents_(documents), journal_(std::move(documents), collection),
      nowMs_(std::move(nowMs)) {}

QCoro::Task<CourseAiConsentPage> CourseAiConsentRepository::list(int page) const {
    // The coroutine frame keeps only the this pointer, so a local copy is used in case the
    // repository is gone when the request resumes.
    const UserApi api = api_;
    auto reading = api.get(QStringLiteral("/course-ai-consents"),
                           {{QStringLiteral("page"), QString::number(page)},
                            {QStringLiteral("size"), QString::number(pageSize)}});
    const Json data = co_await std::move(reading);
    const Json object = objectJson(data);
    CourseAiConsentPage result;
    for (const Json& item : objectList(object.value("content", Json()))) {
        result.content.push_back(CourseAiConsent::fromJson(item));
    }
    const auto last = object.find("last");
    // A missing "last" is refused rather than guessed, since a wrong value would end the paging
    // early or keep it going.
    if (last == object.end() || !last->is_boolean()) {
        throw FormatException(QStringLiteral("课程服务分页无效"));
    }
    result.last = last->get<bool>();
    co_return result;
}

QCoro::Task<CourseAiConsent> CourseAiConsentRepository::get(QString consentId) const {
    const UserApi api = api_;
    auto reading = api.get(consentPath(consentId));
    const Json data = co_await std::move(reading);
    CourseAiConsent consent = CourseAiConsent::fromJson(data);
    // An answer about another consent must not be shown or acted on under the requested id.
    if (consent.id() != consentId) {
        throw FormatException(QStringLiteral("服务邀请身份不一致"));
    }
    co_return consent;
}

QCoro::Task<CourseAiQuote> CourseAiConsentRepository::quote(QString consentId) const {
    const CourseAiConsentRepository self = *this;
    // Taken before the journal is read, so that no confirm or decline of this consent can start
    // between the check and the quote. It stands outside the try block because there is nothing to
    // release if it fails.
    const PendingOperationStore::Release release = journal_.acquire(consentId);
    std::optional<CourseAiQuote> result;
    std::exception_ptr failure;
    // The exception is kept aside so that the lock is released in one place, on success and on
    // failure, before the caller sees either.
    try {
        auto reading = self.journal_.get(consentId);
        const std::optional<Json> record = co_await std::move(reading);
        // A stored record means an earlier confirm or decline may already have taken effect, so no
        // new price is fetched until recover() has settled it.
        if (record) {
            throw UserApiException(QStringLiteral("请先恢复上次确认结果"));
        }
        auto posting = self.api_.post(consentPath(consentId) + QStringLiteral("/quote"));
        const Json data = co_await std::move(posting);
        CourseAiQuote quote = CourseAiQuote::fromJson(data);
        const CourseAiConsent consent = quote.consent();
        // The quote carries its own consent, which must be the requested one and still awaiting,
        // or the price would apply to something else.
        if (consent.id() != consentId || !consent.awaiting()) {
            throw FormatException(QStringLiteral("报价邀请不一致"));
        }
        result.emplace(std::move(quote));
    } catch (...) {
        failure = std::current_exception();
    }
    release();
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return std::move(*result);
}

QCoro::Task<CourseAiConsent> CourseAiConsentRepository::confirm(QString consentId, CourseAiQuote quote) const {
    const CourseAiConsentRepository self = *this;
    const PendingOperationStore::Release release = journal_.acquire(consentId);
    std::optional<CourseAiConsent> result;
    std::exception_ptr failure;
    try {
        const CourseAiConsent consent = quote.consent();
        // Checked before the journal is touched, so an expired quote or a changed state leaves no
        // record behind.
        if (consent.id() != consentId || quote.expired(self.nowMs_()) || !consent.awaiting()) {
            throw UserApiException(QStringLiteral("报价已过期或状态已变化，请重新查看费用"));
        }
        Json body = Json::object();
        body["quoteId"] = json::toStd(quote.id());
        body["version"] = quote.version();
        // The user's accepted limit goes out as the JSON value the quote holds, without a
        // conversion that could alter the amount.
        body["maximumAcceptedCharge"] = quote.maximumChargeJson();
        // The record is stored before anything is sent, so a lost answer can still be settled by
        // recover().
        auto beginning = self.journal_.begin(consentId, QStringLiteral("confirm"), std::move(body));
        Json record = co_await std::move(beginning);
        auto sending = self.send(consentId, std::move(record), false);
        result.emplace(co_await std::move(sending));
    } catch (...) {
        failure = std::current_exception();
    }
    release();
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return std::move(*result);
}

QCoro::Task<CourseAiConsent> CourseAiConsentRepository::decline(CourseAiConsent consent) const {
    const CourseAiConsentRepository self = *this;
    const QString consentId = consent.id();
    const PendingOperationStore::Release release = journal_.acquire(consentId);
    std::optional<CourseAiConsent> result;
    std::exception_ptr failure;
    try {
        if (!consent.awaiting()) {
            throw UserApiException(QStringLiteral("服务状态已变化，请刷新"));
        }
        auto beginning =
            self.journal_.begin(consentId, QStringLiteral("decline"), Json::object(), Json(consent.version()));
        Json record = co_await std::move(beginning);
        auto sending = self.send(consentId, std::move(record), false);
        result.emplace(co_await std::move(sending));
    } catch (...) {
        failure = std::current_exception();
    }
    release();
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return std::move(*result);
}

QCoro::Task<CourseAiConsent> CourseAiConsentRepository::recover(QString consentId) const {
    const CourseAiConsentRepository self = *this;
    const PendingOperationStore::Release release = journal_.acquire(consentId);
    std::optional<CourseAiConsent> result;
    std::exception_ptr failure;
    try {
        auto reading = self.journal_.get(consentId);
        const std::optional<Json> record = co_await std::move(reading);
        auto fetching = self.get(consentId);
        CourseAiConsent consent = co_await std::move(fetching);
        // A status with the label "UNKNOWN" counts as open, so a record is not dropped on the
        // strength of a state the client cannot interpret.
        const bool stillOpen = consent.status() == QLatin1String("AWAITING_CONFIRMATION") ||
                               consent.statusLabel() == QLatin1String("UNKNOWN");
        // Three things must hold for a replay: a record exists, the consent is open and the record
        // is not marked rejected. Otherwise the state just read is the result, and a leftover
        // record is removed. For example, a confirm whose answer was lost but which the service
        // now reports as settled ends here without a second send.
        if (record && stillOpen && !consentRejected(*record)) {
            auto sending = self.send(consentId, *record, true);
            result.emplace(co_await std::move(sending));
        } else {
            if (record) {
                auto removing = self.journal_.complete(consentId, *record);
                co_await std::move(removing);
            }
            result.emplace(std::move(consent));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    release();
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return std::move(*result);
}

// One send of the record, the lock held by the caller. `replayOfAwaiting`: a
// replay while the consent was just read as still awaiting, so a terminal
// refusal means the first attempt did not settle it either.
QCoro::Task<CourseAiConsent> CourseAiConsentRepository::send(QString consentId, Json record,
                                                             bool replayOfAwaiting) const {
    const CourseAiConsentRepository self = *this;
    // Read before attempted() counts this send and before the record is moved away; afterwards the
    // first attempt could not be recognised.
    const bool firstAttempt = record.value("attempts", 0) == 0;
    auto counting = self.journal_.attempted(consentId, std::move(record));
    const Json attempted = co_await std::move(counting);
    const QString kind = json::toQt(attempted.value("kind", std::string()));
    if (kind != QLatin1String("confirm") && kind != QLatin1String("decline")) {
        throw FormatException(QStringLiteral("本机确认请求类型无效"));
    }
    std::optional<Json> answer;
    std::optional<UserApiException> refusal;
    try {
        if (kind == QLatin1String("confirm")) {
            Json body = attempted["body"];
            // The request id comes from the record, so a replay carries the same id as the first
            // send.
            body["requestId"] = attempted["requestId"];
            auto posting = self.api_.post(consentPath(consentId) + QStringLiteral("/confirm"), std::move(body));
            answer.emplace(co_await std::move(posting));
        } else {
            HttpHeaders headers;
            headers.set(QStringLiteral("If-Match"), QString::number(attempted["version"].get<qint64>()));
            auto posting = self.api_.post(consentPath(consentId) + QStringLiteral("/decline"), std::nullopt, headers);
            answer.emplace(co_await std::move(posting));
        }
    } catch (const UserApiException& error) {
        // Copied out because a catch block cannot co_await. Any other exception passes through and
        // leaves the record for recover().
        refusal.emplace(error);
    }
    if (refusal) {
        // A terminal refusal of the first attempt is final, as nothing was sent before it. On a
        // replay it is final only if the consent was just read as open and the code is not
        // "COURSE_AI_ALREADY_CONFIRMED", which suggests that the earlier send got through. In the
        // remaining cases the record is not marked and can be replayed.
        const bool settledForGood =
            consentTerminalRefusal(*refusal) &&
            (firstAttempt || (replayOfAwaiting && refusal->errorCode() != QStringLiteral("COURSE_AI_ALREADY_CONFIRMED")));
        if (settledForGood) {
            auto marking = self.journal_.rejected(consentId, attempted, *refusal);
            co_await std::move(marking);
        }
        throw *refusal;
    }
    const CourseAiConsent consent = CourseAiConsent::fromJson(*answer);
    // The answer must name this consent and a known status past awaiting. Anything else throws
    // before complete(), so the record survives and the outcome can be checked again.
    const bool receipt = consent.id() == consentId && consent.status() != QLatin1String("AWAITING_CONFIRMATION") &&
                         CourseAiConsent::knownStatuses.contains(consent.status());
    if (!receipt) {
        throw FormatException(QStringLiteral("服务确认回执无法核对"));
    }
    auto completing = self.journal_.complete(consentId, attempted);
    co_await std::move(completing);
    co_return consent;
}

}  // namespace verdane
