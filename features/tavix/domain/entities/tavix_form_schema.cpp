/*
 * Parses a form schema from JSON, judges it and fixes the order in which its fields are presented.
 * Parsing is lenient and does not reject bad input; the verdict is stored in validationIssue_, so
 * a faulty schema is still returned with whatever could be read. Version 1 is a flat field list
 * sorted by sortOrder, while version 2 groups fields under questions and must pass a check of the
 * raw JSON and then one of the parsed objects. TavixFormSchema::fromJson runs these steps in a
 * fixed order, because the grouping check and fieldsFor() both look fields up through the key
 * index it builds first.
 */
#include "features/tavix/domain/entities/tavix_form_schema.h"

#include <QSet>

#include <algorithm>

namespace verdane {
namespace {

// One cap shared by fields, questions and single-field question keys: 100 entries pass, 101 fail.
constexpr qsizetype kMaxGroupedItems = 100;
constexpr qsizetype kMaxQuestionLabel = 150;
constexpr qsizetype kMaxQuestionDescription = 1000;

// A letter, then up to 63 letters, digits or underscores.
bool tavixIsSchemaKey(const QString& key) {
    // The empty check also protects key[0] below.
    if (key.isEmpty() || key.size() > 64) {
        return false;
    }
    // Explicit ASCII ranges, because QChar::isLetter() would also accept letters such as é. "a1_"
    // is a valid key; "1a" and "_a" are not.
    const auto letter = [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    if (!letter(key[0])) {
        return false;
    }
    return std::all_of(key.begin() + 1, key.end(),
                       [&](QChar c) { return letter(c) || (c >= u'0' && c <= u'9') || c == u'_'; });
}

// An empty array passes, since all_of holds for no elements; callers that need an entry check that
// separately.
bool tavixIsTextArray(const Json& value) {
    return value.is_array() && std::all_of(value.begin(), value.end(), [](const Json& each) { return each.is_string(); });
}

// The raw-JSON rules of a version-2 schema that the lenient readers would hide.
bool tavixGroupedShapeHolds(const Json& root) {
    const Json& questions = tavix_json::at(root, "questions");
    const Json& fields = tavix_json::at(root, "fields");
    if (!questions.is_array() || !fields.is_array()) {
        return false;
    }
    // Uses contains() so that a missing key is accepted while a key present with null is refused.
    if (root.contains("singleFieldQuestionKeys") && !tavixIsTextArray(root.at("singleFieldQuestionKeys"))) {
        return false;
    }
    for (const Json& question : questions) {
        if (!question.is_object() || !tavix_json::at(question, "questionKey").is_string() ||
            !tavix_json::at(question, "label").is_string()) {
            return false;
        }
        // A missing or null description is fine; a number or an object is not, although the
        // lenient reader would accept the question anyway.
        const Json& description = tavix_json::at(question, "description");
        if (!description.is_null() && !description.is_string()) {
            return false;
        }
        if (!tavixIsTextArray(tavix_json::at(question, "fieldKeys"))) {
            return false;
        }
        // A question may carry only these four keys, so one extra key, such as "sortOrder",
        // invalidates the whole grouping. A new question property has to be added here too.
        for (const auto& [key, value] : question.items()) {
            if (key != "questionKey" && key != "label" && key != "description" && key != "fieldKeys") {
                return false;
            }
        }
    }
    // Unlike questions, fields may carry further keys; only these three are required to be text.
    for (const Json& field : fields) {
        if (!field.is_object() || !tavix_json::at(field, "fieldKey").is_string() ||
            !tavix_json::at(field, "label").is_string() || !tavix_json::at(field, "type").is_string()) {
            return false;
        }
    }
    return true;
}

// Yields one entry per array element, even for elements that are not text, so the count and
// positions match the JSON. Anything but an array gives an empty list.
QStringList tavixStringEntries(const Json& value) {
    QStringList entries;
    if (value.is_array()) {
        for (const Json& each : value) {
            entries.append(tavix_json::string(each));
        }
    }
    return entries;
}

// Bundles references for a single call of tavixGroupingHolds and must not outlive the objects it
// points to. The schema is there for fieldByKey(), so its key index must already be filled.
struct TavixGroupingInput {
    const QList<TavixFormField>& fields;
    const QList<TavixFormQuestion>& questions;
    const QStringList& singleKeysRaw;  // as listed, duplicates kept
    const TavixFormSchema& schema;
};

// Checks that the questions split the fields completely: each field belongs to exactly one
// question. It stops at the first broken rule and does not report which one it was.
bool tavixGroupingHolds(const TavixGroupingInput& input) {
    const auto& fields = input.fields;
    const auto& questions = input.questions;
    if (fields.isEmpty() || fields.size() > kMaxGroupedItems || questions.isEmpty() ||
        questions.size() > kMaxGroupedItems) {
        return false;
    }
    QSet<QString> fieldKeys;
    for (const TavixFormField& field : fields) {
        if (!tavixIsSchemaKey(field.fieldKey) || fieldKeys.contains(field.fieldKey) || field.label.trimmed().isEmpty() ||
            !tavix_field_type::isKnown(field.type)) {
            return false;
        }
        fieldKeys.insert(field.fieldKey);
    }
    // Works on the raw list because the schema's own copy has duplicates removed: ["a", "a"] has
    // size 2 but a set of size 1, so it fails.
    if (input.singleKeysRaw.size() > kMaxGroupedItems ||
        QSet<QString>(input.singleKeysRaw.begin(), input.singleKeysRaw.end()).size() != input.singleKeysRaw.size()) {
        return false;
    }
    const QSet<QString> singleKeys(input.singleKeysRaw.begin(), input.singleKeysRaw.end());
    QSet<QString> questionKeys;
    QSet<QString> placedFields;
    for (const TavixFormQuestion& question : questions) {
        // Lengths count code points of the untrimmed text, so surrounding spaces use up the limit
        // even though a label of only spaces is refused.
        if (!tavixIsSchemaKey(question.questionKey) || questionKeys.contains(question.questionKey) ||
            question.label.trimmed().isEmpty() || tavixCodePointCount(question.label) > kMaxQuestionLabel ||
            (question.description && tavixCodePointCount(*question.description) > kMaxQuestionDescription) ||
            question.fieldKeys.isEmpty()) {
            return false;
        }
        questionKeys.insert(question.questionKey);
        for (const QString& key : question.fieldKeys) {
            // Refuses an unknown field, a field already taken by another question and a key listed
            // twice in the same question.
            if (!fieldKeys.contains(key) || placedFields.contains(key)) {
                return false;
            }
            placedFields.insert(key);
        }
        // A single-field question stands for its one field, so it may have no description text of
        // its own and its label must equal the field's, ignoring outer spaces.
        if (singleKeys.contains(question.questionKey)) {
            if (question.fieldKeys.size() != 1 || (question.description && !question.description->trimmed().isEmpty())) {
                return false;
            }
            const TavixFormField* only = input.schema.fieldByKey(question.fieldKeys.first());
            if (!only || only->label.trimmed() != question.label.trimmed()) {
                return false;
            }
        }
    }
    // Placed keys are known to be a subset of the field keys, so equal sizes mean that no field
    // was left out. Fields a, b, c with one question [a, c] give 2 against 3 and fail.
    if (placedFields.size() != fieldKeys.size()) {
        return false;
    }
    // Each single-field key must name an existing question; an empty list passes.
    return std::all_of(singleKeys.begin(), singleKeys.end(),
                       [&](const QString& key) { return questionKeys.contains(key); });
}

}  // namespace

namespace tavix_field_type {

// Exact, case-sensitive match. A new type must be added here, or version-2 schemas that use it are
// judged invalid.
bool isKnown(const QString& type) {
    return type == shortText || type == longText || type == integer || type == decimal || type == boolean ||
           type == singleChoice || type == multipleChoice || type == goal;
}
bool isText(const QString& type) { return type == shortText || type == longText; }
bool isNumber(const QString& type) { return type == integer || type == decimal; }

}  // namespace tavix_field_type

// Counts a surrogate pair as one and a lone surrogate also as one. The letter "a" followed by
// U+1F600 has size() 3 but a count of 2.
qsizetype tavixCodePointCount(const QString& text) {
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
        }
        ++count;
    }
    return count;
}

