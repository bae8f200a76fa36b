#pragma once
// Checking answers against a form schema, field by field, before they are
// saved or submitted. The result lists at most one problem per field in the
// schema's field order and carries the sanitised answers that are sent:
// trimmed texts, parsed numbers, goals reduced to their identifier.
//
// `allowIncomplete` lets a partly filled form pass (a draft revision): empty
// required fields and lower bounds are not enforced, but every given value
// must be well-formed and within its upper bounds. `requireFilledText` makes
// an empty text count as missing for a required text field of a grouped schema.
#include "features/tavix/domain/entities/tavix_form_schema.h"

#include <QList>

#include <optional>

namespace verdane {

enum class TavixFieldIssueKind {
    required,
    invalidText,
    integer,
    number,
    minimum,
    maximum,
    minLength,
    maxLength,
    choice,
    minSelections,
    maxSelections,
    unsupported,
};

struct TavixFieldIssue {
    TavixFormField field;
    TavixFieldIssueKind kind = TavixFieldIssueKind::required;
    std::optional<TavixNumber> limit;
};

struct TavixAnswerValidation {
    TavixFormSchema schema;
    TavixAnswers answers = Json::object();
    QList<TavixFieldIssue> issues;
    bool isValid() const { return schema.isUsable() && issues.isEmpty(); }
};

struct TavixValidationMode {
    bool allowIncomplete = false;
    bool requireFilledText = false;
};

TavixAnswerValidation validateTavixAnswers(const TavixFormSchema& schema, const TavixAnswers& answers,
                                           TavixValidationMode mode = {});

struct TavixFieldCheck {
    bool grouped = false;
    bool present = false;
    bool requireFilledText = false;
    bool allowIncomplete = false;
};

// The problem of one value of one field, or none. `value` is null when absent.
std::optional<TavixFieldIssue> validateTavixField(const TavixFormField& field, const Json& value,
                                                  TavixFieldCheck check);

// An optional GOAL field whose value is missing, null, blank text, or an
// object whose only key (if any) is "goalId" holding null or blank text.
bool isUnansweredOptionalGoal(const TavixFormField& field, const Json& value);
// An optional text field holding blank text while it has a minimum length, or
// an optional multiple choice holding an empty list while it has a minimum.
bool isUnansweredOptionalTavixField(const TavixFormField& field, const Json& value);

}  // namespace verdane
