#pragma once
// The course-service list items as the pages read them: a change of the
// service points and a complaint about an AI answer. Each keeps the object the
// service sent, unknown keys included, and reads a member that is missing or
// of another type as empty; what is not an object is refused with the
// service's format error.
#include "core/json/json.h"

#include <QList>
#include <QString>

#include <optional>

namespace verdane {

class ServicePointsEntry {
public:
    static ServicePointsEntry fromJson(const Json& value);

    const Json& json() const { return json_; }
    QString id() const;
    // A change of zero or more (or none given) is an award, a negative one a deduction.
    bool award() const;
    // "+17.5", "-5", "+" for a change the service did not give as a number.
    QString deltaText() const;
    QString sourceType() const;
    QString reason() const;
    std::optional<qint64> createdAt() const;

private:
    explicit ServicePointsEntry(Json json) : json_(std::move(json)) {}
    Json json_;
};

class AiFeedbackCase {
public:
    static AiFeedbackCase fromJson(const Json& value);

    const Json& json() const { return json_; }
    QString id() const;
    QString complaint() const;
    QString status() const;

private:
    explicit AiFeedbackCase(Json json) : json_(std::move(json)) {}
    Json json_;
};

// The items of a page as `Entity`s.
template <typename Entity>
QList<Entity> courseServiceEntities(const QList<Json>& items) {
    QList<Entity> out;
    out.reserve(items.size());
    for (const Json& item : items) {
        out.push_back(Entity::fromJson(item));
    }
    return out;
}

}  // namespace verdane
