/*
 * Checks how Cantonese text becomes token ids, from the numerals and the dictionary files up to
 * the whole front end. The front end loads its dictionaries, token table and tokenizer from one
 * folder, which the tests fill with fixture files. tokenText turns text into readings split into
 * tokens, and encode maps those tokens to ids and leaves the remaining text to SentencePiece. The
 * expected ids for that text come from a second tokenizer loaded from the same model file.
 */
#include "core/error/platform_errors.h"
#include "tests/features/read_aloud/voice_fixture_packs.h"
#include "worker/voice/cantonese_text.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sentencepiece_processor.h>

namespace verdane::test {
namespace {

// Runs of up to four digits without a leading zero are read with place words; 12345 and 0123 are
// read digit by digit. A leading ten drops its one, so 10 is 十, while 110 keeps it as 一百一十. A gap
// of several zeros is read as a single 零, as in 1001.
TEST(CantoneseNumberTest, DigitRunsReadAsNumerals) {
    const std::vector<std::pair<const char*, const char*>> cases{
        {"12345", "一二三四五"}, {"0123", "零一二三"}, {"00", "零零"},       {"0", "零"},
        {"7", "七"},            {"10", "十"},        {"15", "十五"},         {"20", "二十"},
        {"100", "一百"},        {"101", "一百零一"}, {"110", "一百一十"},    {"1000", "一千"},
        {"1001", "一千零一"},   {"2024", "二千零二十四"}, {"9999", "九千九百九十九"},
    };
    for (const auto& [digits, reading] : cases) {
        EXPECT_EQ(cantoneseNumber(QString::fromLatin1(digits)), QString::fromUtf8(reading)) << digits;
    }
}

TEST(CantoneseDictionaryTest, ReadsEntriesAndRefusesBrokenFiles) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("word.bin"));
    const QByteArray good = cantoneseDictionary({{QString::fromUtf8("你好"), QStringLiteral("nei5 hou2")},
                                                 {QString::fromUtf8("你好"), QStringLiteral("nei5 hou3")}});
    writeBytes(path, good);
    EXPECT_EQ(readCantoneseDictionary(path), (QHash<QString, QString>{{QString::fromUtf8("你好"), "nei5 hou3"}}))
        << "a later entry replaces an earlier one";

    // Byte 4, right after the four bytes of the magic, holds the version.
    QByteArray versionTwo = good;
    versionTwo[4] = 2;
    // The file keeps its length, so the size check passes and the bad offset is met only when the
    // entry is read.
    QByteArray pastTheEnd = good;
    pastTheEnd[16 + 6] = char(0x7f);  // the first value's offset
    QByteArray badUtf8 = cantoneseDictionary({{QStringLiteral("ab"), QStringLiteral("cd")}});
    // The byte 0xff cannot occur in UTF-8, and replacing the last byte leaves the sizes intact.
    badUtf8[badUtf8.size() - 1] = char(0xff);
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* message;  // empty: not a format error
    };
    // A short file, a wrong magic and a wrong version share one message, while a wrong length has
    // its own.
    const std::vector<Case> cases{
        {"shorter than its header", QByteArray("CJYP"), "Cantonese dictionary header"},
        {"another magic", QByteArray("CJYQ") + good.mid(4), "Cantonese dictionary header"},
        {"another version", versionTwo, "Cantonese dictionary header"},
        {"one byte too many", good + 'x', "Cantonese dictionary size"},
        {"not UTF-8", badUtf8, "Invalid UTF-8 in a Cantonese dictionary"},
    };
    for (const Case& c : cases) {
        writeBytes(path, c.bytes);
        try {
            readCantoneseDictionary(path);
            ADD_FAILURE() << c.name;
        } catch (const FormatException& error) {
            EXPECT_EQ(error.message(), c.message) << c.name;
        }
    }
    writeBytes(path, pastTheEnd);
    // This is a standard exception and not a FormatException, so it cannot go through the loop
    // above.
    EXPECT_THROW(readCantoneseDictionary(path), std::out_of_range);
}

