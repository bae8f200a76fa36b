#pragma once
// One round of writing advice of a check-in session as the editor, its
// revision history and the advice poll read it. It keeps the object the
// service sent, unknown keys included, and reads a member that is missing or
// of another kind as empty; what is not an object is refused with the
// service's format error.
#include "core/json/json.h"

#include <QString>

#include <optional>

namespace verdane {

class CheckinAdvice {
public:
    static CheckinAdvice fromJson(const Json& value);

    const Json& json() const { return json_; }
    // "PENDING", "RUNNING", "SUCCEEDED", "FAILED" or what the service wrote; "" for none.
    QString status() const;
    bool finished() const;
    // The round of the same advice as `other` ("adviceId" as written, both missing counts as equal).
    bool sameAdvice(const CheckinAdvice& other) const;
    // The revision the advice was written on, -1 for none.
    qint64 revisionNo() const;
    std::optional<QString> content() const;
    // "SUCCEEDED" with a content that is more than blanks.
    bool hasResult() const;
    // The points charged as the service wrote them, "0.00" for none.
    QString chargedAmount() const;
    std::optional<QString> errorMessage() const;

    bool operator==(const CheckinAdvice&) const = default;

private:
    explicit CheckinAdvice(Json json) : json_(std::move(json)) {}
    Json json_;
};

}  // namespace verdane
