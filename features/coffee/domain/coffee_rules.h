#pragma once
// The coffee review's pure rules: the request document's reading (kind,
// status, output, business day), the price text and the texts of the entry
// buttons, the history's status suffix, what the result page shows for a
// status, and the share image's page mark.
#include "core/json/json.h"
#include "core/localization/app_localizations.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace verdane {

// Epoch ms of 00:00 at UTC+8 of the business day holding `epochMillis`.
qint64 coffeeBusinessDay(qint64 epochMillis);

// A request without "actionIds" in its body reviews the day (Daily); else the chosen actions (Pro).
bool coffeeIsDaily(const Json& document);
// The chosen ids of a Pro request; nothing for a Daily one.
std::optional<QStringList> coffeeActionIds(const Json& document);
QString coffeeStatus(const Json& document);
// The result's output, else the text streamed so far, else "".
QString coffeeOutput(const Json& document);

// "…" without a quote; the maximum charge (whole, or up to two decimals), after "≤" when the minimum differs.
QString coffeePrice(const std::optional<Json>& quote);
// A usable quote's maximum charge: a finite number not below 0.
std::optional<double> coffeeQuoteCharge(const Json& quote);

// What the entry views know of the quote controller.
struct CoffeeQuoteView {
    bool loading = false;
    bool failed = false;
    bool noActionsToday = false;
    std::optional<Json> quote;
    bool ready = false;
};

// The second line of the menu's Daily entry.
QString coffeeDailyEntryLine(const AppLocalizations& texts, const CoffeeQuoteView& view);
// The generate button's text for `label`.
QString coffeeGenerateButtonText(const AppLocalizations& texts, const QString& label, const CoffeeQuoteView& view);

// The history row's suffix: none for a success, " · 未完成" for a failure and
// for a Daily request of an earlier business day that was never accepted
// (it can no longer be sent), " · 生成中" otherwise. `now` in epoch ms.
QString coffeeHistoryStatusSuffix(const AppLocalizations& texts, const Json& entry, qint64 now);

// What the result page shows for the request's status.
struct CoffeeResultPresentation {
    QString headline;
    QString statusMessage;  // empty: none
    bool progress = false;  // "查看生成进度"
    bool resume = false;    // "继续这次生成"
    bool finish = false;    // new review and report
    bool timerRecovers = false;
    bool shareable = false;
};
CoffeeResultPresentation coffeeResultPresentation(const AppLocalizations& texts, const QString& status,
                                                  const QString& error, const QString& output);

// Epoch ms as local "yyyy-MM-dd HH:mm"; "" for anything that is not a number.
QString coffeeDate(const Json& value);

// "" for a single image; else four spaces, the image's number from 1, " / " and the count.
QString coffeeSharePageMark(int index, int count);

}  // namespace verdane
