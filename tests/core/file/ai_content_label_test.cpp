/*
 * Checks the AI content labels written into PNG and JPEG bytes by reading them back with
 * independent decoders. The images are made and encoded in memory, then passed to labelAiPng or
 * labelAiJpeg; the label is read through QImageReader for PNG and through an XML reader over the
 * XMP segment for JPEG. A labelled picture has to stay decodable. Damaged or unsuitable input is
 * refused with a FormatException, whose message is part of what most of these checks hold fixed.
 */
#include "core/file/ai_content_label.h"

#include "core/error/platform_errors.h"
#include "core/json/json.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QImageReader>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace verdane {
namespace {

const AiLabelSettings kSettings{QStringLiteral("91110000MA01TEST0X"), QStringLiteral("https://example.test/ns/aigc/")};

QByteArray encode(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 95);
    return bytes;
}

QImage sampleImage() {
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(QColor(20, 120, 200));
    image.setPixelColor(3, 4, Qt::red);
    return image;
}

// Decodes the pixels as well as the text, so a label that damages the file fails here even if its
// text can be read.
QString readPngText(const QByteArray& png, const QString& key) {
    QBuffer buffer;
    buffer.setData(png);
    QImageReader reader(&buffer, "png");
    const QString text = reader.text(key);
    EXPECT_FALSE(reader.read().isNull()) << reader.errorString().toStdString();
    return text;
}

// The ProduceID is "verdane-" and the SHA-256 of the PNG as it was before labelling. The second
// call gets different bytes and must still return them unchanged, so the id may not be made again
// from the labelled file.
TEST(LabelAiPng, WritesTheLabelReadableByADecoderAndIsIdempotent) {
    const QByteArray png = encode(sampleImage(), "png");
    const QByteArray labelled = labelAiPng(png, kSettings);
    const auto label = json::parse(readPngText(labelled, QStringLiteral("AIGC")));
    ASSERT_TRUE(label.has_value());
    const QString produceId = QStringLiteral("verdane-") +
                              QString::fromLatin1(QCryptographicHash::hash(png, QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(
        json::dump(*label),
        QStringLiteral("{\"AIGC\":{\"Label\":\"1\",\"ContentProducer\":\"91110000MA01TEST0X\",\"ProduceID\":\"%1\","
                       "\"ReservedCode1\":\"\",\"ContentPropagator\":\"91110000MA01TEST0X\",\"PropagateID\":\"%1\","
                       "\"ReservedCode2\":\"\"}}")
            .arg(produceId));
    // The signature takes 8 bytes and the IHDR chunk 25 (length 4, type 4, data 13, CRC 4), so the
    // next chunk starts at 33 and its type, after a 4-byte length, at 37.
    EXPECT_EQ(labelled.mid(37, 4), QByteArray("tEXt")) << "label chunk right after IHDR";
    EXPECT_EQ(labelAiPng(labelled, kSettings), labelled);
}

TEST(LabelAiPng, ReplacesEarlierLabelsOfEveryTextKind) {
    QImage image = sampleImage();
    image.setText(QStringLiteral("AIGC"), QStringLiteral("stale"));
    image.setText(QStringLiteral("Author"), QStringLiteral("kept"));
    const QByteArray withStale = encode(image, "png");
    // Makes sure the old label really is in the input; otherwise its absence later would mean
    // nothing.
    ASSERT_EQ(readPngText(withStale, QStringLiteral("AIGC")), QStringLiteral("stale"));
    const QByteArray labelled = labelAiPng(withStale, kSettings);
    EXPECT_TRUE(readPngText(labelled, QStringLiteral("AIGC")).startsWith(QStringLiteral("{\"AIGC\"")));
    EXPECT_EQ(readPngText(labelled, QStringLiteral("Author")), QStringLiteral("kept"));
    // Looks at the raw bytes, since a reader could return the new label while an old chunk is
    // still in the file.
    EXPECT_EQ(labelled.count("stale"), 0);
}

TEST(LabelAiPng, RefusesDamagedImages) {
    const QByteArray png = encode(sampleImage(), "png");
    // Cuts off the closing IEND chunk, which is 12 bytes long without data: length, type and CRC
    // of 4 bytes each.
    QByteArray iendWithData = png.left(png.size() - 12);
    // Puts back an IEND that declares one byte of data. The explicit size of 8 is needed because
    // the text starts with a zero byte and would otherwise be empty.
    iendWithData += QByteArray("\0\0\0\1IEND", 8) + QByteArray("x") + QByteArray(4, '\0');
    QByteArray badHeader = png;
    // Bytes 12 to 15 hold the type of the first chunk, so this turns IHDR into IHDX.
    badHeader[15] = 'X';
    struct Case {
        const char* name;
        QByteArray bytes;
        QString message;
    };
    // Cutting 30 bytes removes the IEND and 18 bytes before it, so a chunk ends too early. Keeping
    // 33 leaves exactly the signature and IHDR, each whole, with nothing after them.
    const std::vector<Case> cases = {
        {"short", png.left(19), QStringLiteral("Invalid PNG")},
        {"not png", QByteArray(40, 'a'), QStringLiteral("Invalid PNG")},
        {"header", badHeader, QStringLiteral("Invalid PNG header")},
        {"iend data", iendWithData, QStringLiteral("Invalid PNG end")},
        {"trailing", png + "junk", QStringLiteral("Invalid PNG end")},
        {"truncated", png.left(png.size() - 30), QStringLiteral("Truncated PNG")},
        {"no end", png.left(33), QStringLiteral("Missing PNG end")},
    };
    for (const Case& c : cases) {
        try {
            labelAiPng(c.bytes, kSettings);
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const FormatException& e) {
            EXPECT_EQ(e.message(), c.message) << c.name;
        }
    }
}

// Returns the label, or an empty string when the XMP segment is not the first one after the start
// marker or has no label element.
QString readXmpLabel(const QByteArray& jpeg) {
    // 28 characters and the zero byte that ends the identifier; the size is given so that this
    // zero is part of the search.
    const QByteArray marker("http://ns.adobe.com/xap/1.0/\0", 29);
    const qsizetype at = jpeg.indexOf(marker);
    // Offset 6 is the 2-byte start marker, the 2-byte APP1 marker and the 2-byte length.
    if (at != 6 || uchar(jpeg[2]) != 0xFF || uchar(jpeg[3]) != 0xE1) {
        return {};
    }
    // The length is big-endian and counts its own two bytes, so the XML takes up length - 2 - 29
    // bytes. The casts keep bytes above 0x7F from turning negative.
    const int length = (uchar(jpeg[4]) << 8) | uchar(jpeg[5]);
    QXmlStreamReader xml(jpeg.mid(at + marker.size(), length - 2 - marker.size()));
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.qualifiedName() == QStringLiteral("verdane:AIGC")) {
            EXPECT_EQ(xml.namespaceUri().toString(), kSettings.namespaceUri);
            return xml.readElementText();
        }
    }
    // Reached when no label element was found; tells XML without a label from XML that is broken.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return {};
}

