#pragma once
// The pure rules of the dynamic form: how initial answers are cleaned, when a
// schema change re-initialises the form, how fields group into cards, what a
// card counts as answered and shows when collapsed, and the arithmetic of the
// number controls.
#include "core/localization/app_localizations.h"
#include "features/tavix/domain/entities/tavix_form_schema.h"

#include <QList>
#include <QString>

#include <optional>

namespace verdane {

// The value an initial answer keeps for a field, or none: a choice only when
// it names an option, a flag only when it is one, an unanswered optional goal
// never; anything else unchanged.
std::optional<Json> sanitizeTavixInitialAnswer(const TavixFormField& field, const Json& value);

// Changes exactly when the structure the form depends on changes (versions,
// issue, questions and their keys, fields with types, requirement, bounds and
// option values); labels, descriptions and sort numbers do not count.
QString tavixSchemaFingerprint(const TavixFormSchema& schema);

// One card of the form.
struct TavixFormSection {
    QString id;  // "question:" + key when grouped, else "field:" + key
    QString title;
    std::optional<QString> description;
    QList<TavixFormField> fields;
    bool grouped = false;  // each field shows its own label inside the card
};
QList<TavixFormSection> tavixFormSections(const TavixFormSchema& schema);
// The section id of a field.
QString tavixSectionIdForField(const TavixFormSchema& schema, const QString& fieldKey);

// "已填写 n/m 题", "已填寫 n/m 題" or "n/m questions answered".
QString tavixFormProgressText(const AppLocalizations& texts, int complete, int total);
// Blank texts, empty lists, missing values and unanswered optional goals are not answers.
bool tavixHasAnswer(const TavixFormField& field, const Json& value);
// The answered fields of a card in short, joined with " · ".
QString tavixSectionSummary(const AppLocalizations& texts, const TavixFormSection& section, const TavixAnswers& answers);
// A card is complete when one of its fields is answered and every field passes.
bool tavixSectionComplete(const TavixFormSection& section, const TavixAnswers& answers, bool grouped,
                          bool requireFilledText);

// The whole numbers an integer slider offers: from `first`, `count` of them (1 to 10).
struct TavixIntegerRange {
    qint64 first = 0;
    int count = 0;
    bool operator==(const TavixIntegerRange&) const = default;
};
std::optional<TavixIntegerRange> tavixIntegerSliderRange(const TavixFormField& field);

// The number field's bounds: min rounded up and max rounded down for INTEGER, when finite.
std::optional<double> tavixNumberLow(const TavixFormField& field);
std::optional<double> tavixNumberHigh(const TavixFormField& field);
// The text of a value set by a step or a slide: clamped to the bounds, a whole
// number for INTEGER, the bound's own text at a bound, else 15 significant
// digits without a trailing ".0" (0.1 + 0.2 reads 0.3); none when not finite.
std::optional<QString> tavixNumberText(const TavixFormField& field, double value);
// A DECIMAL slider position rounded to 2 − log10(hi − lo) decimals (2 to 15);
// the bounds themselves unchanged.
double tavixDecimalSlideValue(double position, double low, double high);

// floor((width + spacing) / (minItemWidth + spacing)) within 1..maxColumns.
int tavixResponsiveGridColumns(double width, double minItemWidth = 400, int maxColumns = 2, double spacing = 12);

}  // namespace verdane
