/*
 * Writes a locale's parts as text and converts to and from QLocale, using the hyphenated tag on
 * the way in.
 */
#include "core/localization/app_locale.h"

#include <QStringList>

namespace verdane {
namespace {

QString joined(const AppLocale& locale, QChar separator) {
    QStringList parts{locale.languageCode};
    if (!locale.scriptCode.isEmpty()) {
        parts << locale.scriptCode;
    }
    if (!locale.countryCode.isEmpty()) {
        parts << locale.countryCode;
    }
    return parts.join(separator);
}

}  // namespace

QString AppLocale::toString() const { return joined(*this, QLatin1Char('_')); }

QString AppLocale::toLanguageTag() const { return joined(*this, QLatin1Char('-')); }

QLocale AppLocale::toQLocale() const { return QLocale(toLanguageTag()); }

// QLocale fills in a likely script, so "zh-CN" sent through toQLocale() and back gains "Hans" and
// no longer equals the original. Parts that QLocale reports as "any" stay empty.
AppLocale AppLocale::fromQLocale(const QLocale& locale) {
    AppLocale result;
    result.languageCode = QLocale::languageToCode(locale.language());
    if (locale.script() != QLocale::AnyScript) {
        result.scriptCode = QLocale::scriptToCode(locale.script());
    }
    if (locale.territory() != QLocale::AnyTerritory) {
        result.countryCode = QLocale::territoryToCode(locale.territory());
    }
    return result;
}

}  // namespace verdane
