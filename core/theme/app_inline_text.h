#pragma once
// Short texts that views carry in three languages, chosen by the widget's
// locale: Simplified Chinese for zh and zh_CN, Traditional Chinese for
// zh_TW (and other Traditional scripts), English otherwise.
#include <QLocale>
#include <QString>
#include <QWidget>

namespace verdane {

inline QString appInlineText(const QWidget* widget, const char* simplified, const char* traditional,
                             const char* english) {
    const QLocale locale = widget ? widget->locale() : QLocale();
    if (locale.language() != QLocale::Chinese) {
        return QString::fromUtf8(english);
    }
    const bool hant = locale.script() == QLocale::TraditionalChineseScript ||
                      locale.territory() == QLocale::Taiwan;
    return QString::fromUtf8(hant ? traditional : simplified);
}

// The localized text of a Simplified Chinese source text. Until the message
// tables are wired in, the source text itself.
inline QString appFeatureText(const QWidget*, const QString& source) { return source; }

}  // namespace verdane
