#include "core/network/windows_http/parse_windows_headers.h"

#include "core/error/data_format_exception.h"
#include "core/utils/patterns/anchored_expression.h"

#include <QRegularExpression>

namespace verdane {

namespace {

const QString kLineBreak = QStringLiteral("\r\n");

DataFormatException badLength() {
    return DataFormatException(QStringLiteral("服务器响应格式不正确"), DataOperation::windowsResponseLength);
}

QString singleLength(const QStringList& values) {
    static const QRegularExpression digits = anchoredExpression(QStringLiteral("[0-9]+"));
    std::optional<qint64> length;
    for (const QString& value : values) {
        for (const QString& raw : value.split(QLatin1Char(','))) {
            const QString part = raw.trimmed();
            bool ok = false;
            const qint64 parsed = part.toLongLong(&ok);
            if (!digits.match(part).hasMatch() || !ok || (length && *length != parsed)) {
                throw badLength();
            }
            length = parsed;
        }
    }
    if (!length) {
        throw badLength();
    }
    return QString::number(*length);
}

}  // namespace

HttpResponseHeaders parseWindowsHeaders(const QString& raw) {
    HttpResponseHeaders headers;
    const QStringList lines = raw.split(kLineBreak);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon <= 0) {
            continue;
        }
        headers[line.left(colon).trimmed().toLower()].append(line.mid(colon + 1).trimmed());
    }
    const auto length = headers.find(QStringLiteral("content-length"));
    if (length != headers.end()) {
        *length = QStringList{singleLength(*length)};
    }
    return headers;
}

QString windowsStatusMessage(const QString& raw) {
    const QString statusLine = raw.section(kLineBreak, 0, 0);
    return statusLine.split(QLatin1Char(' ')).mid(2).join(QLatin1Char(' '));
}

}  // namespace verdane
