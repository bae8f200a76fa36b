#pragma once
// Reads a JSON document compiled into the program's resources.
#include "core/json/json.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace verdane {

// Throws StateError when the resource is missing or is not JSON: the data is
// part of the build, so either is a build fault.
Json readResourceJson(const QString& path);

// A resource document that is one object, its members parsed one at a time,
// each when it is asked for: a page that needs one small member of a large
// document parses that member only. Reading the document only finds where each
// member's value begins and ends. Throws StateError as readResourceJson does,
// for the document when it is not one object, for a member when it is asked for.
class ResourceJsonMembers {
public:
    explicit ResourceJsonMembers(const QString& path);

    // The member's value; nothing when the document has no member of that name.
    std::optional<Json> parse(std::string_view name) const;

private:
    QString path_;
    QByteArray bytes_;
    std::unordered_map<std::string, std::pair<qsizetype, qsizetype>> values_;  // [begin, end) in bytes_
};

}  // namespace verdane
