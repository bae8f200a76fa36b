// Checks the compiled-in tables as data: every text in all three languages,
// English free of Chinese characters, and every lookup row reaching a message.
#include "core/localization/message_catalogue.h"
#include "core/localization/resource_json.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace verdane {
namespace {

// CJK ideographs, CJK punctuation and full-width forms.
const QRegularExpression cjk(
    QStringLiteral("[\\x{3000}-\\x{303F}\\x{3400}-\\x{9FFF}\\x{F900}-\\x{FAFF}\\x{FF00}-\\x{FFEF}]"));

// Each message carries English and Simplified text, while Traditional is optional. Where a
// Traditional text is present it must be non-empty and differ from the Simplified one, so a
// message whose two Chinese texts agree leaves it unset. The checks are non-fatal, so one run
// names the keys of all faulty rows.
TEST(CatalogueData, EveryKeyHasEnglishAndSimplifiedTextAndEnglishHasNoChinese) {
    const auto& messages = messageCatalogue().messages();
    // A lower bound keeps an empty or cut-off catalogue from passing, since the loop below would
    // then check little or nothing. New messages can be added without touching this number.
    EXPECT_GE(messages.size(), 1044);
    for (auto it = messages.begin(); it != messages.end(); ++it) {
        EXPECT_FALSE(it->english.isEmpty()) << it.key().toStdString();
        EXPECT_FALSE(it->simplified.isEmpty()) << it.key().toStdString();
        EXPECT_FALSE(cjk.match(it->english).hasMatch()) << it.key().toStdString() << ": " << it->english.toStdString();
        if (it->traditional) {
            EXPECT_NE(*it->traditional, it->simplified) << it.key().toStdString();
            EXPECT_FALSE(it->traditional->isEmpty()) << it.key().toStdString();
        }
    }
}

TEST(CatalogueData, KeyFamiliesAreCompleteAndTheSmallFamiliesAreThere) {
    const auto& messages = messageCatalogue().messages();
    for (int n = 1; n <= 65; ++n) {
        // Numbers are padded to three digits: 7 gives v149_error_007, and the last key asked for
        // is v149_error_065.
        const QString key = QStringLiteral("v149_error_%1").arg(n, 3, 10, QLatin1Char('0'));
        EXPECT_TRUE(messages.contains(key)) << key.toStdString();
    }
    int notices = 0, interfaceTexts = 0, releaseTexts = 0, features = 0;
    for (auto it = messages.begin(); it != messages.end(); ++it) {
        // startsWith yields a bool, which adds 1 or 0 to the counter.
        notices += it.key().startsWith(u"app_notice_");
        interfaceTexts += it.key().startsWith(u"ui_text_");
        releaseTexts += it.key().startsWith(u"feature_v145_");
        // The feature_v145_ keys also begin with feature_, so they are left out here to keep them
        // from being counted twice. For example, feature_v145_a30d7a93cd adds to releaseTexts and
        // feature_record_a686e87464 to features.
        features += it.key().startsWith(u"feature_") && !it.key().startsWith(u"feature_v145_");
    }
    // These counts are exact: adding or removing a key in one of these four families means
    // changing its number here.
    EXPECT_EQ(notices, 224);
    EXPECT_EQ(interfaceTexts, 164);
    EXPECT_EQ(releaseTexts, 146);
    EXPECT_EQ(features, 398);
    for (const char* key :
         {"common_save", "goals_status_in_progress", "checkin_submissions", "practice_calendar_name"}) {
        EXPECT_TRUE(messages.contains(QString::fromUtf8(key))) << key;
    }
}

// Sources must be unique across the whole catalogue, because keyForSource returns a single key for
// a text. The loop compares the catalogue with itself; the fixed pairs at the end tie chosen
// sources to known keys, which a consistent but wrong table would otherwise get past.
TEST(CatalogueData, EverySourceReachesOneKeyAndDigestKeysOnlyTheirOwnSources) {
    const auto& catalogue = messageCatalogue();
    QSet<QString> seen;
    for (auto it = catalogue.messages().begin(); it != catalogue.messages().end(); ++it) {
        for (const QString& source : it->sources) {
            EXPECT_FALSE(seen.contains(source)) << "source used twice: " << source.toStdString();
            seen.insert(source);
            EXPECT_EQ(catalogue.keyForSource(source), it.key());
        }
    }
    // Repeated sources collapse in the set, so this is the number of distinct source texts.
    EXPECT_EQ(seen.size(), 1071);
    EXPECT_EQ(catalogue.keyForSource(QStringLiteral("草稿与修改历史")), "feature_v145_a30d7a93cd");
    EXPECT_EQ(catalogue.keyForSource(QStringLiteral("请使用 Markdown，不要使用 HTML 标签")), "feature_v145_d705b3adac");
    EXPECT_EQ(catalogue.keyForSource(QStringLiteral("存在多个匹配的推送通道，请明确本安装使用的通道")),
              "app_notice_571acb8704");
    EXPECT_EQ(catalogue.keyForSource(QStringLiteral("Retry")), "ui_text_942087cc2d");
    EXPECT_EQ(catalogue.keyForSource(QStringLiteral("Value is required")), "ui_text_1fbf278b53");
    EXPECT_EQ(catalogue.keyForSource(QStringLiteral("删除承诺")), "feature_record_a686e87464");
}

TEST(CatalogueData, TemplatesAndTopicRowsHaveAllThreeLanguages) {
    // "{p0}", or "{p0, plural, …}" where a language chooses by number: each
    // language uses the same arguments as the source.
    const QRegularExpression placeholders(QStringLiteral("\\{(p[0-3])[\\s,}]"));
    // Reduces a text to its distinct argument names in sorted order, so word order and repeats may
    // differ between languages. A text with {p1}, {p0} and {p1} again gives p0, p1.
    auto placeholderList = [&](const QString& text) {
        QStringList found;
        for (auto it = placeholders.globalMatch(text); it.hasNext();) {
            found << it.next().captured(1);
        }
        found.removeDuplicates();
        found.sort();
        return found;
    };
    const Json templates = readResourceJson(QStringLiteral(":/l10n/templates.json"));
    EXPECT_EQ(templates.size(), 94u);
    for (const Json& row : templates) {
        const QString source = QString::fromStdString(row.at("template").get<std::string>());
        for (const char* language : {"zh", "zh_TW", "en"}) {
            const QString text = QString::fromStdString(row.at(language).get<std::string>());
            EXPECT_EQ(placeholderList(text), placeholderList(source)) << source.toStdString() << " " << language;
        }
        EXPECT_FALSE(cjk.match(QString::fromStdString(row.at("en").get<std::string>())).hasMatch())
            << source.toStdString();
    }
    const Json topics = readResourceJson(QStringLiteral(":/l10n/topics.json"));
    // Expected row count per topic, matched exactly, so adding a row to one of these topics in
    // topics.json means raising its number here.
    const std::map<std::string, size_t> sizes{{"v149Text", 217},
                                              {"courseServiceText", 59},
                                              {"inspirationAssistantText", 35},
                                              {"courseChatText", 25},
                                              {"readAloudText", 58},
                                              {"updateText", 40},
                                              {"calendarManagementText", 12},
                                              {"textPreferencesText", 14},
                                              {"privacyNoticeText", 12}};
    for (const auto& [name, size] : sizes) {
        // Fatal, unlike the other checks, because at(name) below throws when the topic is missing.
        ASSERT_TRUE(topics.contains(name)) << name;
        EXPECT_EQ(topics.at(name).size(), size) << name;
        for (const auto& [key, row] : topics.at(name).items()) {
            const QString english = QString::fromStdString(row.at("en").get<std::string>());
            // The Cantonese sample sentence is read by the Cantonese voice in every language.
            if (!(name == "readAloudText" && key == "sampleCantonese")) {
                EXPECT_FALSE(cjk.match(english).hasMatch()) << name << "." << key;
            }
            for (const char* language : {"zh", "zh_TW", "en"}) {
                EXPECT_FALSE(row.at(language).get<std::string>().empty()) << name << "." << key << " " << language;
            }
        }
    }
}

}  // namespace
}  // namespace verdane
