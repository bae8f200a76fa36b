/*
 * Turns the bootstrap answer's JSON into value types. Each parser first reduces its input to an
 * object, so a wrong shape gives empty texts, zeros and absent values where a strict reader would
 * fail. Only a time outside the representable range stops the parse.
 */
#include "features/bootstrap/domain/app_bootstrap_data.h"

#include "features/bootstrap/domain/bootstrap_value_rules.h"

namespace verdane {

AppAnnouncement AppAnnouncement::fromJson(const Json& value) {
    const Json object = bootstrapValue::object(value);
    AppAnnouncement announcement{
        .announcementId = bootstrapValue::text(object, "announcementId"),
        .title = bootstrapValue::text(object, "title"),
        .content = bootstrapValue::text(object, "content"),
        .status = bootstrapValue::text(object, "status"),
    };
    // The time is not kept; the call matters because it throws for a value out of range, which
    // fails the whole answer.
    bootstrapValue::time(object, "publishedAt");
    return announcement;
}

ClientVersionPolicy ClientVersionPolicy::fromJson(const Json& value) {
    const Json object = bootstrapValue::object(value);
    return ClientVersionPolicy{
        .minimumBuildNumber = bootstrapValue::integer(object, "minimumBuildNumber"),
        .minimumVersion = bootstrapValue::text(object, "minimumVersion"),
        .latestBuildNumber = bootstrapValue::integerOrNone(object, "latestBuildNumber"),
        .latestVersion = bootstrapValue::textOrNone(object, "latestVersion"),
        .updateUrl = bootstrapValue::textOrNone(object, "updateUrl"),
        .updateMessage = bootstrapValue::textOrNone(object, "updateMessage"),
        .forceUpdate = bootstrapValue::flag(object, "forceUpdate"),
    };
}

AppBootstrapData AppBootstrapData::fromJson(const Json& data) {
    const Json object = bootstrapValue::object(data);
    AppBootstrapData result;
    const Json announcement = bootstrapValue::member(object, "announcement");
    // Missing and null both leave the announcement unset. A non-object such as 5 still gives one,
    // but with an empty status, so published() is false.
    if (!announcement.is_null()) {
        result.announcement = AppAnnouncement::fromJson(announcement);
    }
    result.versionPolicy = ClientVersionPolicy::fromJson(bootstrapValue::member(object, "versionPolicy"));
    bootstrapValue::time(object, "serverTime");
    return result;
}

}  // namespace verdane
