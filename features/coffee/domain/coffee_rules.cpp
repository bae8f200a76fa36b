/*
 * Pure functions that read loosely shaped JSON and turn it into values and display texts. Reading
 * goes through coffeeMember() and coffeeTextOf(), which map missing or mistyped members to null or
 * an empty text, so the functions above them need no shape checks of their own. Time is passed in
 * as a parameter, which keeps the results dependent on the arguments, apart from the local time
 * zone in coffeeDate().
 */
#include "features/coffee/domain/coffee_rules.h"

#include "core/localization/feature_text.h"
#include "core/messages/feature_message.h"

#include <QDateTime>

#include <cmath>

namespace verdane {
namespace {

constexpr qint64 kCoffeeDayMs = 86400000;
constexpr qint64 kCoffeeUtc8Ms = 28800000;

// Returns a shared null for a missing key or a parent that is not an object, which lets calls be
// nested without checks. The result otherwise points into `object`, which must outlive it.
const Json& coffeeMember(const Json& object, const char* key) {
    static const Json none;
    if (!object.is_object()) {
        return none;
    }
    const auto it = object.find(key);
    return it == object.end() ? none : *it;
}

QString coffeeTextOf(const Json& value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

QString coffeeNumberText(double value) {
    // The limit keeps the cast well inside qint64's range; larger values take the decimal path
    // below.
    if (value == std::floor(value) && std::abs(value) < 1e15) {
        return QString::number(qint64(value));
    }
    QString text = QString::number(value, 'f', 2);
    // Two decimals are always present here, so the loop stops at the point at the latest and
    // cannot eat zeros of the whole part: 12.50 becomes "12.5", and 12.999 becomes "13.00", then
    // "13." and at last "13".
    while (text.endsWith(u'0')) {
        text.chop(1);
    }
    if (text.endsWith(u'.')) {
        text.chop(1);
    }
    return text;
}

}  // namespace

// Shifts to UTC+8, cuts to whole days and shifts back. For 60000000 (16:40 UTC) the sum 88800000
// holds one whole day, giving 86400000 - 28800000 = 57600000, which is 16:00 UTC or midnight at
// UTC+8.
qint64 coffeeBusinessDay(qint64 epochMillis) {
    return ((epochMillis + kCoffeeUtc8Ms) / kCoffeeDayMs) * kCoffeeDayMs - kCoffeeUtc8Ms;
}

// A missing body, a missing list and an explicit null all mean Daily; an empty array does not.
bool coffeeIsDaily(const Json& document) { return coffeeMember(coffeeMember(document, "body"), "actionIds").is_null(); }

std::optional<QStringList> coffeeActionIds(const Json& document) {
    if (coffeeIsDaily(document)) {
        return std::nullopt;
    }
    QStringList ids;
    const Json& list = coffeeMember(coffeeMember(document, "body"), "actionIds");
    if (list.is_array()) {
        for (const Json& id : list) {
            // An id that is not a text stays in the list as an empty string, so the length matches
            // the document's array.
            ids.append(coffeeTextOf(id));
        }
    }
    return ids;
}

QString coffeeStatus(const Json& document) { return coffeeTextOf(coffeeMember(document, "status")); }

QString coffeeOutput(const Json& document) {
    const Json& output = coffeeMember(coffeeMember(document, "result"), "output");
    // A final output wins even when it is an empty text; the partial text is used only when there
    // is no output string.
    if (output.is_string()) {
        return coffeeTextOf(output);
    }
    return coffeeTextOf(coffeeMember(document, "partialText"));
}

std::optional<double> coffeeQuoteCharge(const Json& quote) {
    const Json& charge = coffeeMember(quote, "maximumCharge");
    if (!charge.is_number()) {
        return std::nullopt;
    }
    const double value = charge.get<double>();
    if (!std::isfinite(value) || value < 0) {
        return std::nullopt;
    }
    return value;
}

QString coffeePrice(const std::optional<Json>& quote) {
    if (!quote) {
        return QStringLiteral("…");
    }
    const Json& maximum = coffeeMember(*quote, "maximumCharge");
    const Json& minimum = coffeeMember(*quote, "minimumCharge");
    const double max = maximum.is_number() ? maximum.get<double>() : 0;
    // A missing minimum takes the maximum's value, so no "≤" appears. A maximum of 12.5 with a
    // minimum of 3 gives "≤12.5".
    const double min = minimum.is_number() ? minimum.get<double>() : max;
    const QString number = coffeeNumberText(max);
    return min != max ? u'≤' + number : number;
}

// The order of the checks decides which state wins: loading hides everything else, and the missing
// actions come before the general failure so that the line names the reason instead of offering a
// retry.
QString coffeeDailyEntryLine(const AppLocalizations& texts, const CoffeeQuoteView& view) {
    if (view.loading) {
        return featureText(texts, QStringLiteral("今日记录 · 获取价格中…"));
    }
    if (view.noActionsToday) {
        return texts.pick(QStringLiteral("今天还没有行为记录"), QStringLiteral("今天還沒有行為記錄"),
                          QStringLiteral("No actions recorded today"));
    }
    if (view.failed) {
        return featureText(texts, QStringLiteral("暂时无法获取价格，点击重试"));
    }
    if (!view.quote) {
        return featureText(texts, QStringLiteral("今日记录"));
    }
    const QString shortfall = view.ready ? QString() : featureText(texts, QStringLiteral(" · 余额不足"));
    return featureMessage(texts, QStringLiteral("今日记录 · 消耗 {p0} 点{p1}"), {coffeePrice(view.quote), shortfall});
}

QString coffeeGenerateButtonText(const AppLocalizations& texts, const QString& label, const CoffeeQuoteView& view) {
    // A held quote is shown even while loading is set; the loading text appears only when there is
    // no price to show.
    if (!view.quote) {
        return view.loading ? label + featureText(texts, QStringLiteral("，获取价格中…")) : label;
    }
    return featureMessage(texts, QStringLiteral("{p0}，消耗 {p1} 点"), {label, coffeePrice(view.quote)});
}

QString coffeeHistoryStatusSuffix(const AppLocalizations& texts, const Json& entry, qint64 now) {
    const QString status = coffeeStatus(entry);
    if (status == u"SUCCEEDED") {
        return {};
    }
    const bool unsent = status == u"PREPARED" || status == u"NOT_FOUND";
    const Json& day = coffeeMember(entry, "businessDay");
    // Only a Daily request can go stale, and only with an integer businessDay in the same form as
    // coffeeBusinessDay() returns. One prepared today compares equal and still reads as in
    // progress.
    const bool stale = unsent && coffeeIsDaily(entry) && day.is_number_integer() &&
                       day.get<qint64>() < coffeeBusinessDay(now);
    if (status == u"FAILED" || stale) {
        return featureText(texts, QStringLiteral(" · 未完成"));
    }
    return featureText(texts, QStringLiteral(" · 生成中"));
}

CoffeeResultPresentation coffeeResultPresentation(const AppLocalizations& texts, const QString& status,
                                                  const QString& error, const QString& output) {
    CoffeeResultPresentation shown;
    const bool succeeded = status == u"SUCCEEDED";
    const bool failed = status == u"FAILED";
    shown.headline = featureText(texts, succeeded ? QStringLiteral("把日常，酿成成长")
                                        : failed  ? QStringLiteral("这次冥想未能完成")
                                                  : QStringLiteral("留一点时间，听听自己"));
    // An error text takes precedence over the message for the status, whatever that status is.
    if (!error.isEmpty()) {
        shown.statusMessage = error;
    } else if (failed) {
        shown.statusMessage = featureText(texts, QStringLiteral("生成未完成，可以重新生成或向我们报告错误。"));
    } else if (status == u"UNKNOWN") {
        shown.statusMessage = featureText(texts, QStringLiteral("连接中断，正在找回这次结果。"));
    }
    shown.finish = succeeded || failed;
    shown.progress = !shown.finish;
    shown.resume = status == u"NOT_FOUND";
    // Names the same open statuses as CoffeeResultController::tick(), so the two must change
    // together. NOT_FOUND sets progress and resume but not this flag.
    shown.timerRecovers = !shown.finish && !shown.resume;
    shown.shareable = succeeded && !output.isEmpty();
    return shown;
}

QString coffeeDate(const Json& value) {
    if (!value.is_number()) {
        return {};
    }
    return QDateTime::fromMSecsSinceEpoch(qint64(value.get<double>()))
        .toLocalTime()
        .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString coffeeSharePageMark(int index, int count) {
    if (count <= 1) {
        return {};
    }
    // The index counts from 0, so index 0 of 3 images reads "1 / 3" after the spaces.
    return QStringLiteral("    %1 / %2").arg(index + 1).arg(count);
}

}  // namespace verdane
