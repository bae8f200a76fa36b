/*
 * Wraps JSON objects from the service in value types whose getters look a field up each time they
 * are called. Every fromJson passes its value through objectJson before the private constructor
 * stores it, so the getters can use find and value() without testing for an object again. Fields
 * that are missing or of another type fall back to a default, except a request's person, which has
 * to be an object.
 */
#include "features/personal/domain/partner_entities.h"

#include "core/network/api/user_api.h"
#include "features/personal/domain/personal_texts.h"

namespace verdane {
namespace {

// A number or null under the key also gives "", not its JSON text.
QString partnerText(const Json& object, const char* key) {
    const auto value = object.find(key);
    return value != object.end() && value->is_string() ? json::toQt(value->get<std::string>()) : QString();
}

}  // namespace

SeedPartner SeedPartner::fromJson(const Json& value) { return SeedPartner(objectJson(value)); }

QString SeedPartner::userId() const { return partnerText(json_, "userId"); }
QString SeedPartner::username() const { return partnerText(json_, "username"); }
QString SeedPartner::avatarName() const { return partnerText(json_, "avatarName"); }
QString SeedPartner::status() const { return partnerText(json_, "status"); }
// Works on a copy, so this record stays as it was; a defaultSendPermission already present is
// replaced in the copy.
Json SeedPartner::chosenWith(const QString& defaultSendPermission) const {
    Json chosen = json_;
    chosen["defaultSendPermission"] = json::toStd(defaultSendPermission);
    return chosen;
}

SeedPartnerRequest SeedPartnerRequest::fromJson(const Json& value) { return SeedPartnerRequest(objectJson(value)); }

QString SeedPartnerRequest::requestId() const { return partnerText(json_, "requestId"); }
// Read as a JSON value: nlohmann's value() with a bool default throws on any other type.
bool SeedPartnerRequest::incoming() const { return json_.value("incoming", Json()) == true; }
// A missing person turns into a null Json here, and fromJson refuses that.
SeedPartner SeedPartnerRequest::person() const {
    return SeedPartner::fromJson(json_.value("person", Json()));
}

PartnerSettings PartnerSettings::fromJson(const Json& value) { return PartnerSettings(objectJson(value)); }

QString PartnerSettings::defaultSendPermission() const {
    return sendPermissionOrNotice(json_.value("defaultSendPermission", Json()));
}
// A missing key gives null, and null != false holds. JSON values of different types are unequal,
// so 0 and the text "false" leave notifications on too.
bool PartnerSettings::receiveNotifications() const { return json_.value("receiveNotifications", Json()) != false; }
Json PartnerSettings::version() const { return json_.value("version", Json()); }

}  // namespace verdane
