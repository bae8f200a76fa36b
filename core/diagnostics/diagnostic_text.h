#pragma once
// Three-language texts of the diagnostics views, chosen by the view's locale:
// English for "en", Traditional Chinese for Taiwan, Hong Kong or the Hant
// script, Simplified Chinese otherwise.
#include <QLocale>
#include <QString>

namespace verdane {

QString diagnosticText(const QLocale& locale, const QString& simplifiedChinese, const QString& english,
                       const QString& traditionalChinese);

QString diagnosticTitle(const QLocale& locale);
QString errorDetailsTitle(const QLocale& locale);
QString dnsConnectionHelp(const QLocale& locale);

}  // namespace verdane
