/*
 * Turns a form schema and its answers into what the form shows and accepts. Schema fields become
 * cards through tavixFormSections; each card is then judged by tavixSectionComplete and shortened
 * by tavixSectionSummary, and both rely on tavixHasAnswer for what counts as answered. The number
 * functions share one pair of bounds: tavixNumberLow and tavixNumberHigh give the limits to which
 * tavixNumberText clamps. Nothing is stored between calls, so results depend on the arguments
 * alone.
 */
#include "features/tavix/domain/tavix_form_rules.h"

#include "core/json/json_text.h"
#include "features/tavix/domain/tavix_answer_validation.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace verdane {
namespace {

// A missing bound gets its own mark, so the fingerprint tells "no bound" from a bound of 0.
QString tavixOptional(const std::optional<qint64>& value) { return value ? QString::number(*value) : QStringLiteral("-"); }
// Uses the number's own text, so a bound that changes from 3 to 3.0 changes the fingerprint even
// though the two compare equal.
QString tavixOptional(const std::optional<TavixNumber>& value) { return value ? value->text() : QStringLiteral("-"); }

QString tavixPickText(const AppLocalizations& texts, const char* simplified, const char* traditional,
                      const char* english) {
    return texts.pick(QString::fromUtf8(simplified), QString::fromUtf8(traditional), QString::fromUtf8(english));
}

// One line for the collapsed card. The goal case comes first because its answer is an object of
// which just the title is wanted; without a text title the prompt to select stands in.
QString tavixShortAnswer(const AppLocalizations& texts, const TavixFormField& field, const Json& value) {
    if (field.type == tavix_field_type::goal && value.is_object()) {
        const Json& title = tavix_json::at(value, "title");
        return title.is_string() ? json::toQt(title.get<std::string>())
                                 : tavixPickText(texts, "请选择", "請選擇", "Select ") + field.label;
    }
    if (value.is_boolean()) {
        return value.get<bool>() ? tavixPickText(texts, "是", "是", "Yes") : tavixPickText(texts, "否", "否", "No");
    }
    // Options are matched by text form, so an answer need not be a JSON string to find its label.
    const auto labelOf = [&](const Json& each) {
        const QString text = json::textForm(each);
        for (const TavixFormOption& option : field.constraints.options) {
            if (option.value == text) {
                return option.label;
            }
        }
        // A null string means no option matched; the callers test isNull, so a label that is empty
        // but not null still counts as found.
        return QString();
    };
    if (value.is_array()) {
        QStringList items;
        for (const Json& each : value) {
            const QString label = labelOf(each);
            items.append(label.isNull() ? json::textForm(each) : label);
        }
        return items.join(QStringLiteral("、"));
    }
    const QString label = labelOf(value);
    if (!label.isNull()) {
        return label;
    }
    // Runs of blanks, line breaks included, shrink to one space so that a long text stays on one
    // line: "a", two line breaks and "b" read "a b".
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return json::textForm(value).replace(blanks, QStringLiteral(" "));
}

}  // namespace

// Cleans by field type and returns choices as JSON strings, whatever kind of value arrived, so
// later comparisons with option values see one form.
std::optional<Json> sanitizeTavixInitialAnswer(const TavixFormField& field, const Json& value) {
    if (isUnansweredOptionalGoal(field, value)) {
        return std::nullopt;
    }
    const auto isOption = [&](const QString& text) {
        return std::any_of(field.constraints.options.begin(), field.constraints.options.end(),
                           [&](const TavixFormOption& option) { return option.value == text; });
    };
    if (field.type == tavix_field_type::singleChoice) {
        const QString text = json::textForm(value);
        // Null is refused on its own, so that its text form is never taken for an option.
        return value.is_null() || !isOption(text) ? std::nullopt : std::optional<Json>(json::toStd(text));
    }
    if (field.type == tavix_field_type::multipleChoice) {
        if (!value.is_array()) {
            return std::nullopt;
        }
        // Unknown and repeated choices are dropped and the first occurrence sets the order: with
        // options a and b, the list b, x, b, a becomes b, a. If nothing survives the result is an
        // empty list, not none.
        Json chosen = Json::array();
        QStringList seen;
        for (const Json& each : value) {
            const QString text = json::textForm(each);
            if (isOption(text) && !seen.contains(text)) {
                seen.append(text);
                chosen.push_back(json::toStd(text));
            }
        }
        return chosen;
    }
    if (field.type == tavix_field_type::boolean) {
        // No conversion here, unlike tavix_json::boolean: the text "true" or the number 1 gives
        // none.
        return value.is_boolean() ? std::optional<Json>(value) : std::nullopt;
    }
    return value;
}

