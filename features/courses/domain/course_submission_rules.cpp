/*
 * Turns raw submission and comparison JSON into what the submission pages show: status texts,
 * grade rows, attempt titles, changed field keys and compared values. Each function stands alone
 * and keeps no state. Malformed JSON yields an empty result, false or a plain text form rather
 * than a failure.
 */
#include "features/courses/domain/course_submission_rules.h"

#include "core/localization/app_localizations.h"
#include "core/messages/feature_message.h"

#include <QStringList>

namespace verdane {
namespace {

// A text loses its JSON quotes; other values keep their JSON form, such as 2.5 or {"a":1}.
QString plainValueText(const Json& value) {
    return value.is_string() ? json::toQt(value.get<std::string>()) : json::toQt(value.dump());
}

}  // namespace

QString courseSubmissionStatusSource(const QString& status) {
    static const std::pair<const char*, const char*> known[] = {
        {"RETURNED", "已打回"}, {"GRADED", "成绩已公布"}, {"AI_FAILED", "等待批改处理"},
        {"SUBMITTED", "已提交"}, {"GRADING", "批改中"},    {"DRAFT_READY", "批改中"},
    };
    for (const auto& [value, source] : known) {
        if (status == QLatin1String(value)) {
            return QString::fromUtf8(source);
        }
    }
    return status;
}

// The size test looks at the raw timeline, before drafts are dropped: one draft and one published
// grade still give one row, while a single published grade gives none.
Json courseGradeTimelineRows(const Json& timeline) {
    Json rows = Json::array();
    if (!timeline.is_array() || timeline.size() < 2) {
        return rows;
    }
    for (const Json& entry : timeline) {
        // The object test must come first, since value() throws on anything else; an entry that is
        // not an object is kept as a row.
        if (!entry.is_object() || entry.value("status", Json()) != "DRAFT") {
            rows.push_back(entry);
        }
    }
    return rows;
}

bool comparisonSideShowsInFull(const Json& side) {
    return side.is_object() && side.value("status", Json()).is_string() && side.value("formSnapshot", Json()).is_object();
}

QSet<QString> comparisonChangedKeys(const Json& fields) {
    QSet<QString> keys;
    if (!fields.is_array()) {
        return keys;
    }
    for (const Json& field : fields) {
        // Only a JSON true marks a change, so 1 or "true" leaves the key out.
        if (field.is_object() && field.value("changed", Json()) == true && field.value("fieldKey", Json()).is_string()) {
            keys.insert(json::toQt(field["fieldKey"].get<std::string>()));
        }
    }
    return keys;
}

QString courseAttemptTitle(const AppLocalizations& texts, const QStringList& names, const QString& attempt) {
    QStringList shown;
    for (const QString& name : names) {
        if (!name.trimmed().isEmpty()) {
            shown << name;
        }
    }
    // Each count of names has its own whole sentence for the message lookup. The names "" and
    // "2026 春季" with attempt "2" take the one-name form; names after the second shown one are not
    // used.
    switch (shown.size()) {
    case 0:
        return featureMessage(texts, QStringLiteral("第 {p0} 次"), {MessageArgument(attempt)});
    case 1:
        return featureMessage(texts, QStringLiteral("{p0} · 第 {p1} 次"), {MessageArgument(shown[0]), MessageArgument(attempt)});
    default:
        return featureMessage(texts, QStringLiteral("{p0} · {p1} · 第 {p2} 次"),
                              {MessageArgument(shown[0]), MessageArgument(shown[1]), MessageArgument(attempt)});
    }
}

QString comparisonValueText(const AppLocalizations& texts, const Json& value) {
    if (value.is_null()) {
        return texts.pick(QStringLiteral("未填写"), QStringLiteral("未填寫"), QStringLiteral("Not provided"));
    }
    if (value.is_boolean()) {
        return value.get<bool>() ? texts.pick(QStringLiteral("是"), QStringLiteral("是"), QStringLiteral("Yes"))
                                 : texts.pick(QStringLiteral("否"), QStringLiteral("否"), QStringLiteral("No"));
    }
    if (value.is_array()) {
        // Elements are written in plain form, so the yes and no texts above apply only to a value
        // that is itself a boolean. An empty list gives an empty text.
        QStringList items;
        for (const Json& item : value) {
            items << plainValueText(item);
        }
        return items.join(texts.localeName().startsWith(QLatin1String("zh")) ? QStringLiteral("、") : QStringLiteral(", "));
    }
    return plainValueText(value);
}

}  // namespace verdane
