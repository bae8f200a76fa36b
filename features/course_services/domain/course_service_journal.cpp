/*
 * Decides how a pending course-service write is checked, addressed, matched with its answer and
 * marked after a failure, working on the JSON record alone. checkCourseServiceRecord has to pass
 * first, because the body and path builders index the record without testing it again. After a
 * failed attempt, courseServiceDefiniteRefusal supplies the verdict that
 * courseServiceRecordAfterFailure takes as its flag. The "attempts" and "refusedAttempt" numbers
 * left in the record are what courseServiceReleasable compares later.
 */
#include "features/course_services/domain/course_service_journal.h"

#include "core/error/data_format_exception.h"
#include "core/error/platform_errors.h"

#include <algorithm>
#include <iterator>

namespace verdane {
namespace {

std::optional<qint64> journalInteger(const Json& object, const char* key) {
    const auto found = object.find(key);
    // A float such as 5.0 counts as absent here, so an id is never rounded into another one.
    if (found == object.end() || !found->is_number_integer()) {
        return std::nullopt;
    }
    return found->get<qint64>();
}

QString journalKind(const Json& record) {
    const auto kind = record.find("kind");
    return kind != record.end() && kind->is_string() ? json::toQt(kind->get<std::string>()) : QString();
}

bool journalStringEquals(const Json& answer, const char* key, const Json& expected) {
    const auto found = answer.find(key);
    return found != answer.end() && found->is_string() && *found == expected;
}

qint64 journalAttempts(const Json& record) { return journalInteger(record, "attempts").value_or(0); }

bool journalRejected(const Json& record) {
    const auto rejected = record.find("rejected");
    return rejected != record.end() && rejected->is_boolean() && rejected->get<bool>();
}

// The attempt of the last definite refusal; records written before it was
// kept were rejected only on their first attempt.
qint64 journalRefusedAttempt(const Json& record) {
    // 0 stands for no refusal on record.
    if (!journalRejected(record)) {
        return 0;
    }
    return journalInteger(record, "refusedAttempt").value_or(1);
}

}  // namespace

QString teamSummaryKey(qint64 summaryId, qint64 termId) {
    return QStringLiteral("summary:%1:%2").arg(summaryId).arg(termId);
}

// The choice goes by presence, not content: an empty invocation id still wins over a conversation
// id, and with neither the key is the bare prefix.
QString aiFeedbackKey(const std::optional<QString>& invocationId, const std::optional<QString>& conversationId) {
    return QStringLiteral("feedback:") + invocationId.value_or(conversationId.value_or(QString()));
}

void checkCourseServiceRecord(const Json& record) {
    // The order matters: the const record may be indexed by "body" once contains has found it, as
    // indexing a const Json does not add a missing key.
    if (!record.is_object() || !record.contains("body") || !record["body"].is_object()) {
        throw DataFormatException(QStringLiteral("缺少对象数据"), DataOperation::apiObject);
    }
    const QString kind = journalKind(record);
    if (kind != courseServiceJournal::summaryKind && kind != courseServiceJournal::feedbackKind) {
        throw FormatException(QStringLiteral("本机原请求无法读取"));
    }
    if (kind == courseServiceJournal::summaryKind) {
        // The key is rebuilt from the body's ids and compared with the stored one. A record filed
        // as "summary:7:3" whose body names term 4 is refused, since courseServiceRequestPath
        // takes its ids from the body and would post to the wrong term.
        const Json& body = record["body"];
        const std::optional<qint64> summaryId = journalInteger(body, "summaryId");
        const std::optional<qint64> termId = journalInteger(body, "termId");
        const auto key = record.find("key");
        if (!summaryId || !termId || key == record.end() || !key->is_string() ||
            json::toQt(key->get<std::string>()) != teamSummaryKey(*summaryId, *termId)) {
            throw FormatException(QStringLiteral("本机原请求归属不一致"));
        }
    }
}

Json courseServiceRequestBody(const Json& record) {
    const Json& stored = record["body"];
    Json body = Json::object();
    if (journalKind(record) == courseServiceJournal::summaryKind) {
        // The ids travel in the path, so just these three members are copied; one that the stored
        // body lacks is left out instead of being sent as null.
        for (const char* key : {"expectedVersion", "action", "answers"}) {
            if (stored.contains(key)) {
                body[key] = stored[key];
            }
        }
    } else {
        body = stored;
    }
    // Set last, so the record's id replaces a requestId that a feedback body may carry. The record
    // must hold the member.
    body["requestId"] = record["requestId"];
    return body;
}

QString courseServiceRequestPath(const Json& record) {
    if (journalKind(record) == courseServiceJournal::summaryKind) {
        // get throws on a value that is not a number, so this relies on the integer check in
        // checkCourseServiceRecord.
        const Json& body = record["body"];
        return QStringLiteral("/team-summaries/%1/terms/%2/submission")
            .arg(body["summaryId"].get<qint64>())
            .arg(body["termId"].get<qint64>());
    }
    return QStringLiteral("/ai-feedback");
}

// The answer must name the same user and carry a numeric version before the kind decides what else
// has to agree. False means that the answer does not prove this record was stored.
bool courseServiceAnswerMatches(const Json& record, const Json& answer, const QString& userId) {
    if (!answer.is_object() || !journalStringEquals(answer, "userId", json::toStd(userId))) {
        return false;
    }
    const auto version = answer.find("version");
    if (version == answer.end() || !version->is_number()) {
        return false;
    }
    const Json& body = record["body"];
    if (journalKind(record) == courseServiceJournal::summaryKind) {
        // Two absent ids would compare equal as optionals. The record check guarantees integers on
        // the body's side, so an answer without the ids does not match.
        const auto submission = answer.find("submissionId");
        return submission != answer.end() && submission->is_string() &&
               journalInteger(answer, "summaryId") == journalInteger(body, "summaryId") &&
               journalInteger(answer, "termId") == journalInteger(body, "termId");
    }
    // For feedback the complaint itself ties the answer to the record: it must come back
    // unchanged, and a trimmed copy does not match.
    const auto caseId = answer.find("caseId");
    return caseId != answer.end() && caseId->is_string() && body.contains("complaint") &&
           journalStringEquals(answer, "complaint", body["complaint"]);
}

bool courseServiceDefiniteRefusal(const std::optional<QString>& errorCode, const std::optional<int>& statusCode) {
    // Without both a code and a status the failure is not known to be the service's own decision,
    // so it counts as indefinite.
    if (!errorCode || errorCode->isEmpty() || !statusCode) {
        return false;
    }
    // A 409 is definite unless its code contains REQUEST_CONFLICT; a 500 is indefinite whatever
    // its code.
    static const int definite[] = {400, 403, 404, 409, 422};
    return std::find(std::begin(definite), std::end(definite), *statusCode) != std::end(definite) &&
           !errorCode->contains(QLatin1String("REQUEST_CONFLICT"));
}

std::optional<Json> courseServiceRecordAfterFailure(const Json& attempted, bool definite,
                                                    const std::optional<QString>& errorCode) {
    const qint64 attempts = journalAttempts(attempted);
    // The first attempt has no predecessors; a later one needs the refusal mark on the attempt
    // just before it. With attempts 3 and refusedAttempt 2 the chain is whole. With refusedAttempt
    // 1 the outcome of attempt 2 is unknown, so the record stays unchanged, and since the mark
    // then remains at 1, no later refusal can close the gap.
    const bool everyEarlierRefused = attempts == 1 || journalRefusedAttempt(attempted) == attempts - 1;
    if (!definite || !everyEarlierRefused) {
        return std::nullopt;
    }
    Json record = attempted;
    record["rejected"] = true;
    record["errorCode"] = errorCode ? Json(json::toStd(*errorCode)) : Json();
    // Moving the mark up to the current attempt keeps the chain whole for the next replay.
    record["refusedAttempt"] = attempts;
    return record;
}

bool courseServiceReleasable(const Json& record) {
    const qint64 attempts = journalAttempts(record);
    // At least one attempt is required, as a record without attempts or refusals would otherwise
    // match with 0 on both sides.
    return attempts >= 1 && journalRefusedAttempt(record) == attempts;
}

}  // namespace verdane
