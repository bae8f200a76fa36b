/*
 * Gives typed reads of one advice object while keeping its JSON untouched. The text getters share
 * adviceText, which turns a missing or non-string member into nullopt, and some of them then put
 * their own default in its place.
 */
#include "features/checkins/domain/checkin_advice.h"

#include "core/network/api/user_api.h"

namespace verdane {
namespace {

std::optional<QString> adviceText(const Json& object, const char* key) {
    const Json& value = json::memberOrNull(object, key);
    return value.is_string() ? std::optional(json::toQt(value.get<std::string>())) : std::nullopt;
}

}  // namespace

CheckinAdvice CheckinAdvice::fromJson(const Json& value) { return CheckinAdvice(objectJson(value)); }

QString CheckinAdvice::status() const { return adviceText(json_, "status").value_or(QString()); }

// An empty or unknown status counts as unfinished, just like "PENDING".
bool CheckinAdvice::finished() const {
    const QString shown = status();
    return shown == QLatin1String("SUCCEEDED") || shown == QLatin1String("FAILED");
}

bool CheckinAdvice::sameAdvice(const CheckinAdvice& other) const {
    return json::memberOrNull(json_, "adviceId") == json::memberOrNull(other.json_, "adviceId");
}

qint64 CheckinAdvice::revisionNo() const {
    const Json& value = json::memberOrNull(json_, "revisionNo");
    // Takes fractions too and cuts them off, so 2.7 reads as 2.
    return value.is_number() ? value.get<qint64>() : -1;
}

std::optional<QString> CheckinAdvice::content() const { return adviceText(json_, "content"); }

// Narrower than finished: a "SUCCEEDED" round with blank content is finished but has no result.
bool CheckinAdvice::hasResult() const {
    const std::optional<QString> text = content();
    return status() == QLatin1String("SUCCEEDED") && text && !text->trimmed().isEmpty();
}

QString CheckinAdvice::chargedAmount() const { return adviceText(json_, "chargedAmount").value_or(QStringLiteral("0.00")); }

std::optional<QString> CheckinAdvice::errorMessage() const { return adviceText(json_, "errorMessage"); }

}  // namespace verdane
