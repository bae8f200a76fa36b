// The one-pass check against the system decoder it stands in for: the same
// verdict on every code point and every broken form, and bytes kept that are
// exactly the text that decoder gives.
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

// What the kept bytes are as text, a byte-order mark included.
QString asIs(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

// The check's answer as the text it stands for.
std::optional<QString> checkedText(const QByteArray& bytes) {
    const std::optional<QByteArray> kept = checkedUtf8Text(bytes);
    return kept ? std::optional<QString>(asIs(*kept)) : std::nullopt;
}

QByteArray utf8Of(char32_t codePoint) { return QString::fromUcs4(&codePoint, 1).toUtf8(); }

// Long enough for the sixteen-byte ASCII steps on either side.
const QByteArray asciiRun = "{\"markdown\": \"breathe slowly\", \"n\": 1}";
// Long enough for several steps over the common three-byte form.
const QByteArray cjkRun = "慢慢呼吸，留意身体的感受，然后写下";

TEST(Utf8Text, EveryCodePointIsKeptAsItIs) {
    // In blocks of 4,096, each alone and between ASCII runs and CJK text.
    for (char32_t first = 0; first <= 0x10FFFF; first += 0x1000) {
        QByteArray block;
        for (char32_t codePoint = first; codePoint < first + 0x1000 && codePoint <= 0x10FFFF; ++codePoint) {
            if (codePoint < 0xD800 || codePoint > 0xDFFF) {
                block += utf8Of(codePoint);
            }
        }
        for (const QByteArray& text : {block, asciiRun + block + asciiRun, "中文" + block + "，"}) {
            ASSERT_EQ(checkedUtf8Text(text), std::optional<QByteArray>(text)) << int(first);
            ASSERT_TRUE(systemDecoded(text)) << int(first);
        }
    }
    EXPECT_EQ(checkedUtf8Text({}), std::optional<QByteArray>(QByteArray()));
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
                        ASSERT_EQ(checkedText(text), systemDecoded(text))
                            << int(lead) << " " << second << " " << third << " " << fourth;
                    }
                    // Inside CJK text, which is taken five characters at a time: the sequence
                    // at each place of such a step, and cut off at the end.
                    for (int before = 1; before <= 6; ++before) {
                        for (const QByteArray& text :
                             {cjkRun.left(3 * before) + sequence + cjkRun, cjkRun.left(3 * before) + sequence}) {
                            ASSERT_EQ(checkedText(text), systemDecoded(text)) << before << " " << int(lead) << " "
                                                                               << second << " " << third << " " << fourth;
                        }
                    }
                }
            }
        }
    }
    // A byte-order mark is dropped at the start only; a broken one is an error.
    for (const QByteArray& text : {QByteArray("\xEF\xBB\xBF{}"), QByteArray("{}\xEF\xBB\xBF"), QByteArray("\xEF\xBB\xBF"),
                                   QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"), QByteArray("\xEF\xBB{}")}) {
        EXPECT_EQ(checkedText(text), systemDecoded(text)) << text.toHex().toStdString();
    }
    EXPECT_EQ(checkedUtf8Text("\xEF\xBB\xBF{}"), std::optional<QByteArray>("{}"));
    EXPECT_EQ(checkedUtf8Text("\xEF\xBB\xBF"), std::optional<QByteArray>(QByteArray()));
    EXPECT_EQ(checkedUtf8Text("\xEF\xBB\xBF\xEF\xBB\xBF{}"), std::optional<QByteArray>("\xEF\xBB\xBF{}"));
    // Broken after a mark, far from the start, or cut short at the very end.
    for (const QByteArray& text : {QByteArray("\xEF\xBB\xBF{\"a\":\"\xC3\x28\"}"),
                                   QByteArray(QByteArray(100, 'x') + "\xED\xA0\x80" + QByteArray(100, 'x')),
                                   QByteArray("{\"名\":\"\xE5\x90")}) {
        EXPECT_EQ(checkedUtf8Text(text), std::nullopt) << text.toHex().toStdString();
    }
}

}  // namespace
}  // namespace verdane