TEST(LabelAiJpeg, WritesAnEscapedXmpLabelAndStaysDecodable) {
    const QByteArray jpeg = encode(sampleImage(), "jpg");
    // Contains the characters XML has to escape. The raw bytes must show the entities, while the
    // reader must give back the original text.
    const QString label = QStringLiteral("{\"note\":\"a < b & c > d\"}");
    const QByteArray labelled = labelAiJpeg(jpeg, label, kSettings);
    EXPECT_TRUE(labelled.contains("a &lt; b &amp; c &gt; d"));
    EXPECT_EQ(readXmpLabel(labelled), label);
    const QImage decoded = QImage::fromData(labelled, "jpg");
    ASSERT_FALSE(decoded.isNull());
    EXPECT_EQ(decoded.size(), QSize(24, 16));
}

TEST(LabelAiJpeg, RefusesBadInput) {
    const QByteArray jpeg = encode(sampleImage(), "jpg");
    // Only the start marker, with no segment after it.
    EXPECT_THROW(labelAiJpeg(QByteArray("\xFF\xD8", 2), QStringLiteral("x"), kSettings), FormatException);
    EXPECT_THROW(labelAiJpeg(encode(sampleImage(), "png"), QStringLiteral("x"), kSettings), FormatException);
    try {
        // A JPEG segment stores its length in 16 bits, so it cannot hold more than 65535 bytes;
        // 70000 characters do not fit.
        labelAiJpeg(jpeg, QString(70000, QLatin1Char('a')), kSettings);
        FAIL() << "oversized metadata accepted";
    } catch (const FormatException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Metadata too large"));
    }
}

}  // namespace
}  // namespace verdane
