/*
 * Checks the two steps between a Markdown message and the speech engine: turning it into plain
 * text, then cutting that into chunks. The first is a table of inputs and exact outputs. The
 * second mostly compares chunk lengths, counted in code points, since the place of the cut is what
 * matters.
 */
#include "features/read_aloud/application/read_aloud_text.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

TEST(ReadAloudPlainTextTest, MarkdownReadsAsSpeakableText) {
    struct Case {
        const char* name;
        QString markdown;
        QString plain;
    };
    const std::vector<Case> cases{
        {"a table", QStringLiteral("| A | B |\n|---|---|\n| 1 | 2 |"), QStringLiteral("A B\n1 2")},
        {"an image and a link", QStringLiteral("See ![a chart](x.png) and [the site](https://e.com)."),
         QStringLiteral("See a chart and the site.")},
        {"line-break tags squeezed", QStringLiteral("one<br><br><br><br>two"), QStringLiteral("one\n\ntwo")},
        {"blanks and tabs", QStringLiteral("a \t  b"), QStringLiteral("a b")},
        {"zero-width characters", QString::fromUtf8("a\u200Bb\uFEFFc"), QStringLiteral("abc")},
        {"a fenced markdown block is unwrapped", QStringLiteral("```markdown\n# Title\n\n- one\n- two\n```"),
         QStringLiteral("Title\none\ntwo")},
        {"bold between CJK characters", QString::fromUtf8("这是**重点**。"), QString::fromUtf8("这是重点。")},
        {"known and unknown shortcodes", QStringLiteral("Great :tada: :nosuchcode:"),
         QString::fromUtf8("Great 🎉 :nosuchcode:")},
        {"other inline HTML stays", QStringLiteral("a <span>b</span>"), QStringLiteral("a <span>b</span>")},
        {"an alert marker is not read", QStringLiteral("> [!NOTE]\n> Mind the step."), QStringLiteral("Mind the step.")},
        {"markup without text", QStringLiteral("**  **\n\n---"), QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readAloudPlainText(c.markdown), c.plain) << c.name;
    }
}

QStringList chunksOf(const QString& text) {
    ReadAloudChunks chunks(text);
    QStringList out;
    // Pulls chunks until next() has none left, so blank text gives an empty list.
    while (auto chunk = chunks.next()) {
        out << *chunk;
    }
    return out;
}

QList<qsizetype> lengths(const QStringList& chunks) {
    QList<qsizetype> out;
    for (const QString& chunk : chunks) {
        // Converting to UTF-32 counts code points; the size of the QString would count each emoji
        // below as two.
        out << chunk.toStdU32String().size();
    }
    return out;
}

TEST(ReadAloudChunksTest, ChunksEndAtSentenceEndsInTheirLastTwoHundredCodePoints) {
    EXPECT_EQ(lengths(chunksOf(QString(1000, QLatin1Char('x')))), (QList<qsizetype>{400, 400, 200}));
    QString late(450, QLatin1Char('x'));
    // Index 250 lies in the last 200 of the first 400, so the cut falls right after it: 251
    // characters, then 199.
    late[250] = QLatin1Char('.');
    EXPECT_EQ(lengths(chunksOf(late)), (QList<qsizetype>{251, 199}));
    QString early(450, QLatin1Char('x'));
    // Index 150 comes before those last 200, so it is passed over and the chunk runs to its full
    // 400.
    early[150] = QLatin1Char('.');
    EXPECT_EQ(lengths(chunksOf(early)), (QList<qsizetype>{400, 50}));
    // Code points, not UTF-16 units: 450 characters outside the BMP.
    QString wide;
    for (int i = 0; i < 450; ++i) {
        wide += QString::fromUtf8("😀");
    }
    EXPECT_EQ(lengths(chunksOf(wide)), (QList<qsizetype>{400, 50}));
    // The ideographic full stop ends a sentence too: 300 characters and the stop make 301, then
    // 100 remain.
    QString chinese = QString(300, QChar(0x4E00)) + QString::fromUtf8("。") + QString(100, QChar(0x4E01));
    EXPECT_EQ(lengths(chunksOf(chinese)), (QList<qsizetype>{301, 100}));
    EXPECT_TRUE(chunksOf(QStringLiteral("   ")).isEmpty());
}

}  // namespace
}  // namespace verdane::test
