#pragma once
// A locale as the application speaks of it: language, optional script, optional country,
// kept exactly as given (QLocale would fill in likely scripts and countries and fold case).
#include <QLocale>
#include <QString>

namespace verdane {

struct AppLocale {
    QString languageCode;
    QString scriptCode;
    QString countryCode;

    // The present parts joined with underscores: en, zh_CN, zh_Hant_TW.
    QString toString() const;
    // The present parts joined with hyphens: en, zh-CN, zh-TW.
    QString toLanguageTag() const;
    QLocale toQLocale() const;

    static AppLocale fromQLocale(const QLocale& locale);

    bool operator==(const AppLocale&) const = default;
};

}  // namespace verdane
