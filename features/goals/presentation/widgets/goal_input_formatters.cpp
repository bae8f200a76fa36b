/*
 * Three predicates judge the complete text an edit would leave, and each apply() hands its
 * predicate to the shared edit filter of the field.
 */
#include "features/goals/presentation/widgets/goal_input_formatters.h"

#include "core/utils/input_validators.h"
#include "core/widgets/controls/app_text_edit_filter.h"

namespace verdane {

bool GoalNameInputFormatter::accepts(const QString& text) { return text.size() <= maxLength; }

void GoalNameInputFormatter::apply(QLineEdit* field) { setAppTextEditFilter(field, &GoalNameInputFormatter::accepts); }

bool GoalDescriptionInputFormatter::accepts(const QString& text) {
    // Both rules must hold; an over-long text is refused by its length alone, before the emoji
    // scan runs.
    return text.size() <= maxLength && !InputValidators::containsEmoji(text);
}

void GoalDescriptionInputFormatter::apply(QPlainTextEdit* field) {
    setAppTextEditFilter(field, &GoalDescriptionInputFormatter::accepts);
}

bool CustomSeedNameInputFormatter::accepts(const QString& text) { return text.size() <= maxLength; }

void CustomSeedNameInputFormatter::apply(QLineEdit* field) {
    setAppTextEditFilter(field, &CustomSeedNameInputFormatter::accepts);
}

}  // namespace verdane