// Flattens the schema into one text in a fixed order. Anything new that the form's structure
// depends on has to be added here, or a change to it goes unnoticed.
QString tavixSchemaFingerprint(const TavixFormSchema& schema) {
    QStringList parts{QString::number(schema.schemaVersion()),
                      schema.validationIssue() ? QString::number(int(*schema.validationIssue())) : QStringLiteral("-")};
    for (const TavixFormQuestion& question : schema.questions()) {
        // The field keys are joined with a separator of their own, so a question fills exactly
        // three places however many fields it has.
        parts << question.questionKey
              << (schema.singleFieldQuestionKeys().contains(question.questionKey) ? QStringLiteral("1")
                                                                                 : QStringLiteral("0"))
              << question.fieldKeys.join(u'\x1f');
    }
    for (const TavixFormField& field : schema.fields()) {
        const TavixFormConstraints& c = field.constraints;
        // All six bounds take a place even when missing, so a value that moves between them shows:
        // a min of 1 without max gives "1|-", a max of 1 without min gives "-|1".
        parts << field.fieldKey << field.type << (field.required ? QStringLiteral("1") : QStringLiteral("0"))
              << tavixOptional(c.minLength) << tavixOptional(c.maxLength) << tavixOptional(c.min) << tavixOptional(c.max)
              << tavixOptional(c.minSelections) << tavixOptional(c.maxSelections);
        for (const TavixFormOption& option : c.options) {
            parts << option.value;
        }
    }
    // Joined with a separator no key holds, so that neighbouring parts never run together.
    return parts.join(u'|');
}

// An unusable schema gives no cards. A grouped one gives a card for each question, any other a
// card for each field, both in schema order.
QList<TavixFormSection> tavixFormSections(const TavixFormSchema& schema) {
    QList<TavixFormSection> sections;
    if (!schema.isUsable()) {
        return sections;
    }
    const auto starred = [](const QString& label, bool required) {
        return required ? label + QStringLiteral(" *") : label;
    };
    if (schema.isGrouped()) {
        for (const TavixFormQuestion& question : schema.questions()) {
            TavixFormSection section;
            section.id = QStringLiteral("question:") + question.questionKey;
            section.fields = schema.fieldsFor(question);
            if (schema.singleFieldQuestionKeys().contains(question.questionKey)) {
                // The question's label stands for its single field, so the star is taken from that
                // field. The emptiness test must come first, since first() needs a non-empty list.
                section.title = starred(question.label, !section.fields.isEmpty() && section.fields.first().required);
            } else {
                // The fields show their own labels in this card, so the title carries no star.
                section.grouped = true;
                section.title = question.label;
                section.description = question.description;
            }
            sections.append(section);
        }
        return sections;
    }
    for (const TavixFormField& field : schema.fields()) {
        sections.append({QStringLiteral("field:") + field.fieldKey, starred(field.label, field.required), std::nullopt,
                         {field}, false});
    }
    return sections;
}

// Must build ids exactly as tavixFormSections does, or a lookup by id finds no card. If several
// questions hold the field, the first one wins.
QString tavixSectionIdForField(const TavixFormSchema& schema, const QString& fieldKey) {
    if (schema.isGrouped()) {
        for (const TavixFormQuestion& question : schema.questions()) {
            if (question.fieldKeys.contains(fieldKey)) {
                return QStringLiteral("question:") + question.questionKey;
            }
        }
    }
    return QStringLiteral("field:") + fieldKey;
}

QString tavixFormProgressText(const AppLocalizations& texts, int complete, int total) {
    // Each arg call fills the lowest placeholder left, so complete has to come before total: 2 and
    // 5 give "2/5".
    return texts.pick(QStringLiteral("已填写 %1/%2 题"), QStringLiteral("已填寫 %1/%2 題"),
                      QStringLiteral("%1/%2 questions answered"))
        .arg(complete)
        .arg(total);
}

// A flag set to false and the number 0 are answers; they reach the last return.
bool tavixHasAnswer(const TavixFormField& field, const Json& value) {
    if (isUnansweredOptionalGoal(field, value) || value.is_null()) {
        return false;
    }
    if (value.is_string()) {
        return !json::toQt(value.get<std::string>()).trimmed().isEmpty();
    }
    if (value.is_array()) {
        return !value.empty();
    }
    return true;
}

QString tavixSectionSummary(const AppLocalizations& texts, const TavixFormSection& section,
                            const TavixAnswers& answers) {
    QStringList parts;
    // Unanswered fields are skipped rather than added empty, so no stray separators appear; a card
    // without answers gives an empty text.
    for (const TavixFormField& field : section.fields) {
        const Json& value = tavix_json::at(answers, json::toStd(field.fieldKey));
        if (tavixHasAnswer(field, value)) {
            parts.append(tavixShortAnswer(texts, field, value));
        }
    }
    return parts.join(QStringLiteral(" · "));
}

