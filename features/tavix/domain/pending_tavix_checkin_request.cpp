/*
 * Turns a recorded check-in request into JSON and back under the same nine keys. When reading,
 * answers, flags or a creation time of the wrong kind fall back to their defaults instead of
 * discarding the request. fromJson does not apply isValid, so its result can still lack an id or a
 * fingerprint.
 */
#include "features/tavix/domain/pending_tavix_checkin_request.h"

#include "core/json/json_text.h"
#include "features/tavix/domain/tavix_json_readers.h"

namespace verdane {
namespace {

QString tavixRequestText(const Json& value) { return value.is_null() ? QString() : json::textForm(value); }

// The text "true" and the number 1 both count as false; a flag needs a real JSON boolean.
bool tavixIsTrue(const Json& value) { return value.is_boolean() && value.get<bool>(); }

}  // namespace

PendingTavixCheckinRequest PendingTavixCheckinRequest::fromJson(const Json& value) {
    const Json& object = tavix_json::map(value);
    const auto at = [&](const char* key) -> const Json& { return tavix_json::at(object, key); };
    PendingTavixCheckinRequest request;
    request.checkinId = tavix_json::integer(at("checkinId"));
    request.requestId = tavixRequestText(at("requestId"));
    request.definitionRevision = tavix_json::integer(at("definitionRevision"));
    request.answers = at("answers").is_object() ? at("answers") : Json::object();
    request.requestFeedback = tavixIsTrue(at("requestFeedback"));
    request.openPaidQuoteAfterSubmit = tavixIsTrue(at("openPaidQuoteAfterSubmit"));
    request.fingerprint = tavixRequestText(at("fingerprint"));
    // Null leaves the optional empty instead of storing an empty text, which matches the null
    // toJson writes for it.
    if (!at("feedbackRequestId").is_null()) {
        request.feedbackRequestId = json::textForm(at("feedbackRequestId"));
    }
    if (at("createdAt").is_string()) {
        const QDateTime parsed = QDateTime::fromString(json::toQt(at("createdAt").get<std::string>()), Qt::ISODateWithMs);
        if (parsed.isValid()) {
            request.createdAt = parsed;
        }
    }
    return request;
}

Json PendingTavixCheckinRequest::toJson() const {
    // Written in UTC with milliseconds, the format fromJson parses, so createdAt keeps its instant
    // to the millisecond.
    return Json{{"checkinId", checkinId},
                {"requestId", json::toStd(requestId)},
                {"definitionRevision", definitionRevision},
                {"answers", answers},
                {"requestFeedback", requestFeedback},
                {"openPaidQuoteAfterSubmit", openPaidQuoteAfterSubmit},
                {"fingerprint", json::toStd(fingerprint)},
                {"feedbackRequestId", feedbackRequestId ? Json(json::toStd(*feedbackRequestId)) : Json()},
                {"createdAt", json::toStd(createdAt.toUTC().toString(Qt::ISODateWithMs))}};
}

}  // namespace verdane
