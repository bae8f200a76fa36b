/*
 * Checks answers against a schema and builds the object to send. validateTavixAnswers walks the
 * schema's fields, skips optional ones that count as unanswered, and passes each other value to
 * validateTavixField, which picks the check for the field's type. A value without an issue then
 * goes through tavixSanitized, which relies on that check having passed and reads the value
 * without testing its kind again. The order of unanswered test, check and sanitising therefore has
 * to stay.
 */
#include "features/tavix/domain/tavix_answer_validation.h"

#include "core/json/json_text.h"

#include <QSet>

namespace verdane {
namespace {

constexpr qint64 kShortTextLimit = 500;
constexpr qint64 kLongTextLimit = 100000;
constexpr qsizetype kGoalIdLimit = 64;

QString tavixText(const Json& value) { return json::toQt(value.get<std::string>()); }

bool tavixIsBlankText(const Json& value) { return value.is_string() && tavixText(value).trimmed().isEmpty(); }

TavixFieldIssue tavixIssue(const TavixFormField& field, TavixFieldIssueKind kind,
                           std::optional<TavixNumber> limit = std::nullopt) {
    return {field, kind, limit};
}

// Options match by exact text, without trimming or case folding, so " a" does not match the option
// "a".
bool tavixIsOptionValue(const TavixFormField& field, const Json& value) {
    if (!value.is_string()) {
        return false;
    }
    const QString text = tavixText(value);
    for (const TavixFormOption& option : field.constraints.options) {
        if (option.value == text) {
            return true;
        }
    }
    return false;
}

// The number a text or number answer spells, by the field's type; none when it does not parse.
std::optional<TavixNumber> tavixSpelledNumber(const TavixFormField& field, const QString& trimmed) {
    if (field.type == tavix_field_type::integer) {
        // An INTEGER field goes through parseInteger alone, so a text that only parseNumber
        // accepts counts as no number here.
        if (const auto integer = tavix_json::parseInteger(trimmed)) {
            return TavixNumber::integer(*integer);
        }
        return std::nullopt;
    }
    return tavix_json::parseNumber(trimmed);
}

// Lengths are measured on the trimmed text, the same text tavixSanitized sends. The upper limit
// applies to incomplete forms too, the lower one does not.
std::optional<TavixFieldIssue> tavixTextIssue(const TavixFormField& field, const Json& value, bool mustFill,
                                              const TavixFieldCheck& check) {
    if (!value.is_string()) {
        return tavixIssue(field, TavixFieldIssueKind::invalidText);
    }
    const QString trimmed = tavixText(value).trimmed();
    if (trimmed.isEmpty()) {
        // Blank text in an ungrouped schema ends here, as required or as no issue. In a grouped
        // schema it is a real answer of length 0 unless requireFilledText is set and the field
        // must be filled; otherwise it goes on to the length checks, where a minLength of 5
        // reports minLength, not required.
        if (!check.grouped || check.requireFilledText) {
            if (mustFill) {
                return tavixIssue(field, TavixFieldIssueKind::required);
            }
            if (!check.grouped) {
                return std::nullopt;
            }
        }
    }
    const qsizetype count = tavixCodePointCount(trimmed);
    if (!check.allowIncomplete && field.constraints.minLength && count < *field.constraints.minLength) {
        return tavixIssue(field, TavixFieldIssueKind::minLength, TavixNumber::integer(*field.constraints.minLength));
    }
    // The limit itself is allowed: without a maxLength, a SHORT_TEXT of 500 code points passes and
    // one of 501 is reported with limit 500.
    const qint64 maximum = field.constraints.maxLength.value_or(
        field.type == tavix_field_type::shortText ? kShortTextLimit : kLongTextLimit);
    if (count > maximum) {
        return tavixIssue(field, TavixFieldIssueKind::maxLength, TavixNumber::integer(maximum));
    }
    return std::nullopt;
}

// Works on the value's text form, so the number 5 and the text " 5 " are judged alike. The bounds
// are inclusive and hold for incomplete forms as well.
std::optional<TavixFieldIssue> tavixNumberIssue(const TavixFormField& field, const Json& value, bool mustFill) {
    const QString trimmed = json::textForm(value).trimmed();
    if (trimmed.isEmpty()) {
        return mustFill ? std::optional(tavixIssue(field, TavixFieldIssueKind::required)) : std::nullopt;
    }
    const std::optional<TavixNumber> number = tavixSpelledNumber(field, trimmed);
    // Has to precede the bound checks, which dereference the number and compare it.
    if (!number || !number->isFinite()) {
        return tavixIssue(field, field.type == tavix_field_type::integer ? TavixFieldIssueKind::integer
                                                                         : TavixFieldIssueKind::number);
    }
    if (field.constraints.min && *number < *field.constraints.min) {
        return tavixIssue(field, TavixFieldIssueKind::minimum, field.constraints.min);
    }
    if (field.constraints.max && *field.constraints.max < *number) {
        return tavixIssue(field, TavixFieldIssueKind::maximum, field.constraints.max);
    }
    return std::nullopt;
}

std::optional<TavixFieldIssue> tavixMultipleIssue(const TavixFormField& field, const Json& value, bool mustFill,
                                                  const TavixFieldCheck& check) {
    if (!value.is_array()) {
        return tavixIssue(field, TavixFieldIssueKind::choice);
    }
    QSet<QString> seen;
    for (const Json& element : value) {
        // The option test comes first because it also proves the element is a string, which
        // tavixText needs. A repeated choice is reported like an unknown one, so the size of the
        // list below equals the number of distinct choices.
        if (!tavixIsOptionValue(field, element) || seen.contains(tavixText(element))) {
            return tavixIssue(field, TavixFieldIssueKind::choice);
        }
        seen.insert(tavixText(element));
    }
    qint64 minimum = field.constraints.minSelections.value_or(0);
    // A required field needs at least one choice even when the schema gives no minimum: 0 becomes
    // 1, and an empty list is reported with limit 1. A minSelections of 3 stays 3.
    if ((minimum < 1 && mustFill) || minimum < 0) {
        minimum = 1;
    }
    const auto count = qint64(value.size());
    if (!check.allowIncomplete && count < minimum) {
        return tavixIssue(field, TavixFieldIssueKind::minSelections, TavixNumber::integer(minimum));
    }
    if (field.constraints.maxSelections && count > *field.constraints.maxSelections) {
        return tavixIssue(field, TavixFieldIssueKind::maxSelections,
                          TavixNumber::integer(*field.constraints.maxSelections));
    }
    return std::nullopt;
}

bool tavixIsGoalAnswer(const Json& value) {
    if (!value.is_object()) {
        return false;
    }
    const Json& goalId = tavix_json::at(value, "goalId");
    // Trimming serves only the blank test. The size is taken from the untrimmed id in UTF-16
    // units, so 64 pass and 65 fail, and surrounding spaces count.
    return goalId.is_string() && !tavixText(goalId).trimmed().isEmpty() && tavixText(goalId).size() <= kGoalIdLimit;
}

// The value sent for a field that passed, or none when nothing is sent.
std::optional<Json> tavixSanitized(const TavixFormField& field, const Json& value, bool grouped) {
    const QString& type = field.type;
    if (tavix_field_type::isText(type)) {
        const QString trimmed = tavixText(value).trimmed();
        // An ungrouped schema drops the key for blank text, while a grouped one sends an empty
        // string.
        if (trimmed.isEmpty() && !grouped) {
            return std::nullopt;
        }
        return Json(json::toStd(trimmed));
    }
    if (tavix_field_type::isNumber(type)) {
        const QString trimmed = json::textForm(value).trimmed();
        if (trimmed.isEmpty()) {
            return std::nullopt;
        }
        // The dereference relies on tavixNumberIssue having already parsed this same text for this
        // field.
        return tavixSpelledNumber(field, trimmed)->toJson();
    }
    if (type == tavix_field_type::goal) {
        // Title and any other members are left out; at() throws when "goalId" is missing, so the
        // goal must have been checked before.
        return Json{{"goalId", value.at("goalId")}};
    }
    // Choices and booleans are sent as they were given.
    return value;
}

}  // namespace

bool isUnansweredOptionalGoal(const TavixFormField& field, const Json& value) {
    if (field.required || field.type != tavix_field_type::goal) {
        return false;
    }
    if (value.is_null() || tavixIsBlankText(value)) {
        return true;
    }
    if (!value.is_object()) {
        return false;
    }
    if (value.empty()) {
        return true;
    }
    // Any further member makes the object a given answer: {"goalId": null, "title": "Run"} is not
    // unanswered and later fails as a choice issue.
    if (value.size() != 1 || !value.contains("goalId")) {
        return false;
    }
    const Json& goalId = value.at("goalId");
    return goalId.is_null() || tavixIsBlankText(goalId);
}

bool isUnansweredOptionalTavixField(const TavixFormField& field, const Json& value) {
    if (field.required) {
        return false;
    }
    if (tavix_field_type::isText(field.type)) {
        // Without a minimum length, blank text is left to the normal path, where it raises no
        // issue for an optional field under the default limits. With one, it would otherwise fail
        // a minimum that an optional field need not meet.
        return tavixIsBlankText(value) && field.constraints.minLength.value_or(0) > 0;
    }
    if (field.type == tavix_field_type::multipleChoice) {
        return value.is_array() && value.empty() && field.constraints.minSelections.value_or(0) > 0;
    }
    return false;
}

std::optional<TavixFieldIssue> validateTavixField(const TavixFormField& field, const Json& value,
                                                  TavixFieldCheck check) {
    if (isUnansweredOptionalGoal(field, value)) {
        return std::nullopt;
    }
    // Incomplete forms skip this shortcut, so a blank text or an empty list stays a given value;
    // the lower bounds it would miss are not enforced for them anyway.
    if (!check.allowIncomplete && isUnansweredOptionalTavixField(field, value)) {
        return std::nullopt;
    }
    // Being required only matters for a complete form; the type checks receive this combined flag
    // instead of field.required.
    const bool mustFill = field.required && !check.allowIncomplete;
    if (!check.present || value.is_null()) {
        return mustFill ? std::optional(tavixIssue(field, TavixFieldIssueKind::required)) : std::nullopt;
    }
    const QString& type = field.type;
    if (tavix_field_type::isText(type)) {
        return tavixTextIssue(field, value, mustFill, check);
    }
    if (tavix_field_type::isNumber(type)) {
        return tavixNumberIssue(field, value, mustFill);
    }
    if (type == tavix_field_type::singleChoice) {
        return tavixIsOptionValue(field, value) ? std::nullopt
                                                : std::optional(tavixIssue(field, TavixFieldIssueKind::choice));
    }
    if (type == tavix_field_type::boolean) {
        return value.is_boolean() ? std::nullopt : std::optional(tavixIssue(field, TavixFieldIssueKind::choice));
    }
    if (type == tavix_field_type::goal) {
        return tavixIsGoalAnswer(value) ? std::nullopt : std::optional(tavixIssue(field, TavixFieldIssueKind::choice));
    }
    if (type == tavix_field_type::multipleChoice) {
        return tavixMultipleIssue(field, value, mustFill, check);
    }
    // Reached by a type outside the known eight, but only with a value that is not null; an empty
    // optional field of such a type passes above.
    return tavixIssue(field, TavixFieldIssueKind::unsupported);
}

TavixAnswerValidation validateTavixAnswers(const TavixFormSchema& schema, const TavixAnswers& answers,
                                           TavixValidationMode mode) {
    TavixAnswerValidation result{schema, Json::object(), {}};
    // The result has no issues and no answers here, yet isValid is false because it also asks
    // whether the schema is usable.
    if (!schema.isUsable()) {
        return result;
    }
    // Only the schema's own fields are visited, so answer keys it does not define never reach the
    // result.
    for (const TavixFormField& field : schema.fields()) {
        const std::string key = json::toStd(field.fieldKey);
        const bool hasKey = answers.is_object() && answers.contains(key);
        const Json& value = tavix_json::at(answers, key);
        // validateTavixField makes the same test, but its "no issue" cannot tell skipped from
        // passed. Without the skip here, an optional goal answered with {} would reach
        // tavixSanitized, whose at("goalId") would throw.
        if (isUnansweredOptionalGoal(field, value)) {
            continue;
        }
        // Skipped for a similar reason: in a grouped schema a blank optional text with a minLength
        // of 5 would otherwise be sent as an empty string.
        if (!mode.allowIncomplete && isUnansweredOptionalTavixField(field, value)) {
            continue;
        }
        const bool present = hasKey && !value.is_null();
        const auto issue = validateTavixField(field, value,
                                              {.grouped = schema.isGrouped(),
                                               .present = present,
                                               .requireFilledText = mode.requireFilledText,
                                               .allowIncomplete = mode.allowIncomplete});
        if (issue) {
            result.issues.append(*issue);
        } else if (present) {
            // A missing or null answer can pass without an issue, but it gets no entry in the
            // result.
            if (auto sanitized = tavixSanitized(field, value, schema.isGrouped())) {
                result.answers[key] = std::move(*sanitized);
            }
        }
    }
    return result;
}

}  // namespace verdane
