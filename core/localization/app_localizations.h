#pragma once
// The message catalogue of one interface locale: texts by key in English,
// Simplified or Traditional Chinese, and the three messages with arguments.
#include "core/localization/app_locale.h"

#include <QString>
#include <QStringView>

class QWidget;

namespace verdane {

enum class TextLanguage { simplified, traditional, english };

class AppLocalizations {
public:
    // Which catalogue serves the locale; zhTw and zhCn extend zh, so a key that
    // zhTw does not define yields the Simplified text.
    enum class Variant { en, zh, zhCn, zhTw };

    // True for the languages "en" and "zh", whatever the country or script.
    static bool isSupported(const AppLocale& locale);
    // The catalogue of a view: its locale (the root view's, which follows the
    // interface locale) resolved to one of the supported locales.
    static AppLocalizations of(const QWidget* widget);

    Variant variant() const { return variant_; }
    // "en", "zh", "zh_CN" or "zh_TW".
    QString localeName() const;
    // The locale of the scope this catalogue was loaded for.
    const AppLocale& locale() const { return locale_; }
    TextLanguage language() const;

    // The text of `key` in this catalogue's language; an unknown key comes back as is.
    QString text(QStringView key) const;
    // Picks one of three texts by this catalogue's language.
    QString pick(const QString& simplified, const QString& traditional, const QString& english) const;

    QString practice_reminder_body(const QString& name) const;
    QString tavix_checkin_sequence(const QString& unit, qint64 sequence) const;
    QString tavix_checkin_remaining(const QString& unit, qint64 count) const;

private:
    friend AppLocalizations lookupAppLocalizations(const AppLocale& locale);
    AppLocalizations(AppLocale locale, Variant variant) : locale_(std::move(locale)), variant_(variant) {}

    AppLocale locale_;
    Variant variant_;
};

// The catalogue for a locale: zh_CN and zh_TW get their own variants, other
// Chinese locales the Simplified one. Throws ArgumentError for any other language.
AppLocalizations lookupAppLocalizations(const AppLocale& locale);

}  // namespace verdane
