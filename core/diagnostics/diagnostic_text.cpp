/*
 * Chooses one of three wordings by the locale it is given; the title and help functions supply the
 * wordings and leave the choice to diagnosticText.
 */
#include "core/diagnostics/diagnostic_text.h"

namespace verdane {

QString diagnosticText(const QLocale& locale, const QString& simplifiedChinese, const QString& english,
                       const QString& traditionalChinese) {
    if (locale.language() == QLocale::English) {
        return english;
    }
    // Reached only by languages other than English, so an English locale in Hong Kong has already
    // returned. The language is not looked at again: a French locale in Taiwan gets the
    // Traditional text, one in France the Simplified.
    const QLocale::Territory territory = locale.territory();
    if (territory == QLocale::Taiwan || territory == QLocale::HongKong ||
        locale.script() == QLocale::TraditionalChineseScript) {
        return traditionalChinese;
    }
    return simplifiedChinese;
}

QString diagnosticTitle(const QLocale& locale) {
    return diagnosticText(locale, QStringLiteral("连接帮助"), QStringLiteral("Connection help"),
                          QStringLiteral("連線說明"));
}

QString errorDetailsTitle(const QLocale& locale) {
    return diagnosticText(locale, QStringLiteral("查看错误详情"), QStringLiteral("View error details"),
                          QStringLiteral("查看錯誤詳情"));
}

QString dnsConnectionHelp(const QLocale& locale) {
    return diagnosticText(locale, QStringLiteral("未能找到服务器地址。请切换网络后重试。"),
                          QStringLiteral("The server address could not be resolved. Try another network."),
                          QStringLiteral("未能找到伺服器位址。請切換網路後再試。"));
}

}  // namespace verdane
