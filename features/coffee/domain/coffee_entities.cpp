/*
 * Wraps raw JSON objects in typed readers: the factories check the shape once, and the accessors
 * then work out their value from json_ on every call, mostly through the coffee rules. Nothing is
 * cached, and a member that is missing or of the wrong type gives an empty value instead of an
 * exception.
 */
#include "features/coffee/domain/coffee_entities.h"

#include "core/network/api/user_api.h"
#include "features/coffee/domain/coffee_rules.h"

namespace verdane {

CoffeeQuote CoffeeQuote::fromJson(const Json& value) { return CoffeeQuote(objectJson(value)); }

std::optional<double> CoffeeQuote::charge() const { return coffeeQuoteCharge(json_); }

bool CoffeeQuote::payable() const {
    // charge() is tested for being present, not for its amount, so a charge of 0 with a sufficient
    // balance is payable.
    return charge() && json::memberOrNull(json_, "sufficientBalance") == Json(true);
}

CoffeeRequest CoffeeRequest::fromJson(Json value) {
    if (!value.is_object()) {
        // Called only for the exception it raises; a real object skips it and is moved into the
        // request without a copy.
        objectJson(value);
    }
    return CoffeeRequest(std::move(value));
}

QString CoffeeRequest::requestId() const {
    const Json& id = json::memberOrNull(json_, "requestId");
    return id.is_string() ? json::toQt(id.get<std::string>()) : QString();
}

bool CoffeeRequest::isDaily() const { return coffeeIsDaily(json_); }
std::optional<QStringList> CoffeeRequest::actionIds() const { return coffeeActionIds(json_); }
QString CoffeeRequest::status() const { return coffeeStatus(json_); }
QString CoffeeRequest::output() const { return coffeeOutput(json_); }
// Only the JSON boolean true counts; a 1 or the text "true" does not.
bool CoffeeRequest::legacy() const { return json::memberOrNull(json_, "legacyLocal") == Json(true); }
QString CoffeeRequest::createdAtText() const { return coffeeDate(json::memberOrNull(json_, "createdAt")); }

QString CoffeeRequest::dateText() const {
    const QString cutoff = coffeeDate(json::memberOrNull(json::memberOrNull(json_, "result"), "analysisInputCutoffAt"));
    return cutoff.isEmpty() ? createdAtText() : cutoff;
}

std::optional<qint64> CoffeeRequest::analysisActionCount() const {
    const Json& count = json::memberOrNull(json::memberOrNull(json_, "result"), "analysisActionCount");
    // A fractional count is cut, not rounded: 12.7 gives 12.
    return count.is_number() ? std::optional(qint64(count.get<double>())) : std::nullopt;
}

QString CoffeeRequest::historyStatusSuffix(const AppLocalizations& texts, qint64 now) const {
    return coffeeHistoryStatusSuffix(texts, json_, now);
}

}  // namespace verdane
