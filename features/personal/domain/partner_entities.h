#pragma once
// The seed-partner values over the service's JSON: a person (a partner, a
// search result, the other side of a request), a partner request, and the
// account's partner settings. Each keeps the object it was made from, unknown
// keys included, so that what is handed on or saved back is the service's
// record; fields are read tolerantly (a missing text is ""). Anything but an
// object is refused with DataFormatException "缺少对象数据".
#include "core/json/json.h"

#include <QString>

namespace verdane {

class SeedPartner {
public:
    static SeedPartner fromJson(const Json& value);

    const Json& toJson() const { return json_; }
    QString userId() const;
    QString username() const;
    QString avatarName() const;
    // A search result's relation: "PENDING", "ACCEPTED" or another.
    QString status() const;
    // The record a chosen partner is handed on as: this one with the permission its messages get.
    Json chosenWith(const QString& defaultSendPermission) const;

    bool operator==(const SeedPartner&) const = default;

private:
    explicit SeedPartner(Json json) : json_(std::move(json)) {}
    Json json_;
};

class SeedPartnerRequest {
public:
    static SeedPartnerRequest fromJson(const Json& value);

    const Json& toJson() const { return json_; }
    QString requestId() const;
    bool incoming() const;
    // The other side; DataFormatException when the request names none.
    SeedPartner person() const;

    bool operator==(const SeedPartnerRequest&) const = default;

private:
    explicit SeedPartnerRequest(Json json) : json_(std::move(json)) {}
    Json json_;
};

class PartnerSettings {
public:
    static PartnerSettings fromJson(const Json& value);

    const Json& toJson() const { return json_; }
    // "NOTICE" for a missing or unknown permission.
    QString defaultSendPermission() const;
    // Only an explicit false turns them off.
    bool receiveNotifications() const;
    // Sent back unchanged with a save.
    Json version() const;

    bool operator==(const PartnerSettings&) const = default;

private:
    explicit PartnerSettings(Json json) : json_(std::move(json)) {}
    Json json_;
};

}  // namespace verdane
