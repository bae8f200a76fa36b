/*
 * Looks up interface texts by key and builds the messages that take a name or a number. A widget's
 * locale is first resolved to a supported one, then lookupAppLocalizations turns it into one of
 * four variants. language() folds these into three languages, and text() and pick() choose by
 * that, so the messages with arguments follow the same choice.
 */
#include "core/localization/app_localizations.h"

#include "core/error/platform_errors.h"
#include "core/localization/localization_service.h"
#include "core/localization/message_catalogue.h"

#include <QWidget>

#include <array>

namespace verdane {
namespace {

// One variant of a unit-dependent message: the text before and after the number.
struct UnitVariant {
    const char16_t* unit;
    std::array<const char16_t*, 6> parts;  // en before/after, zh before/after, zh_TW before/after
};

using UnitTable = std::array<UnitVariant, 4>;

// The "other" row must stay last, because variantFor returns the last row when no unit matches.
// The array size is fixed at four, so a removed row would leave null pointers at the end.
const UnitTable sequenceTable{{
    {u"DAY", {u"Check-in ", u" that day", u"当日第 ", u" 次打卡", u"當日第 ", u" 次打卡"}},
    {u"WEEK", {u"Check-in ", u" that week", u"当周第 ", u" 次打卡", u"當週第 ", u" 次打卡"}},
    {u"MONTH", {u"Check-in ", u" that month", u"当月第 ", u" 次打卡", u"當月第 ", u" 次打卡"}},
    {u"other", {u"Check-in sequence: ", u"", u"打卡序号：", u"", u"打卡序號：", u""}},
}};

const UnitTable remainingTable{{
    {u"DAY", {u"", u" remaining today", u"本日剩余 ", u" 次", u"本日剩餘 ", u" 次"}},
    {u"WEEK", {u"", u" remaining this week", u"本周剩余 ", u" 次", u"本週剩餘 ", u" 次"}},
    {u"MONTH", {u"", u" remaining this month", u"本月剩余 ", u" 次", u"本月剩餘 ", u" 次"}},
    {u"other", {u"", u" remaining", u"剩余 ", u" 次", u"剩餘 ", u" 次"}},
}};

// Tries the whole unit, then the part after its last dot: "Period.WEEK" fails as a whole and
// matches as "WEEK". Without a dot lastIndexOf gives -1, so the second candidate is the whole text
// again. The match is case-sensitive, so "week" gets the "other" row.
const UnitVariant& variantFor(const UnitTable& table, const QString& unit) {
    const QString afterDot = unit.mid(unit.lastIndexOf(QLatin1Char('.')) + 1);
    for (const QString& candidate : {unit, afterDot}) {
        for (const UnitVariant& variant : table) {
            if (candidate == QStringView(variant.unit) && candidate != u"other") {
                return variant;
            }
        }
    }
    return table.back();
}

}  // namespace

bool AppLocalizations::isSupported(const AppLocale& locale) {
    return locale.languageCode == u"en" || locale.languageCode == u"zh";
}

QString AppLocalizations::localeName() const {
    switch (variant_) {
        case Variant::en:
            return QStringLiteral("en");
        case Variant::zh:
            return QStringLiteral("zh");
        case Variant::zhCn:
            return QStringLiteral("zh_CN");
        case Variant::zhTw:
            return QStringLiteral("zh_TW");
    }
    return {};
}

// zh and zhCn differ in locale name only; both read the Simplified texts.
TextLanguage AppLocalizations::language() const {
    switch (variant_) {
        case Variant::en:
            return TextLanguage::english;
        case Variant::zhTw:
            return TextLanguage::traditional;
        case Variant::zh:
        case Variant::zhCn:
            return TextLanguage::simplified;
    }
    return TextLanguage::simplified;
}

QString AppLocalizations::text(QStringView key) const {
    const CatalogueMessage* message = messageCatalogue().message(key.toString());
    if (!message) {
        return key.toString();
    }
    switch (language()) {
        case TextLanguage::english:
            return message->english;
        case TextLanguage::traditional:
            // Only an absent Traditional text falls back to Simplified; one that is present but
            // empty is returned empty.
            return message->traditional.value_or(message->simplified);
        case TextLanguage::simplified:
            return message->simplified;
    }
    return message->simplified;
}

QString AppLocalizations::pick(const QString& simplified, const QString& traditional, const QString& english) const {
    switch (language()) {
        case TextLanguage::english:
            return english;
        case TextLanguage::traditional:
            return traditional;
        case TextLanguage::simplified:
            return simplified;
    }
    return simplified;
}

// The name is joined in rather than passed through arg(), so a name containing "%1" appears
// unchanged.
QString AppLocalizations::practice_reminder_body(const QString& name) const {
    return pick(QStringLiteral("来做「") + name + QStringLiteral("」的记录吧"),
                QStringLiteral("來做「") + name + QStringLiteral("」的記錄吧"),
                QStringLiteral("Time to record “") + name + QStringLiteral("”"));
}

namespace {

// With the remaining table, unit "WEEK" and number 3, English gives "3 remaining this week" and
// Simplified "本周剩余 3 次". QString::number adds no group separators, so 1234 stays "1234".
QString unitText(const AppLocalizations& l10n, const UnitTable& table, const QString& unit, qint64 number) {
    const auto& parts = variantFor(table, unit).parts;
    const QString n = QString::number(number);
    auto piece = [&](int i) { return QString::fromUtf16(parts[i]); };
    // The table keeps English first, but pick() takes Simplified, Traditional, English, hence the
    // index pairs 2-3, 4-5 and 0-1.
    return l10n.pick(piece(2) + n + piece(3), piece(4) + n + piece(5), piece(0) + n + piece(1));
}

}  // namespace

QString AppLocalizations::tavix_checkin_sequence(const QString& unit, qint64 sequence) const {
    return unitText(*this, sequenceTable, unit, sequence);
}

QString AppLocalizations::tavix_checkin_remaining(const QString& unit, qint64 count) const {
    return unitText(*this, remainingTable, unit, count);
}

// A null widget uses the default QLocale. The resolving step must yield "en" or "zh", because the
// lookup throws for anything else.
AppLocalizations AppLocalizations::of(const QWidget* widget) {
    const QLocale locale = widget ? widget->locale() : QLocale();
    return lookupAppLocalizations(LocalizationService::resolveSupportedLocale(AppLocale::fromQLocale(locale)));
}

// Only language and country are compared. The script is not consulted, so zh_Hant without a
// country gets the Simplified zh variant, as does zh_HK. Codes must match in case.
AppLocalizations lookupAppLocalizations(const AppLocale& locale) {
    if (locale.languageCode == u"zh") {
        if (locale.countryCode == u"CN") {
            return AppLocalizations(locale, AppLocalizations::Variant::zhCn);
        }
        if (locale.countryCode == u"TW") {
            return AppLocalizations(locale, AppLocalizations::Variant::zhTw);
        }
        return AppLocalizations(locale, AppLocalizations::Variant::zh);
    }
    if (locale.languageCode == u"en") {
        return AppLocalizations(locale, AppLocalizations::Variant::en);
    }
    // isSupported() accepts the same two languages, so a caller can check there first and avoid
    // this exception.
    throw ArgumentError(
        QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"") + locale.toString() +
        QStringLiteral("\". This is likely an issue with the localizations generation tool. "
                       "Please report it together with the localization generator configuration that was used."));
}

}  // namespace verdane
