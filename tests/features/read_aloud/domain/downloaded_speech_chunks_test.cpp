/*
 * Checks where text for downloaded voices is cut, comparing whole pieces and not just lengths. The
 * cases cover limits by language, shorter first pieces, how far back a break is searched for, and
 * the white space dropped between pieces.
 */
#include "features/read_aloud/domain/downloaded_speech_chunks.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

QString repeated(const QString& unit, int times) { return unit.repeated(times); }

TEST(DownloadedSpeechChunksTest, PiecesEndAtBreaksAndKeepWordsWhole) {
    // 100 CJK characters with "，" at 8 and "。" at 25, before the second piece's search stops.
    QString chinese = repeated(QString::fromUtf8("字"), 100);
    // The first piece is characters 0 to 8. The next starts at 9 and searches back no further than
    // 30, so the stop at 25 is ignored and it takes its full 80, leaving 11.
    chinese[8] = QChar(0xFF0C);
    chinese[25] = QChar(0x3002);
    // "," at 3 and at 20 within the first 48.
    const QString english = QStringLiteral("Hey, this is a tests, then more words follow here and there to end");
    // These are 199 characters. A cut at 48 falls inside the tenth word, so the first piece goes
    // back to nine words; then follow sixteen and fifteen.
    const QString longWords = repeated(QStringLiteral("word "), 40).trimmed();
    struct Case {
        const char* name;
        QString text;
        bool cantonese;
        QStringList pieces;
    };
    const std::vector<Case> cases{
        {"the first CJK piece ends at the break at 8; a later one looks no further back than start + 21",
         chinese,
         false,
         {chinese.left(9), chinese.mid(9, 80), chinese.mid(89)}},
        {"the first search starts at 5, so the comma at 3 is passed over",
         english,
         false,
         {QStringLiteral("Hey, this is a tests,"),
          QStringLiteral("then more words follow here and there to end")}},
        {"Cantonese: 12 first, then 40",
         repeated(QString::fromUtf8("字"), 60),
         true,
         {repeated(QString::fromUtf8("字"), 12), repeated(QString::fromUtf8("字"), 40),
          repeated(QString::fromUtf8("字"), 8)}},
        {"the first English piece, cut inside a word, moves back to its last space; later ones end at spaces",
         longWords,
         false,
         {repeated(QStringLiteral("word "), 8) + QStringLiteral("word"),
          repeated(QStringLiteral("word "), 15) + QStringLiteral("word"),
          repeated(QStringLiteral("word "), 14) + QStringLiteral("word")}},
        {"white space only gives no piece", QStringLiteral(" \n\t "), false, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(downloadedSpeechChunks(c.text, c.cantonese), c.pieces) << c.name;
    }
}

}  // namespace
}  // namespace verdane::test
