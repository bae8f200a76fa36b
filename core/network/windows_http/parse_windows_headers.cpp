#include "core/network/windows_http/parse_windows_headers.h"

#include "core/error/data_format_exception.h"
#include "core/network/http/header_names.h"

#include <algorithm>

namespace verdane {

namespace {

constexpr QStringView kLineBreak = u"\r\n";

// Where the next line break (CR LF) at or after `from` begins, or -1: a
// search for its CR alone, which costs far less than one for both.
qsizetype lineBreakAt(QStringView text, qsizetype from) {
    while (true) {
        const qsizetype cr = text.indexOf(u'\r', from);
        if (cr < 0 || cr + 1 >= text.size()) {
            return -1;
        }
        if (text[cr + 1] == u'\n') {
            return cr;
        }
        from = cr + 1;
    }
}

DataFormatException badLength() {
    return DataFormatException(QStringLiteral("服务器响应格式不正确"), DataOperation::windowsResponseLength);
}

bool isDecimal(QStringView text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The one length the values give; a single plain decimal value is kept as it is.
QString singleLength(const QStringList& values) {
    if (values.size() == 1 && isDecimal(values.first()) && (values.first().size() == 1 || values.first()[0] != u'0')) {
        bool ok = false;
        values.first().toLongLong(&ok);
        if (ok) {
            return values.first();
        }
    }
    std::optional<qint64> length;
    for (const QString& value : values) {
        for (const QStringView raw : QStringView(value).split(u',')) {
            const QStringView part = raw.trimmed();
            bool ok = false;
            const qint64 parsed = part.toLongLong(&ok);
            if (!isDecimal(part) || !ok || (length && *length != parsed)) {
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

// Calls `visit(name, value)` for each header line after the status line, both trimmed.
template <typename Visit>
void forEachHeaderLine(QStringView raw, Visit visit) {
    qsizetype lineStart = lineBreakAt(raw, 0);
    if (lineStart < 0) {
        return;
    }
    lineStart += kLineBreak.size();
    while (lineStart < raw.size()) {
        qsizetype lineEnd = lineBreakAt(raw, lineStart);
        if (lineEnd < 0) {
            lineEnd = raw.size();
        }
        const QStringView line = raw.sliced(lineStart, lineEnd - lineStart);
        const qsizetype colon = line.indexOf(u':');
        if (colon > 0) {
            visit(line.first(colon).trimmed(), line.sliced(colon + 1).trimmed());
        }
        lineStart = lineEnd + kLineBreak.size();
    }
}

}  // namespace

HttpResponseHeaders parseWindowsHeaders(const QString& raw) {
    HttpResponseHeaders headers;
    forEachHeaderLine(raw, [&headers](QStringView name, QStringView value) {
        headers[lowerHeaderName(name)].append(value.toString());
    });
    const auto length = headers.find(QStringLiteral("content-length"));
    if (length != headers.end()) {
        QString single = singleLength(*length);
        if (length->size() != 1 || length->first() != single) {
            *length = QStringList{std::move(single)};
        }
    }
    return headers;
}

std::optional<QString> windowsSingleHeader(const QString& raw, const QString& name) {
    std::optional<QString> found;
    int seen = 0;
    forEachHeaderLine(raw, [&](QStringView lineName, QStringView value) {
        if (sameHeaderName(lineName, name) && ++seen == 1) {
            found = value.toString();
        }
    });
    return seen == 1 ? found : std::nullopt;
}

// What follows the status line's second space, as splitting it at every space
// and joining all but the first two parts again would give.
QString windowsStatusMessage(const QString& raw) {
    const QStringView text(raw);
    const qsizetype lineEnd = lineBreakAt(text, 0);
    const QStringView statusLine = text.first(lineEnd < 0 ? text.size() : lineEnd);
    const qsizetype first = statusLine.indexOf(u' ');
    const qsizetype second = first < 0 ? -1 : statusLine.indexOf(u' ', first + 1);
    return second < 0 ? QString() : statusLine.sliced(second + 1).toString();
}

}  // namespace verdane
