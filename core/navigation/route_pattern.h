#pragma once
// A route path pattern: literal segments, ":name" for one segment and
// ":name(regex)" for a custom match (":rest(.*)" takes the rest, slashes included).
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

namespace verdane {

class RoutePattern {
public:
    explicit RoutePattern(QString pattern);

    const QString& pattern() const { return pattern_; }
    const QStringList& parameterNames() const { return names_; }

    // The path parameters when the pattern matches the whole path (values decoded).
    std::optional<QMap<QString, QString>> match(const QString& path) const;

    // The path with the parameters filled in, each percent-encoded as one segment.
    QString fill(const QMap<QString, QString>& parameters) const;

private:
    QString pattern_;
    QStringList names_;
    QRegularExpression regex_;
};

}  // namespace verdane