TavixFormOption TavixFormOption::fromJson(const Json& value) {
    const Json& object = tavix_json::map(value);
    return {tavix_json::string(tavix_json::at(object, "value")), tavix_json::string(tavix_json::at(object, "label"))};
}

TavixFormConstraints TavixFormConstraints::fromJson(const Json& value) {
    const Json& object = tavix_json::map(value);
    TavixFormConstraints constraints;
    // Limits stay empty when absent, so a missing maxLength is not mistaken for a maximum of 0.
    constraints.minLength = tavix_json::nullableInteger(tavix_json::at(object, "minLength"));
    constraints.maxLength = tavix_json::nullableInteger(tavix_json::at(object, "maxLength"));
    constraints.min = tavix_json::nullableNumber(tavix_json::at(object, "min"));
    constraints.max = tavix_json::nullableNumber(tavix_json::at(object, "max"));
    const Json& options = tavix_json::at(object, "options");
    if (options.is_array()) {
        for (const Json& option : options) {
            constraints.options.append(TavixFormOption::fromJson(option));
        }
    }
    constraints.minSelections = tavix_json::nullableInteger(tavix_json::at(object, "minSelections"));
    constraints.maxSelections = tavix_json::nullableInteger(tavix_json::at(object, "maxSelections"));
    return constraints;
}

