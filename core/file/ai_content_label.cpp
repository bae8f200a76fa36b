/*
 * Writes an AI-content label into PNG or JPEG bytes and returns a new array, leaving the input
 * unchanged. For a PNG it walks the chunks, copies all but earlier AIGC text chunks, hashes the
 * result for the production id and inserts a new chunk after the header. For a JPEG it wraps the
 * caller's label in XMP and inserts one segment at the front. Structural problems it detects go
 * through fail, which throws.
 */
#include "core/file/ai_content_label.h"

#include "app_version.h"
#include "core/error/platform_errors.h"
#include "core/json/json.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <zlib.h>

namespace verdane {
namespace {

[[noreturn]] void fail(const char* message) { throw FormatException(QString::fromLatin1(message)); }

// The caller must have checked that four bytes exist from this position on.
quint32 readBigEndian32(const QByteArray& bytes, qsizetype at) {
    return qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(bytes.constData() + at));
}

QByteArray bigEndian32(quint32 value) {
    QByteArray out(4, Qt::Uninitialized);
    qToBigEndian(value, reinterpret_cast<uchar*>(out.data()));
    return out;
}

bool isAigcTextChunk(const QByteArray& type, const QByteArray& data) {
    if (type != "tEXt" && type != "iTXt" && type != "zTXt") {
        return false;
    }
    if (data.isEmpty()) {
        return false;
    }
    const qsizetype zero = data.indexOf('\0');
    // The keyword ends at the first zero byte, and stays readable even in zTXt, where only the
    // text after it is compressed. Data without a zero byte is compared whole.
    return (zero < 0 ? data : data.left(zero)) == "AIGC";
}

QByteArray labelJson(const QString& produceId, const AiLabelSettings& settings) {
    const std::string code = settings.organisationCode.toStdString();
    const std::string id = produceId.toStdString();
    Json inner = Json::object();
    inner["Label"] = "1";
    inner["ContentProducer"] = code;
    inner["ProduceID"] = id;
    inner["ReservedCode1"] = "";
    inner["ContentPropagator"] = code;
    inner["PropagateID"] = id;
    inner["ReservedCode2"] = "";
    Json label = Json::object();
    label["AIGC"] = inner;
    return QByteArray::fromStdString(label.dump());
}

QString escapeXmlText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
            case '&':
                out += QStringLiteral("&amp;");
                break;
            case '<':
                out += QStringLiteral("&lt;");
                break;
            case '>':
                out += QStringLiteral("&gt;");
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace

AiLabelSettings AiLabelSettings::fromBuild() {
    return {QString::fromLatin1(kAigcOrganisationCode), QString::fromLatin1(kAigcNamespaceUri)};
}

QByteArray labelAiPng(const QByteArray& png, const AiLabelSettings& settings) {
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    if (png.size() < 20 || !png.startsWith(signature)) {
        fail("Invalid PNG");
    }
    // 33 is the 8-byte signature plus the IHDR chunk: 4 bytes length, 4 type, 13 data and 4
    // checksum. The label is later inserted at this offset.
    if (png.size() < 33 || png.mid(12, 4) != "IHDR" || readBigEndian32(png, 8) != 13) {
        fail("Invalid PNG header");
    }
    QByteArray clean = signature;
    qsizetype offset = 8;
    // 12 bytes is the smallest chunk: length, type and checksum with no data.
    while (png.size() - offset >= 12) {
        const quint32 length = readBigEndian32(png, offset);
        const QByteArray type = png.mid(offset + 4, 4);
        // Computed in 64 bits because the length field can hold values up to 4294967295. A chunk
        // at offset 33 with 5 data bytes ends at 50.
        const qint64 end = qint64(offset) + 12 + qint64(length);
        if (end > png.size()) {
            fail("Truncated PNG");
        }
        if (type == "IEND") {
            // IEND must be empty and end the input, so bytes after it are refused.
            if (length != 0 || end != png.size()) {
                fail("Invalid PNG end");
            }
            clean.append(png.mid(offset, 12));
            // The hash covers the image with IEND but without AIGC chunks, so labelling an already
            // labelled image gives the same id again.
            const QString produceId =
                QStringLiteral("verdane-") +
                QString::fromLatin1(QCryptographicHash::hash(clean, QCryptographicHash::Sha256).toHex());
            QByteArray chunkBody = QByteArray("tEXt") + QByteArray("AIGC", 4) + '\0' + labelJson(produceId, settings);
            // The checksum covers type and data but not the length field. That field counts data
            // only, hence the 4 type bytes taken off below.
            const quint32 crc =
                quint32(crc32(0L, reinterpret_cast<const Bytef*>(chunkBody.constData()), uInt(chunkBody.size())));
            const QByteArray chunk = bigEndian32(quint32(chunkBody.size() - 4)) + chunkBody + bigEndian32(crc);
            QByteArray labelled = clean.left(33) + chunk + clean.mid(33);
            return labelled;
        }
        const QByteArray data = png.mid(offset + 8, length);
        if (!isAigcTextChunk(type, data)) {
            clean.append(png.mid(offset, qsizetype(end - offset)));
        }
        offset = qsizetype(end);
    }
    // Reached when fewer than 12 bytes remain and no IEND was met.
    fail("Missing PNG end");
}

QByteArray labelAiJpeg(const QByteArray& jpeg, const QString& label, const AiLabelSettings& settings) {
    if (jpeg.size() < 4 || uchar(jpeg[0]) != 0xFF || uchar(jpeg[1]) != 0xD8) {
        fail("Invalid JPEG");
    }
    QByteArray packet("http://ns.adobe.com/xap/1.0/");
    // The zero byte ends the identifier by which readers recognise an XMP segment.
    packet.append('\0');
    // The namespace sits inside a quoted attribute, so its double quotes are escaped as well; the
    // label is element text and needs only the three basic escapes.
    packet.append(QStringLiteral("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
                                 "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                                 "<rdf:Description rdf:about=\"\" xmlns:verdane=\"%1\">"
                                 "<verdane:AIGC>%2</verdane:AIGC>"
                                 "</rdf:Description></rdf:RDF></x:xmpmeta>")
                      .arg(escapeXmlText(settings.namespaceUri).replace(QLatin1Char('"'), QStringLiteral("&quot;")),
                           escapeXmlText(label))
                      .toUtf8());
    // The 16-bit segment length counts its own two bytes, which leaves 65535 - 2 for the packet.
    if (packet.size() > 65533) {
        fail("Metadata too large");
    }
    QByteArray segment("\xFF\xE1", 2);
    const quint16 length = quint16(packet.size() + 2);
    // High byte first: a packet of 300 bytes gives length 302, written as 01 2E.
    segment.append(char(length >> 8));
    segment.append(char(length & 0xFF));
    segment.append(packet);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

}  // namespace verdane
