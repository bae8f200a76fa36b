/*
 * Translates a failed request into the field issue the local validation would use.
 * tavixRejectionOf extracts code, status and data from the exception, the table in
 * tavixRejectionCodes gives the meaning, and tavixIssueFromServer ties it to a field of the
 * schema. A rejection can be definitive and still yield no field issue, so callers need both
 * public functions to tell these cases apart.
 */
#include "features/tavix/domain/tavix_form_rejections.h"

#include "core/error/app_exceptions.h"
#include "core/network/api/user_api_exception.h"

#include <QHash>

namespace verdane {
namespace {

struct TavixRejection {
    QString errorCode;
    std::optional<int> status;
    Json data;
};

// What a rejection carries, read from the two exception types that can carry one.
std::optional<TavixRejection> tavixRejectionOf(const std::exception_ptr& error) {
    if (!error) {
        return std::nullopt;
    }
    try {
        // An exception_ptr can only be examined by rethrowing it; the last handler keeps other
        // exception types from escaping.
        std::rethrow_exception(error);
    } catch (const UserApiException& failure) {
        return TavixRejection{failure.errorCode().value_or(QString()), failure.statusCode(),
                              failure.data().value_or(Json())};
    } catch (const ServerException& failure) {
        return TavixRejection{failure.errorCode().value_or(QString()), failure.code(), failure.data().value_or(Json())};
    } catch (...) {
        return std::nullopt;
    }
}

struct TavixRejectionMeaning {
    std::optional<TavixFieldIssueKind> kind;  // none: no field meaning, or by the field's type
    // Names the member of the rejection's data that holds the violated limit; null when the issue
    // has none.
    const char* boundKey = nullptr;
    bool byType = false;
    // False for a rejection that is definitive but is not shown at a field.
    bool placed = true;
};

const QHash<QString, TavixRejectionMeaning>& tavixRejectionCodes() {
    using Kind = TavixFieldIssueKind;
    // Being listed here is what makes an error code definitive, so a new entry changes both public
    // functions. An entry without a kind must set byType or clear placed, because
    // tavixIssueFromServer dereferences the kind otherwise.
    static const QHash<QString, TavixRejectionMeaning> codes{
        {QStringLiteral("TAVIX_FORM_REQUIRED"), {Kind::required}},
        {QStringLiteral("TAVIX_FORM_TYPE_INVALID"), {std::nullopt, nullptr, true}},
        {QStringLiteral("TAVIX_FORM_TEXT_TOO_SHORT"), {Kind::minLength, "minLength"}},
        {QStringLiteral("TAVIX_FORM_TEXT_TOO_LONG"), {Kind::maxLength, "maxLength"}},
        {QStringLiteral("TAVIX_FORM_NUMBER_TOO_SMALL"), {Kind::minimum, "minimum"}},
        {QStringLiteral("TAVIX_FORM_NUMBER_TOO_LARGE"), {Kind::maximum, "maximum"}},
        {QStringLiteral("TAVIX_FORM_OPTION_INVALID"), {Kind::choice}},
        {QStringLiteral("TAVIX_FORM_OPTION_DUPLICATED"), {Kind::choice}},
        {QStringLiteral("TAVIX_FORM_SELECTIONS_TOO_FEW"), {Kind::minSelections, "minSelections"}},
        {QStringLiteral("TAVIX_FORM_SELECTIONS_TOO_MANY"), {Kind::maxSelections, "maxSelections"}},
        {QStringLiteral("TAVIX_FORM_ANSWERS_INVALID"), {std::nullopt, nullptr, false, false}},
        {QStringLiteral("TAVIX_FORM_FIELD_UNKNOWN"), {std::nullopt, nullptr, false, false}},
        {QStringLiteral("TAVIX_FORM_GOAL_INVALID"), {Kind::choice}},
        {QStringLiteral("TAVIX_FORM_GOAL_UNAVAILABLE"), {Kind::choice}},
    };
    return codes;
}

TavixFieldIssueKind tavixTypeInvalidKind(const QString& type) {
    if (type == tavix_field_type::integer) {
        return TavixFieldIssueKind::integer;
    }
    if (type == tavix_field_type::decimal) {
        return TavixFieldIssueKind::number;
    }
    if (tavix_field_type::isText(type)) {
        return TavixFieldIssueKind::invalidText;
    }
    return TavixFieldIssueKind::choice;
}

bool tavixIsDefinitive(const TavixRejection& rejection) {
    // An absent status does not equal 400, so a known error code alone is not enough.
    return rejection.status == 400 && tavixRejectionCodes().contains(rejection.errorCode);
}

}  // namespace

bool isDefinitiveTavixFormRejection(const std::exception_ptr& error) {
    const auto rejection = tavixRejectionOf(error);
    return rejection && tavixIsDefinitive(*rejection);
}

std::optional<TavixFieldIssue> tavixIssueFromServer(const std::exception_ptr& error,
                                                    const TavixFormSchema* schema) {
    const auto rejection = tavixRejectionOf(error);
    // Without a usable schema or a data object there is no field to attach the issue to, even
    // though the rejection itself may be definitive.
    if (!rejection || !tavixIsDefinitive(*rejection) || !schema || !schema->isUsable() ||
        !rejection->data.is_object()) {
        return std::nullopt;
    }
    const Json& fieldKey = tavix_json::at(rejection->data, "fieldKey");
    const TavixFormField* field = nullptr;
    for (const TavixFormField& each : schema->fields()) {
        if (fieldKey.is_string() && each.fieldKey == json::toQt(fieldKey.get<std::string>())) {
            field = &each;
            break;
        }
    }
    if (!field) {
        return std::nullopt;
    }
    // The code is known to be in the table, since tavixIsDefinitive looked it up. Indexing a const
    // QHash returns a copy, which this reference keeps alive until the function ends.
    const TavixRejectionMeaning& meaning = tavixRejectionCodes()[rejection->errorCode];
    // Must stay ahead of the kind below, which is empty for these entries.
    if (!meaning.placed) {
        return std::nullopt;
    }
    const TavixFieldIssueKind kind = meaning.byType ? tavixTypeInvalidKind(field->type) : *meaning.kind;
    std::optional<TavixNumber> limit;
    if (meaning.boundKey) {
        limit = TavixNumber::fromJson(tavix_json::at(rejection->data, meaning.boundKey));
        // A bound that is missing or unreadable drops the whole issue: TAVIX_FORM_TEXT_TOO_LONG
        // without a "maxLength" number gives none, not an issue lacking its limit.
        if (!limit || !limit->isFinite()) {
            return std::nullopt;
        }
    }
    return TavixFieldIssue{*field, kind, limit};
}

}  // namespace verdane
