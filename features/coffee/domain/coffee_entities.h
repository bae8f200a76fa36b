#pragma once
// The coffee review's values as its pages read them: a price quote and one
// request document (as stored in "coffee_requests", or an older daily summary
// of the local analysis tables). Each keeps the object it was made from,
// unknown keys included, so that a document sent, recovered or stored again is
// the one that was read; members are read as the coffee rules read them.
// Construction refuses what is not an object with the service's format error.
#include "core/json/json.h"
#include "core/localization/app_localizations.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace verdane {

class CoffeeQuote {
public:
    static CoffeeQuote fromJson(const Json& value);

    const Json& toJson() const { return json_; }
    // A usable maximum charge: a finite number not below 0.
    std::optional<double> charge() const;
    // A usable charge that the account's balance covers.
    bool payable() const;

    bool operator==(const CoffeeQuote&) const = default;

private:
    explicit CoffeeQuote(Json json) : json_(std::move(json)) {}
    Json json_;
};

class CoffeeRequest {
public:
    static CoffeeRequest fromJson(Json value);

    const Json& toJson() const { return json_; }
    // "" when the document names none as a text.
    QString requestId() const;
    bool isDaily() const;
    // The chosen ids of a Pro request; nothing for a Daily one.
    std::optional<QStringList> actionIds() const;
    QString status() const;
    // The result's output, else the text streamed so far, else "".
    QString output() const;
    // An older daily summary read from the local analysis tables: never sent or recovered.
    bool legacy() const;
    // When it was made, as local "yyyy-MM-dd HH:mm"; "" without a time.
    QString createdAtText() const;
    // The result's input cutoff where it names one, else when it was made.
    QString dateText() const;
    // How many actions the result analysed, when it says.
    std::optional<qint64> analysisActionCount() const;
    // The history row's status suffix at `now` (epoch ms).
    QString historyStatusSuffix(const AppLocalizations& texts, qint64 now) const;

    bool operator==(const CoffeeRequest&) const = default;

private:
    explicit CoffeeRequest(Json json) : json_(std::move(json)) {}
    Json json_;
};

}  // namespace verdane
