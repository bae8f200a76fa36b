/*
 * Pins which of three texts a locale receives: Simplified Chinese, English or Traditional Chinese.
 * The table feeds marker strings to the chooser, so a failure shows which text won; three finished
 * strings, one per language, are checked after it.
 */
#include "core/diagnostics/diagnostic_text.h"

#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

TEST(DiagnosticText, ChoosesByLanguageTerritoryAndScript) {
    // Territory decides for zh_TW and zh_HK. Japanese and the C locale fall back to the zh text.
    const std::vector<std::pair<const char*, const char*>> cases{
        {"en_US", "en"}, {"en_GB", "en"},      {"zh_CN", "zh"}, {"zh_SG", "zh"}, {"zh_TW", "tw"},
        {"zh_HK", "tw"}, {"zh_Hant_MO", "tw"}, {"ja_JP", "zh"}, {"C", "zh"},
    };
    for (const auto& [name, expected] : cases) {
        const QLocale locale(QString::fromLatin1(name));
        EXPECT_EQ(diagnosticText(locale, QStringLiteral("zh"), QStringLiteral("en"), QStringLiteral("tw")),
                  QString::fromLatin1(expected))
            << name;
    }
    EXPECT_EQ(diagnosticTitle(QLocale(QStringLiteral("zh_TW"))), QStringLiteral("連線說明"));
    EXPECT_EQ(errorDetailsTitle(QLocale(QStringLiteral("en_US"))), QStringLiteral("View error details"));
    EXPECT_EQ(dnsConnectionHelp(QLocale(QStringLiteral("zh_CN"))),
              QStringLiteral("未能找到服务器地址。请切换网络后重试。"));
}

}  // namespace
}  // namespace verdane