bool tavixSectionComplete(const TavixFormSection& section, const TavixAnswers& answers, bool grouped,
                          bool requireFilledText) {
    bool answered = false;
    for (const TavixFormField& field : section.fields) {
        const std::string key = json::toStd(field.fieldKey);
        const Json& value = tavix_json::at(answers, key);
        const bool has = tavixHasAnswer(field, value);
        answered = answered || has;
        // Checked before validation: a required field without an answer settles the card at once.
        if (field.required && !has) {
            return false;
        }
        // The lookup above gives null both for a missing key and for a stored null; this flag lets
        // the validator tell them apart.
        const bool present = answers.is_object() && answers.contains(key);
        if (validateTavixField(field, value, {.grouped = grouped, .present = present, .requireFilledText = requireFilledText})) {
            return false;
        }
    }
    // A card of optional fields left blank can pass every check and still is not complete.
    return answered;
}

// Offers a slider just for an INTEGER field with two finite bounds and one to ten whole numbers
// between them. Bounds of 1.2 and 5.8 give 2 to 5, so first is 2 and count is 4.
std::optional<TavixIntegerRange> tavixIntegerSliderRange(const TavixFormField& field) {
    const auto& min = field.constraints.min;
    const auto& max = field.constraints.max;
    if (field.type != tavix_field_type::integer || !min || !max || !min->isFinite() || !max->isFinite()) {
        return std::nullopt;
    }
    const double first = std::ceil(min->toDouble());
    const double last = std::floor(max->toDouble());
    const double span = last - first;
    // A negative span means no whole number fits: 1.2 and 1.8 round to 2 and 1. The span stays a
    // double until this test, so the cast to int sees 0 to 9.
    if (span < 0 || span > 9) {
        return std::nullopt;
    }
    return TavixIntegerRange{qint64(first), int(span) + 1};
}

std::optional<double> tavixNumberLow(const TavixFormField& field) {
    const auto& min = field.constraints.min;
    if (!min || !min->isFinite()) {
        return std::nullopt;
    }
    // Rounding inward keeps the limit itself a legal whole number, so clamping to it never yields
    // a fraction.
    return field.type == tavix_field_type::integer ? std::ceil(min->toDouble()) : min->toDouble();
}

std::optional<double> tavixNumberHigh(const TavixFormField& field) {
    const auto& max = field.constraints.max;
    if (!max || !max->isFinite()) {
        return std::nullopt;
    }
    return field.type == tavix_field_type::integer ? std::floor(max->toDouble()) : max->toDouble();
}

std::optional<QString> tavixNumberText(const TavixFormField& field, double value) {
    const std::optional<double> low = tavixNumberLow(field);
    const std::optional<double> high = tavixNumberHigh(field);
    // Clamping comes before the finite test, so positive infinity with an upper bound becomes that
    // bound. NaN fails both comparisons and ends as none below.
    if (low && value < *low) {
        value = *low;
    }
    if (high && value > *high) {
        value = *high;
    }
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    if (field.type == tavix_field_type::integer) {
        // Rounds halves away from zero, 2.5 to 3. The limits are already whole here, so rounding
        // cannot leave them.
        return QString::number(qint64(std::llround(value)));
    }
    // The bound keeps the spelling the service sent: a min of 3.0 reads "3.0" here, while 3.0
    // elsewhere in the range reads "3".
    if (low && value == *low) {
        return field.constraints.min->text();
    }
    if (high && value == *high) {
        return field.constraints.max->text();
    }
    // Going through 15 digits drops the noise that binary arithmetic leaves in the last places.
    const double rounded = QString::number(value, 'g', 15).toDouble();
    QString text = json::realText(rounded);
    if (text.endsWith(QStringLiteral(".0"))) {
        text.chop(2);
    }
    return text;
}

double tavixDecimalSlideValue(double position, double low, double high) {
    // Rounding could push a bound out of range: with 0.123 to 10.123 the two decimals would turn
    // 0.123 into 0.12. The exact value also lets tavixNumberText recognise the bound.
    if (position == low || position == high) {
        return position;
    }
    // The narrower the range, the finer the step. A span of 1 gives 2 decimals; a span of 0.05
    // gives 3.3, rounded up to 4; a span of 100 gives 0, raised to 2. The logarithm needs high
    // above low.
    const int decimals = std::clamp(int(std::ceil(2 - std::log10(high - low))), 2, 15);
    const double scale = std::pow(10.0, decimals);
    return QString::number(std::round(position * scale) / scale, 'f', decimals).toDouble();
}

int tavixResponsiveGridColumns(double width, double minItemWidth, int maxColumns, double spacing) {
    // The last column has no spacing after it, so one spacing is added to the width. With the
    // defaults, 812 gives 824 / 412 = 2 columns, and 811 gives 1. The clamp needs maxColumns of at
    // least 1.
    const int columns = int(std::floor((width + spacing) / (minItemWidth + spacing)));
    return std::clamp(columns, 1, maxColumns);
}

}  // namespace verdane
