/*
 * Compiles a path pattern into one regular expression with a group per parameter, and reads the
 * values back by group order. The constructor and fill() both step over parameters with
 * readParameter(), so they agree on where one ends and literal text goes on.
 */
#include "core/navigation/route_pattern.h"

#include "core/patterns/anchored_expression.h"

#include <QUrl>

namespace verdane {
namespace {

// ":name" or ":name(regex)" at `at`; returns the end index, fills name and regex.
qsizetype readParameter(const QString& pattern, qsizetype at, QString& name, QString& regex) {
    qsizetype i = at + 1;
    while (i < pattern.size() && (pattern[i].isLetterOrNumber() || pattern[i] == QLatin1Char('_'))) {
        ++i;
    }
    name = pattern.mid(at + 1, i - at - 1);
    regex = QStringLiteral("[^/]+");
    if (i < pattern.size() && pattern[i] == QLatin1Char('(')) {
        // Depth is counted so that inner parentheses do not end the regex: ":id((?:a|b)c)" gives
        // "(?:a|b)c".
        int depth = 0;
        qsizetype j = i;
        for (; j < pattern.size(); ++j) {
            if (pattern[j] == QLatin1Char('(')) {
                ++depth;
            } else if (pattern[j] == QLatin1Char(')') && --depth == 0) {
                break;
            }
        }
        regex = pattern.mid(i + 1, j - i - 1);
        i = j + 1;
    }
    return i;
}

}  // namespace

RoutePattern::RoutePattern(QString pattern) : pattern_(std::move(pattern)) {
    QString expression;
    qsizetype i = 0;
    while (i < pattern_.size()) {
        if (pattern_[i] == QLatin1Char(':')) {
            QString name;
            QString regex;
            i = readParameter(pattern_, i, name, regex);
            names_ << name;
            expression += QLatin1Char('(') + regex + QLatin1Char(')');
        } else {
            const qsizetype next = pattern_.indexOf(QLatin1Char(':'), i);
            const qsizetype end = next < 0 ? pattern_.size() : next;
            // Literal text is escaped, so a dot in a pattern matches only a dot.
            expression += QRegularExpression::escape(pattern_.mid(i, end - i));
            i = end;
        }
    }
    regex_ = anchoredExpression(expression);
}

std::optional<QMap<QString, QString>> RoutePattern::match(const QString& path) const {
    const QRegularExpressionMatch m = regex_.match(path);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    QMap<QString, QString> parameters;
    // Name i belongs to group i + 1, as group 0 is the whole match; this needs groups inside a
    // custom regex to be non-capturing. Decoding comes after matching, so "a%2Fb" passes as one
    // segment and yields "a/b".
    for (int i = 0; i < names_.size(); ++i) {
        parameters.insert(names_[i], QUrl::fromPercentEncoding(m.captured(i + 1).toUtf8()));
    }
    return parameters;
}

// "/u/:id" with the id "a/b" gives "/u/a%2Fb", which match() decodes again. A missing parameter
// becomes empty text, and a custom regex is skipped without checking the value against it.
QString RoutePattern::fill(const QMap<QString, QString>& parameters) const {
    QString path;
    qsizetype i = 0;
    while (i < pattern_.size()) {
        if (pattern_[i] == QLatin1Char(':')) {
            QString name;
            QString regex;
            i = readParameter(pattern_, i, name, regex);
            path += QString::fromUtf8(QUrl::toPercentEncoding(parameters.value(name)));
        } else {
            path += pattern_[i];
            ++i;
        }
    }
    return path;
}

}  // namespace verdane
