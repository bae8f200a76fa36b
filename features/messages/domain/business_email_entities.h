#pragma once
// The business e-mail box's values: the mailbox as the service answers it, a
// verification challenge, and a record of the send journal (a verification or
// a change waiting for its outcome). Each keeps the object it was made from,
// so that what goes back to the service is its record unchanged; fields are
// read tolerantly (a missing text is ""), and anything but an object is
// refused with DataFormatException "缺少对象数据".
#include "core/json/json.h"

#include <QString>

#include <optional>

namespace verdane {

class BusinessMailbox {
public:
    static BusinessMailbox fromJson(const Json& value);

    const Json& toJson() const { return json_; }
    QString email() const;
    // An address and the time it was verified, neither null.
    bool verified() const;
    bool enabled() const;
    QString pendingEmail() const;

private:
    explicit BusinessMailbox(Json json) : json_(std::move(json)) {}
    Json json_;
};

class EmailChallenge {
public:
    static EmailChallenge fromJson(const Json& value);

    const Json& toJson() const { return json_; }
    QString status() const;
    QString email() const;
    // Only a whole number counts.
    std::optional<qint64> expiresAt() const;

private:
    explicit EmailChallenge(Json json) : json_(std::move(json)) {}
    Json json_;
};

class BusinessEmailRecord {
public:
    static BusinessEmailRecord fromJson(const Json& value);

    const Json& toJson() const { return json_; }
    // The challenge the service answered, when it is an object.
    std::optional<EmailChallenge> challenge() const;
    qint64 requestedAt() const;
    bool rejected() const;
    // The address the request named.
    QString requestedAddress() const;

private:
    explicit BusinessEmailRecord(Json json) : json_(std::move(json)) {}
    Json json_;
};

}  // namespace verdane