class CantoneseTextTest : public ::testing::Test {
protected:
    // The files must be written first, since both the front end and the tokenizer load from the
    // folder.
    void SetUp() override {
        writeCantoneseFrontEnd(folder.path());
        text = std::make_unique<CantoneseText>(folder.path());
        ASSERT_TRUE(tokenizer.Load(QFile::encodeName(folder.filePath(QStringLiteral("tokenizer.model"))).toStdString()).ok());
    }
    // Asks SentencePiece directly, so the tests need not spell out ids that depend on the model
    // file.
    std::vector<int> pieces(const char* plain) {
        std::vector<int> ids;
        tokenizer.Encode(plain, &ids);
        return ids;
    }

    // Declared first and so destroyed last, after the objects that were loaded from it.
    QTemporaryDir folder;
    std::unique_ptr<CantoneseText> text;
    sentencepiece::SentencePieceProcessor tokenizer;
};

TEST_F(CantoneseTextTest, TokensOfWordsReadingsAndNumbers) {
    struct Case {
        const char* name;
        const char* text;
        const char* tokens;
    };
    // Tokens are joined by one space and a space in the text is a token itself, so "Hello world"
    // comes out with three spaces. A syllable gives an initial, a rhyme and a tone: nei5 becomes
    // <o-n> <r-ei> <t5>. Trying n before ng would split 我 after the n and leave a rhyme starting
    // with g.
    const std::vector<Case> cases{
        {"Latin words and the space between them", "Hello world", "Hello   world"},
        {"apostrophes and hyphens stay in a word", "don't e-mail", "don't   e-mail"},
        {"a word reading splits into initials, rhymes and tones", "你好", "<o-n> <r-ei> <t5> <o-h> <r-ou> <t2>"},
        {"m and ng take no initial", "唔五", "<r-m> <t4> <r-ng> <t5>"},
        {"ng is tried before n", "我", "<o-ng> <r-o> <t5>"},
        {"digits read as numerals first", "15", "<o-s> <r-ap> <t6> <r-ng> <t5>"},
        {"a word hit that is no reading does not fall back to the characters", "好", "好"},
        {"in neither dictionary", "世", "世"},
        {"a phrase of 17 characters is never matched whole", "廣廣廣廣廣廣廣廣廣廣廣廣廣廣廣廣廣",
         "廣 廣 廣 廣 廣 廣 廣 廣 廣 廣 廣 廣 廣 廣 廣 廣 廣"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text->tokenText(QString::fromUtf8(c.text)), QString::fromUtf8(c.tokens)) << c.name;
    }
}

TEST_F(CantoneseTextTest, AddedTokensTakeTheirIdsAndTheRestGoesToSentencePiece) {
    // Two syllables of three tokens each give six ids, taken from the added token table.
    EXPECT_EQ(text->encode(QString::fromUtf8("你好")), (std::vector<int>{1000, 1001, 1002, 1003, 1004, 1005}));
    EXPECT_EQ(text->encode(QStringLiteral("Hello world")), pieces("Hello   world"));
    // Plain text on either side of the added tokens is expected to encode as if each stretch stood
    // alone.
    std::vector<int> mixed = pieces("good");
    for (const int id : {1009, 1010, 1002}) {  // <o-ng> <r-o> <t5>
        mixed.push_back(id);
    }
    const std::vector<int> tail = pieces("now");
    mixed.insert(mixed.end(), tail.begin(), tail.end());
    EXPECT_EQ(text->encode(QString::fromUtf8("good我now")), mixed);
}

TEST(CantoneseTextFilesTest, AMissingFileOrABadTokenTableFails) {
    QTemporaryDir folder;
    writeCantoneseFrontEnd(folder.path());
    // The id has to be a number, and a string in its place is a type error.
    writeBytes(folder.filePath(QStringLiteral("added_tokens.json")), QByteArray(R"({"<t1>": "one"})"));
    EXPECT_THROW(CantoneseText{folder.path()}, TypeError);
    // The token table is still broken here, so the different exception shows that the missing
    // dictionary is noticed first.
    QFile::remove(folder.filePath(QStringLiteral("char.bin")));
    EXPECT_THROW(CantoneseText{folder.path()}, FormatException);
}

}  // namespace
}  // namespace verdane::test
