#include "core/network/http/multipart_form.h"

#include <QUuid>

namespace verdane {

namespace {

// Quotes a disposition parameter; CR, LF and quotes are percent-encoded so a
// name can never end the header line.
QByteArray quoted(const QString& text) {
    QByteArray bytes = text.toUtf8();
    bytes.replace("\r", "%0D").replace("\n", "%0A").replace("\"", "%22");
    return '"' + bytes + '"';
}

}  // namespace

MultipartForm::MultipartForm()
    : boundary_(QStringLiteral("--verdane-boundary-") + QUuid::createUuid().toString(QUuid::Id128)) {}

void MultipartForm::addField(QString name, QString value) { fields_.append({std::move(name), std::move(value)}); }

void MultipartForm::addFile(File file) { files_.append(std::move(file)); }

MultipartForm::Encoded MultipartForm::encode() const {
    const QByteArray delimiter = "--" + boundary_.toUtf8();
    // The part heads are small; the files' contents are copied once, into a body made to fit.
    QList<QByteArray> heads;
    qsizetype size = delimiter.size() + 4;
    for (const Field& field : fields_) {
        heads.append(delimiter + "\r\ncontent-disposition: form-data; name=" + quoted(field.name) + "\r\n\r\n" +
                     field.value.toUtf8() + "\r\n");
        size += heads.last().size();
    }
    for (const File& file : files_) {
        const QString type = file.contentType.isEmpty() ? QStringLiteral("application/octet-stream") : file.contentType;
        heads.append(delimiter + "\r\ncontent-disposition: form-data; name=" + quoted(file.name) +
                     "; filename=" + quoted(file.fileName) + "\r\n" +
                     "content-type: " + type.toUtf8().replace("\r", "").replace("\n", "") + "\r\n\r\n");
        size += heads.last().size() + file.content.size() + 2;
    }
    QByteArray bytes;
    bytes.reserve(size);
    for (qsizetype i = 0; i < heads.size(); ++i) {
        bytes += heads[i];
        if (i >= fields_.size()) {
            bytes += files_[i - fields_.size()].content;
            bytes += "\r\n";
        }
    }
    bytes += delimiter + "--\r\n";
    return {QStringLiteral("multipart/form-data; boundary=") + boundary_, std::move(bytes)};
}

}  // namespace verdane