TavixFormField TavixFormField::fromJson(const Json& value) {
    const Json& object = tavix_json::map(value);
    TavixFormField field;
    field.fieldKey = tavix_json::string(tavix_json::at(object, "fieldKey"));
    field.label = tavix_json::string(tavix_json::at(object, "label"));
    field.description = tavix_json::nullableString(tavix_json::at(object, "description"));
    field.type = tavix_json::string(tavix_json::at(object, "type"));
    field.required = tavix_json::boolean(tavix_json::at(object, "required"));
    field.sortOrder = tavix_json::integer(tavix_json::at(object, "sortOrder"));
    field.constraints = TavixFormConstraints::fromJson(tavix_json::at(object, "constraints"));
    return field;
}

TavixFormQuestion TavixFormQuestion::fromJson(const Json& value) {
    const Json& object = tavix_json::map(value);
    TavixFormQuestion question;
    question.questionKey = tavix_json::string(tavix_json::at(object, "questionKey"));
    question.label = tavix_json::string(tavix_json::at(object, "label"));
    question.description = tavix_json::nullableString(tavix_json::at(object, "description"));
    question.fieldKeys = tavixStringEntries(tavix_json::at(object, "fieldKeys"));
    return question;
}

TavixFormSchema TavixFormSchema::fromJson(const Json& value) {
    const Json& root = tavix_json::map(value);
    TavixFormSchema schema;
    const bool hasVersion = root.contains("schemaVersion");
    const Json& version = tavix_json::at(root, "schemaVersion");
    // JSON integers above INT64_MAX are held as unsigned and would turn negative when read as
    // qint64, so they are treated as no integer.
    const bool integerVersion = version.is_number_integer() && !(version.is_number_unsigned() &&
                                                                 version.get<quint64>() > quint64(INT64_MAX));
    // Only a missing key means version 1. A present value that is no usable integer, such as "2",
    // 2.0 or null, becomes 0 and is reported as unsupported below.
    schema.schemaVersion_ = !hasVersion ? 1 : integerVersion ? version.get<qint64>() : 0;

    const Json& fields = tavix_json::at(root, "fields");
    if (fields.is_array()) {
        for (const Json& field : fields) {
            schema.parsedFields_.append(TavixFormField::fromJson(field));
        }
    }
    // Records the key's presence, not its kind: even "questions": null makes a version-1 schema an
    // invalid grouping.
    const bool hasQuestions = root.contains("questions");
    const Json& questions = tavix_json::at(root, "questions");
    if (questions.is_array()) {
        for (const Json& question : questions) {
            schema.questions_.append(TavixFormQuestion::fromJson(question));
        }
    }
    const bool hasSingleKeys = root.contains("singleFieldQuestionKeys");
    const QStringList singleKeysRaw = tavixStringEntries(tavix_json::at(root, "singleFieldQuestionKeys"));
    // Keeps the first occurrence of each key in listed order; singleKeysRaw retains the duplicates
    // for the check below.
    for (const QString& key : singleKeysRaw) {
        if (!schema.singleFieldQuestionKeys_.contains(key)) {
            schema.singleFieldQuestionKeys_.append(key);
        }
    }
    // Maps each key to its index in parsedFields_, so that list must not be reordered afterwards;
    // sorting is done on fields_. For duplicate keys the last one wins: a, b, a maps a to 2.
    for (qsizetype i = 0; i < schema.parsedFields_.size(); ++i) {
        schema.fieldsByKey_.insert(schema.parsedFields_[i].fieldKey, i);
    }

    if (schema.schemaVersion_ != 1 && schema.schemaVersion_ != 2) {
        schema.validationIssue_ = TavixFormSchemaIssue::unsupportedVersion;
    } else if (schema.schemaVersion_ == 1) {
        if (hasQuestions || hasSingleKeys) {
            schema.validationIssue_ = TavixFormSchemaIssue::invalidGrouping;
        }
    } else if (!hasQuestions || !tavixGroupedShapeHolds(root) ||
               !tavixGroupingHolds({schema.parsedFields_, schema.questions_, singleKeysRaw, schema})) {
        // The raw shape is tested before the grouping, because parsing has already replaced wrong
        // kinds with defaults that could look valid.
        schema.validationIssue_ = TavixFormSchemaIssue::invalidGrouping;
    }

    if (schema.isGrouped()) {
        // Follows the questions' order and each question's key order, ignoring sortOrder:
        // questions [c] and [a, b] give c, a, b.
        for (const TavixFormQuestion& question : schema.questions_) {
            schema.fields_.append(schema.fieldsFor(question));
        }
    } else {
        schema.fields_ = schema.parsedFields_;
        // Equal sortOrder falls back to the key, and fields equal in both keep their JSON order.
        // Keys b, a, z with orders 1, 1, 0 come out as z, a, b.
        std::stable_sort(schema.fields_.begin(), schema.fields_.end(),
                         [](const TavixFormField& a, const TavixFormField& b) {
                             if (a.sortOrder != b.sortOrder) {
                                 return a.sortOrder < b.sortOrder;
                             }
                             return a.fieldKey < b.fieldKey;  // UTF-16 code units
                         });
    }
    return schema;
}

QList<TavixFormField> TavixFormSchema::fieldsFor(const TavixFormQuestion& question) const {
    QList<TavixFormField> result;
    for (const QString& key : question.fieldKeys) {
        // Keys without a matching field are skipped, so the result can be shorter than fieldKeys
        // when the schema is invalid. The returned fields are copies.
        if (const TavixFormField* field = fieldByKey(key)) {
            result.append(*field);
        }
    }
    return result;
}

// Returns null for an unknown key. The pointer refers into parsedFields_, so do not keep it beyond
// the schema's life or across a change to it.
const TavixFormField* TavixFormSchema::fieldByKey(const QString& key) const {
    const auto found = fieldsByKey_.constFind(key);
    return found == fieldsByKey_.constEnd() ? nullptr : &parsedFields_[*found];
}

}  // namespace verdane
