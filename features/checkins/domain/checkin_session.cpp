/*
 * Reads check-in sessions, advice quotes and prices out of the service's JSON, and compares or
 * carries over form answers. Session and quote getters go through typedField, which checks the
 * kind of a value on each call, so a malformed field fails when it is read and not when the object
 * is built. The exception is a quote's maximum charge, which is checked at construction. The free
 * functions at the end work on plain answer objects and share no state with the classes.
 */
#include "features/checkins/domain/checkin_session.h"

#include "core/error/data_format_exception.h"
#include "core/error/platform_errors.h"
#include "core/network/api/user_api.h"
#include "core/patterns/anchored_expression.h"

#include <QRegularExpression>

namespace verdane {
namespace {

enum class SessionKind { string, integer, object, array, boolean };

const char* kindName(SessionKind kind) {
    switch (kind) {
    case SessionKind::string:
        return "String";
    case SessionKind::integer:
        return "int";
    case SessionKind::object:
        return "Map";
    case SessionKind::array:
        return "List";
    case SessionKind::boolean:
        return "bool";
    }
    return "";
}

bool hasKind(const Json& value, SessionKind kind) {
    switch (kind) {
    case SessionKind::string:
        return value.is_string();
    // A real is refused even when it is whole: 7 passes and 7.0 does not.
    case SessionKind::integer:
        return value.is_number_integer();
    case SessionKind::object:
        return value.is_object();
    case SessionKind::array:
        return value.is_array();
    case SessionKind::boolean:
        return value.is_boolean();
    }
    return false;
}

// The value under the key when it has the kind; TypeError otherwise.
const Json& typedField(const Json& object, const char* key, SessionKind kind) {
    const auto found = object.find(key);
    if (found == object.end() || !hasKind(*found, kind)) {
        // An absent key is reported as "Null", while a present value is reported under the JSON
        // library's own type name.
        const QString held = found == object.end() ? QStringLiteral("Null") : json::toQt(std::string(found->type_name()));
        throw TypeError(QStringLiteral("type '%1' is not a subtype of type '%2' (\"%3\")")
                            .arg(held, QString::fromLatin1(kindName(kind)), QString::fromLatin1(key)));
    }
    return *found;
}

QString stringField(const Json& object, const char* key) {
    return json::toQt(typedField(object, key, SessionKind::string).get<std::string>());
}

qint64 integerField(const Json& object, const char* key) {
    return typedField(object, key, SessionKind::integer).get<qint64>();
}

std::vector<Json> objectsOf(const Json& array) {
    std::vector<Json> objects;
    objects.reserve(array.size());
    for (const Json& each : array) {
        // One element that is not an object fails the whole list; none is skipped.
        objects.push_back(objectJson(each));
    }
    return objects;
}

}  // namespace

// Copies of a session share both pointers, so a schema parsed through one copy is there for the
// others. The slot is filled without a lock, so first use from two threads at once must be
// avoided.
CheckinSession::CheckinSession(Json json)
    : json_(std::make_shared<const Json>(std::move(json))),
      schema_(std::make_shared<std::optional<TavixFormSchema>>()) {}

CheckinSession CheckinSession::fromJson(const Json& value) { return CheckinSession(objectJson(value)); }

QString CheckinSession::id() const { return stringField(*json_, "sessionId"); }
qint64 CheckinSession::checkinId() const { return integerField(*json_, "checkinId"); }
QString CheckinSession::name() const { return stringField(*json_, "checkinName"); }
qint64 CheckinSession::version() const { return integerField(*json_, "version"); }
QString CheckinSession::status() const { return stringField(*json_, "status"); }
// A missing or non-string status throws here and does not read as "not editable".
bool CheckinSession::editable() const { return status() == QStringLiteral("DRAFT"); }

const TavixFormSchema& CheckinSession::schema() const {
    if (!schema_->has_value()) {
        // The form is parsed before the slot is filled. When parsing throws, the slot stays empty
        // and the next call tries again.
        schema_->emplace(TavixFormSchema::fromJson(typedField(*json_, "formSnapshot", SessionKind::object)));
    }
    return **schema_;
}

std::vector<Json> CheckinSession::revisions() const {
    return objectsOf(typedField(*json_, "revisions", SessionKind::array));
}

qint64 CheckinSession::currentRevision() const { return integerField(*json_, "currentRevision"); }

Json CheckinSession::answers() const {
    const qint64 current = currentRevision();
    const Json* found = nullptr;
    for (const Json& revision : typedField(*json_, "revisions", SessionKind::array)) {
        const Json& object = objectJson(revision);
        if (integerField(object, "revisionNo") != current) {
            continue;
        }
        // The scan goes on after a match so that two revisions with the current number are an
        // error, not a silent choice of the first.
        if (found) {
            throw StateError(QStringLiteral("Too many elements"));
        }
        // The pointer leads into the array held by json_, which outlives the loop, so nothing is
        // copied until the return.
        found = &revision;
    }
    if (!found) {
        throw StateError(QStringLiteral("No element"));
    }
    // A revision without "answers" yields null here, which objectJson refuses; it does not pass
    // for an empty set of answers.
    return objectJson(found->value("answers", Json()));
}

qint64 CheckinSession::pendingRounds() const { return integerField(*json_, "pendingAdviceRounds"); }
qint64 CheckinSession::remainingRounds() const { return integerField(*json_, "remainingAdviceRounds"); }
qint64 CheckinSession::maxRounds() const { return integerField(*json_, "maxAdviceRounds"); }

std::vector<CheckinAdvice> CheckinSession::advices() const {
    const auto found = json_->find("advices");
    // Absent and null both mean no advice yet, but any other value that is not an array throws
    // TypeError.
    if (found == json_->end() || found->is_null()) {
        return {};
    }
    std::vector<CheckinAdvice> advices;
    for (const Json& each : typedField(*json_, "advices", SessionKind::array)) {
        advices.push_back(CheckinAdvice::fromJson(each));
    }
    return advices;
}

std::optional<TavixCheckinRecord> CheckinSession::finalRecord() const {
    const auto found = json_->find("finalRecord");
    // Null is treated like an absent key, since a session that is still open has no record to
    // give.
    if (found == json_->end() || found->is_null()) {
        return std::nullopt;
    }
    return TavixCheckinRecord::fromJson(typedField(*json_, "finalRecord", SessionKind::object));
}

std::optional<QString> CheckinSession::finalRecordId() const {
    const auto found = json_->find("finalRecordId");
    if (found == json_->end() || found->is_null()) {
        return std::nullopt;
    }
    return stringField(*json_, "finalRecordId");
}

CheckinPrice CheckinPrice::parse(const QString& text) {
    static const QRegularExpression pattern = anchoredExpression(QStringLiteral("(\\d{1,8})(?:\\.(\\d{1,2}))?"));
    const auto match = pattern.match(text);
    if (!match.hasMatch()) {
        throw FormatException(kCheckinPriceInvalidMessage);
    }
    QString fraction = match.captured(2);
    // Padding on the right makes the fraction hundredths: "12.3" gives "30" and 1230 in all, and
    // "7" gives "00" and 700. With at most eight whole digits the sum stays far inside qint64.
    while (fraction.size() < 2) {
        fraction.append(u'0');
    }
    return CheckinPrice(match.captured(1).toLongLong() * 100 + fraction.toLongLong());
}

QString CheckinPrice::decimal() const {
    // The remainder is padded to two digits, so 5 hundredths print as "0.05" and not as "0.5".
    return QString::number(hundredths_ / 100) + u'.' + QStringLiteral("%1").arg(hundredths_ % 100, 2, 10, QChar(u'0'));
}

// Going through the decimal text gives the double nearest to the printed amount: 1230 becomes
// "12.30" and then 12.3.
Json CheckinPrice::jsonNumber() const { return Json(decimal().toDouble()); }

CheckinAdviceQuote CheckinAdviceQuote::fromJson(const Json& value) {
    CheckinAdviceQuote quote(objectJson(value));
    const auto maximum = quote.json_->find("maximumCharge");
    if (maximum == quote.json_->end() || !maximum->is_string()) {
        throw FormatException(kCheckinPriceInvalidMessage);
    }
    // The result is dropped: the call is made for its exception, so that maximum() cannot fail
    // later on the same text.
    CheckinPrice::parse(json::toQt(maximum->get<std::string>()));
    return quote;
}

QString CheckinAdviceQuote::id() const { return stringField(*json_, "quoteId"); }
QString CheckinAdviceQuote::sessionId() const { return stringField(*json_, "sessionId"); }
qint64 CheckinAdviceQuote::revision() const { return integerField(*json_, "revisionNo"); }
// The instant of expiry already counts as expired. "expiresAt" is compared as it stands, so nowMs
// must use the same clock and unit.
bool CheckinAdviceQuote::expired(qint64 nowMs) const { return nowMs >= integerField(*json_, "expiresAt"); }
QString CheckinAdviceQuote::balance() const { return stringField(*json_, "availableBalance"); }
CheckinPrice CheckinAdviceQuote::maximum() const { return CheckinPrice::parse(stringField(*json_, "maximumCharge")); }
bool CheckinAdviceQuote::sufficient() const {
    const auto found = json_->find("sufficientBalance");
    // A missing flag or one of another kind reads as not sufficient, the cautious answer before a
    // charge.
    return found != json_->end() && found->is_boolean() && found->get<bool>();
}

Json checkinRevisionAnswers(const Json& revision) { return objectJson(revision.value("answers", Json())); }

bool sameCheckinAnswers(const Json& a, const Json& b) {
    if (a.is_object() && b.is_object()) {
        if (a.size() != b.size()) {
            return false;
        }
        // With equal sizes, finding each key of a in b is enough to prove that both hold the same
        // keys.
        for (auto it = a.begin(); it != a.end(); ++it) {
            const auto other = b.find(it.key());
            if (other == b.end() || !sameCheckinAnswers(it.value(), *other)) {
                return false;
            }
        }
        return true;
    }
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size()) {
            return false;
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!sameCheckinAnswers(a[i], b[i])) {
                return false;
            }
        }
        return true;
    }
    // Pairs of objects and pairs of arrays have returned by now, so a structured value here faces
    // one of another kind.
    if (a.is_structured() || b.is_structured()) {
        return false;
    }
    // Scalars: numbers compare by value across integers and reals.
    return a == b;
}

Json answersForUpdatedCheckin(const TavixFormSchema& previous, const TavixFormSchema& updated, const Json& answers) {
    Json kept = Json::object();
    if (!answers.is_object()) {
        return kept;
    }
    for (const TavixFormField& field : updated.fields()) {
        const std::string key = json::toStd(field.fieldKey);
        const auto answer = answers.find(key);
        const TavixFormField* before = previous.fieldByKey(field.fieldKey);
        // A field needs both an answer and a counterpart in the previous form. Answers to fields
        // dropped from the updated form are never visited and so fall away.
        if (answer == answers.end() || !before) {
            continue;
        }
        const bool sameType = before->type == field.type;
        const bool bothText = tavix_field_type::isText(before->type) && tavix_field_type::isText(field.type);
        // Changing one text type for another keeps the answer; going from a text type to a type
        // that is not text drops it, since the stored value may not fit.
        if (sameType || bothText) {
            kept[key] = *answer;
        }
    }
    return kept;
}

}  // namespace verdane
