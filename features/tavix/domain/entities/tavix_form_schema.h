#pragma once
// The form schema the service defines for a check-in, a course assignment or a
// team summary. Version 1 is a flat list of fields in `sortOrder`; version 2
// groups fields under questions and holds to strict structural rules, decided
// once while parsing (`validationIssue`). Malformed content never fails the
// parse: wrong kinds take defaults, structural faults become the issue.
//
// Answers to a form are a JSON object from field key to value (TavixAnswers);
// a missing key and a null value both mean unanswered.
#include "core/json/json.h"
#include "features/tavix/domain/tavix_json_readers.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace verdane {

using TavixAnswers = Json;

namespace tavix_field_type {
inline const QString shortText = QStringLiteral("SHORT_TEXT");
inline const QString longText = QStringLiteral("LONG_TEXT");
inline const QString integer = QStringLiteral("INTEGER");
inline const QString decimal = QStringLiteral("DECIMAL");
inline const QString boolean = QStringLiteral("BOOLEAN");
inline const QString singleChoice = QStringLiteral("SINGLE_CHOICE");
inline const QString multipleChoice = QStringLiteral("MULTIPLE_CHOICE");
inline const QString goal = QStringLiteral("GOAL");
// Whether the type is one of the eight above.
bool isKnown(const QString& type);
bool isText(const QString& type);
bool isNumber(const QString& type);
}  // namespace tavix_field_type

enum class TavixFormSchemaIssue { unsupportedVersion, invalidGrouping };

struct TavixFormOption {
    QString value;
    QString label;
    static TavixFormOption fromJson(const Json& value);
};

struct TavixFormConstraints {
    std::optional<qint64> minLength;
    std::optional<qint64> maxLength;
    std::optional<TavixNumber> min;
    std::optional<TavixNumber> max;
    QList<TavixFormOption> options;
    std::optional<qint64> minSelections;
    std::optional<qint64> maxSelections;
    static TavixFormConstraints fromJson(const Json& value);
};

struct TavixFormField {
    QString fieldKey;
    QString label;
    std::optional<QString> description;
    QString type;
    bool required = false;
    qint64 sortOrder = 0;
    TavixFormConstraints constraints;
    static TavixFormField fromJson(const Json& value);
};

struct TavixFormQuestion {
    QString questionKey;
    QString label;
    std::optional<QString> description;
    QStringList fieldKeys;
    static TavixFormQuestion fromJson(const Json& value);
};

class TavixFormSchema {
public:
    // A usable version-1 schema without fields.
    TavixFormSchema() = default;
    static TavixFormSchema fromJson(const Json& value);

    qint64 schemaVersion() const { return schemaVersion_; }
    // In display order: question by question when grouped, else by sortOrder then key.
    const QList<TavixFormField>& fields() const { return fields_; }
    const QList<TavixFormQuestion>& questions() const { return questions_; }
    // First-seen order, duplicates collapsed.
    const QStringList& singleFieldQuestionKeys() const { return singleFieldQuestionKeys_; }
    const std::optional<TavixFormSchemaIssue>& validationIssue() const { return validationIssue_; }
    bool isUsable() const { return !validationIssue_; }
    // Version 2 without an issue.
    bool isGrouped() const { return schemaVersion_ == 2 && !validationIssue_; }
    // The question's fields in the order of its keys; keys without a field skipped.
    QList<TavixFormField> fieldsFor(const TavixFormQuestion& question) const;
    // The field indexed under the key (the later of two with one key), or null.
    const TavixFormField* fieldByKey(const QString& key) const;

private:
    qint64 schemaVersion_ = 1;
    QList<TavixFormField> fields_;
    QList<TavixFormQuestion> questions_;
    QStringList singleFieldQuestionKeys_;
    std::optional<TavixFormSchemaIssue> validationIssue_;
    QList<TavixFormField> parsedFields_;  // JSON order
    QHash<QString, qsizetype> fieldsByKey_;  // into parsedFields_
};

// Unicode code points of a text; a surrogate pair counts once.
qsizetype tavixCodePointCount(const QString& text);

}  // namespace verdane
