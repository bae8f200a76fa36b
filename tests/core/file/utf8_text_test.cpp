// The one-pass decoder against the system decoder it stands in for: the same
// text for every code point, the same verdict on every broken form.
#include "core/file/utf8_text.h"

#include <QStringDecoder>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace verdane {
namespace {

std::optional<QString> systemDecoded(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    return decoder.hasError() ? std::nullopt : std::optional<QString>(text);
}

QByteArray utf8Of(char32_t codePoint) { return QString::fromUcs4(&codePoint, 1).toUtf8(); }

// Long enough for the sixteen-byte ASCII steps on either side.
const QByteArray asciiRun = "{\"markdown\": \"breathe slowly\", \"n\": 1}";

TEST(Utf8Text, EveryCodePointDecodesAsTheSystemDecoderHasIt) {
    // In blocks of 4,096, each alone and between ASCII runs and CJK text.
    for (char32_t first = 0; first <= 0x10FFFF; first += 0x1000) {
        QByteArray block;
        for (char32_t codePoint = first; codePoint < first + 0x1000 && codePoint <= 0x10FFFF; ++codePoint) {
            if (codePoint < 0xD800 || codePoint > 0xDFFF) {
                block += utf8Of(codePoint);
            }
        }
        for (const QByteArray& text : {block, asciiRun + block + asciiRun, "中文" + block + "，"}) {
            const std::optional<QString> decoded = decodeUtf8Text(text);
            ASSERT_TRUE(decoded) << int(first);
            ASSERT_EQ(*decoded, *systemDecoded(text)) << int(first);
        }
    }
    EXPECT_EQ(decodeUtf8Text({}), QString());
}

TEST(Utf8Text, BrokenFormsAndByteOrderMarksAreJudgedAsTheSystemDecoderJudgesThem) {
    // Two to four bytes around the edges of what is well formed: overlong
    // forms, surrogates, past U+10FFFF, cut short, at the end or not.
    const std::vector<unsigned char> leads{0x7F, 0x80, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xE4,
                                           0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
    const std::vector<int> nexts{-1, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0};
    for (const unsigned char lead : leads) {
        for (const int second : nexts) {
            for (const int third : nexts) {
                for (const int fourth : {-1, 0x41, 0x80, 0xBF, 0xC0}) {
                    QByteArray sequence(1, char(lead));
                    for (const int next : {second, third, fourth}) {
                        if (next >= 0) {
                            sequence.append(char(next));
                        }
                    }
                    for (const QByteArray& text : {sequence, asciiRun + sequence + asciiRun, "中" + sequence + "z"}) {
                        ASSERT_EQ(decodeUtf8Text(text), systemDecoded(text))
                            << int(lead) << " " << second << " " << third << " " << fourth;
                    }
                }
            }
        }
    }
    // A byte-order mark is dropped at the start only; a broken one is an error.
    for (const QByteArray& text : {QByteArray("\xEF\xBB\xBF{}"), QByteArray("{}\xEF\xBB\xBF"), QByteArray("\xEF\xBB\xBF"),
                                   QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"), QByteArray("\xEF\xBB{}")}) {
        EXPECT_EQ(decodeUtf8Text(text), systemDecoded(text)) << text.toHex().toStdString();
    }
    EXPECT_EQ(decodeUtf8Text("\xEF\xBB\xBF{}"), QStringLiteral("{}"));
}

}  // namespace
}  // namespace verdane
