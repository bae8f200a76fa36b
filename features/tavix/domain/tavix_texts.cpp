/*
 * Words the programme's issues, statuses, check-in counts and answers in simplified Chinese,
 * traditional Chinese or English. Each function takes the localizations as an argument and builds
 * its text from the values passed in, keeping no state beyond one constant table. Unknown statuses
 * and units get a neutral wording instead of failing. Stored answers go through
 * displayTavixAnswerValue, which branches on the field type and turns option values into their
 * labels.
 */
#include "features/tavix/domain/tavix_texts.h"

#include "core/json/json_text.h"
#include "core/localization/ai_date_time.h"

#include <QHash>

namespace verdane {
namespace {

// The literals are read as UTF-8, so this source has to stay in that encoding.
QString tavixPick(const AppLocalizations& texts, const char* simplified, const char* traditional,
                  const char* english) {
    return texts.pick(QString::fromUtf8(simplified), QString::fromUtf8(traditional), QString::fromUtf8(english));
}

// The types answered by picking rather than typing; for them a missing required answer is worded
// as "Select", for the others as "Enter".
bool tavixIsChoiceType(const QString& type) {
    return type == tavix_field_type::singleChoice || type == tavix_field_type::multipleChoice ||
           type == tavix_field_type::boolean || type == tavix_field_type::goal;
}

// The English verb ends in a space because the label follows directly; the Chinese ones need none.
QString tavixSelectText(const AppLocalizations& texts, const QString& label) {
    return texts.pick(QStringLiteral("请选择"), QStringLiteral("請選擇"), QStringLiteral("Select ")) + label;
}

QString tavixEnterText(const AppLocalizations& texts, const QString& label) {
    return texts.pick(QStringLiteral("请填写"), QStringLiteral("請填寫"), QStringLiteral("Enter ")) + label;
}

QString tavixNotProvided(const AppLocalizations& texts) { return tavixPick(texts, "未填写", "未填寫", "Not provided"); }

// The full form of a goal: title, description and milestones as paragraphs. The title is the one
// part it cannot do without; if it is missing or not a text, the prompt to select is shown.
QString tavixGoalAnswerText(const AppLocalizations& texts, const TavixFormField& field, const Json& value) {
    const Json& title = tavix_json::at(value, "title");
    if (!value.is_object() || !title.is_string()) {
        return tavixSelectText(texts, field.label);
    }
    QStringList lines{json::toQt(title.get<std::string>())};
    const Json& description = tavix_json::at(value, "description");
    // An empty description is left out, otherwise the join would leave a gap of two empty
    // paragraphs.
    if (description.is_string() && !description.get<std::string>().empty()) {
        lines.append(json::toQt(description.get<std::string>()));
    }
    const Json& milestones = tavix_json::at(value, "milestones");
    if (milestones.is_array()) {
        for (const Json& milestone : milestones) {
            const Json& content = tavix_json::at(milestone, "content");
            // A milestone without a text content is skipped, and the rest are still listed.
            if (!milestone.is_object() || !content.is_string()) {
                continue;
            }
            const Json& date = tavix_json::at(milestone, "date");
            const QString dateText = date.is_string() ? json::toQt(date.get<std::string>()) : QString();
            // Trimming removes the leading space that remains when the milestone has no date.
            lines.append((dateText + u' ' + json::toQt(content.get<std::string>())).trimmed());
        }
    }
    // Two line breaks put an empty line between the parts.
    return lines.join(QStringLiteral("\n\n"));
}

}  // namespace

// Builds the message from the kind of issue and its limit. The label goes in front on request, so
// a label "Age" with a minimum of 18 gives "Age: Must be at least 18".
QString tavixFieldIssueText(const AppLocalizations& texts, const TavixFieldIssue& issue, bool includeLabel) {
    using Kind = TavixFieldIssueKind;
    const QString& label = issue.field.label;
    // Value bounds keep their own spelling, such as "0.5", whereas lengths and selections are
    // counts and show as whole numbers, 3.0 as "3". Without a limit both are empty.
    const QString bound = issue.limit ? issue.limit->text() : QString();
    const QString count = issue.limit ? QString::number(issue.limit->toInteger()) : QString();
    QString text;
    switch (issue.kind) {
        case Kind::required:
            // This case and the next two return at once, because their prompt already contains the
            // label; includeLabel has no effect on them.
            return tavixIsChoiceType(issue.field.type) ? tavixSelectText(texts, label) : tavixEnterText(texts, label);
        case Kind::invalidText:
            return tavixEnterText(texts, label);
        case Kind::choice:
            return tavixSelectText(texts, label);
        case Kind::integer:
            text = tavixPick(texts, "请输入整数", "請輸入整數", "Enter a whole number");
            break;
        case Kind::number:
            text = tavixPick(texts, "请输入数字", "請輸入數字", "Enter a number");
            break;
        case Kind::minimum:
            text = tavixPick(texts, "不能小于 ", "不能小於 ", "Must be at least ") + bound;
            break;
        case Kind::maximum:
            text = tavixPick(texts, "不能大于 ", "不能大於 ", "Must be no more than ") + bound;
            break;
        case Kind::minLength:
            // The whole sentence is picked before the count goes in, since the number stands in a
            // different place in each language.
            text = texts.pick(QStringLiteral("至少填写 %1 个字"), QStringLiteral("至少填寫 %1 個字"),
                              QStringLiteral("Enter at least %1 characters"))
                       .arg(count);
            break;
        case Kind::maxLength:
            text = texts.pick(QStringLiteral("最多填写 %1 个字"), QStringLiteral("最多填寫 %1 個字"),
                              QStringLiteral("Enter no more than %1 characters"))
                       .arg(count);
            break;
        case Kind::minSelections:
            text = texts.pick(QStringLiteral("至少选择 %1 项"), QStringLiteral("至少選擇 %1 項"),
                              QStringLiteral("Select at least %1"))
                       .arg(count);
            break;
        case Kind::maxSelections:
            text = texts.pick(QStringLiteral("最多选择 %1 项"), QStringLiteral("最多選擇 %1 項"),
                              QStringLiteral("Select no more than %1"))
                       .arg(count);
            break;
        // Shows the type exactly as the schema gave it, there being no translated name for it.
        case Kind::unsupported:
            text = tavixPick(texts, "暂不支持的字段类型：", "暫不支援的欄位類型：", "Unsupported field type: ") +
                   issue.field.type;
            break;
    }
    return includeLabel ? label + QStringLiteral(": ") + text : text;
}

// The match is exact and case-sensitive; any other status, the empty one included, reads as
// unknown.
QString tavixFeedbackStatusText(const AppLocalizations& texts, const QString& status) {
    if (status == u"PENDING") return tavixPick(texts, "等待生成", "等待生成", "Waiting");
    if (status == u"RUNNING") return tavixPick(texts, "生成中", "生成中", "Generating");
    if (status == u"SUCCEEDED") return tavixPick(texts, "已完成", "已完成", "Completed");
    if (status == u"FAILED") return tavixPick(texts, "生成失败", "生成失敗", "Failed");
    if (status == u"INSUFFICIENT_BALANCE") return tavixPick(texts, "点数不足", "點數不足", "Insufficient points");
    return tavixPick(texts, "未知", "未知", "Unknown");
}

// Works like tavixFeedbackStatusText but for the states of a submission; a new state needs a line
// here, or it is shown as unknown.
QString tavixSubmissionStatusText(const AppLocalizations& texts, const QString& status) {
    if (status == u"SUBMITTED") return tavixPick(texts, "已提交", "已提交", "Submitted");
    if (status == u"GRADING") return tavixPick(texts, "批改中", "批改中", "Grading");
    if (status == u"DRAFT_READY") return tavixPick(texts, "待发布", "待發佈", "Awaiting publication");
    if (status == u"AI_FAILED") return tavixPick(texts, "智能批改暂未完成", "智能批改暫未完成", "AI grading incomplete");
    if (status == u"GRADED") return tavixPick(texts, "已评分", "已評分", "Graded");
    if (status == u"RETURNED") return tavixPick(texts, "已打回", "已退回", "Returned");
    return tavixPick(texts, "未知", "未知", "Unknown");
}

QString tavixCheckinUsageText(const AppLocalizations& texts, const TavixCheckin& checkin) {
    // A missing remaining count means no limit. A count of 0 is present and goes on to the wording
    // with numbers.
    if (!checkin.currentPeriodRemaining) {
        return tavixPick(texts, "不限次数", "不限次數", "Unlimited check-ins");
    }
    const QString used = QString::number(checkin.currentPeriodUsed);
    const QString remaining = QString::number(*checkin.currentPeriodRemaining);
    const QString& unit = checkin.frequencyUnit;
    QString pattern;
    if (unit == u"DAY") {
        pattern = texts.pick(QStringLiteral("本日已用 %1，剩余 %2"), QStringLiteral("本日已用 %1，剩餘 %2"),
                             QStringLiteral("%1 used today, %2 remaining"));
    } else if (unit == u"WEEK") {
        pattern = texts.pick(QStringLiteral("本周已用 %1，剩余 %2"), QStringLiteral("本週已用 %1，剩餘 %2"),
                             QStringLiteral("%1 used this week, %2 remaining"));
    } else if (unit == u"MONTH") {
        pattern = texts.pick(QStringLiteral("本月已用 %1，剩余 %2"), QStringLiteral("本月已用 %1，剩餘 %2"),
                             QStringLiteral("%1 used this month, %2 remaining"));
    } else {
        // Any other unit gets a wording that names no period.
        pattern = texts.pick(QStringLiteral("已用 %1 次，剩余 %2 次"), QStringLiteral("已用 %1 次，剩餘 %2 次"),
                             QStringLiteral("%1 used, %2 remaining"));
    }
    // Both values are filled in one call. With unit WEEK, 2 used and 3 left read "2 used this
    // week, 3 remaining".
    return pattern.arg(used, remaining);
}

// The shorter companion of tavixCheckinUsageText, with the same rule that a missing count means
// unlimited; here the localized message itself receives the unit.
QString tavixCheckinRemainingText(const AppLocalizations& texts, const TavixCheckin& checkin) {
    if (!checkin.currentPeriodRemaining) {
        return tavixPick(texts, "不限次数", "不限次數", "Unlimited");
    }
    return texts.tavix_checkin_remaining(checkin.frequencyUnit, *checkin.currentPeriodRemaining);
}

// Gets the unit from the start of the period key, the part before the first colon: "W:" and
// whatever follows gives WEEK. A record without a key, or with another prefix, stays at UNKNOWN.
QString tavixCheckinSequenceText(const AppLocalizations& texts, const TavixCheckinRecord& record) {
    static const QHash<QString, QString> units{{QStringLiteral("D"), QStringLiteral("DAY")},
                                               {QStringLiteral("W"), QStringLiteral("WEEK")},
                                               {QStringLiteral("M"), QStringLiteral("MONTH")}};
    QString unit = QStringLiteral("UNKNOWN");
    if (record.periodKey) {
        unit = units.value(record.periodKey->section(u':', 0, 0), unit);
    }
    // A record without a sequence number is passed on as number 0.
    return texts.tavix_checkin_sequence(unit, record.periodSequence.value_or(0));
}

QString formatTavixDateTime(const AppLocalizations& texts, const TavixTime& time) {
    return formatAiDateTime(texts, time);
}

// Keeps the score's own spelling, so an integer reads "95" and a real "95.0".
QString tavixScoreText(const TavixNumber& score) { return score.text(); }

// Shows an answer in full, where the form's collapsed card shortens it. The order matters: null is
// settled first, so a goal or flag that was never answered reads as not provided, not as a prompt
// or "No".
QString displayTavixAnswerValue(const AppLocalizations& texts, const TavixFormField& field, const Json& value) {
    if (value.is_null()) {
        return tavixNotProvided(texts);
    }
    if (field.type == tavix_field_type::goal) {
        return tavixGoalAnswerText(texts, field, value);
    }
    if (field.type == tavix_field_type::boolean) {
        // Just a real true reads "Yes"; any other value that is not null reads "No".
        return value.is_boolean() && value.get<bool>() ? tavixPick(texts, "是", "是", "Yes")
                                                       : tavixPick(texts, "否", "否", "No");
    }
    QHash<QString, QString> labels;
    for (const TavixFormOption& option : field.constraints.options) {
        // If two options share a value, insert replaces the earlier label and the last one is
        // shown.
        labels.insert(option.value, option.label);
    }
    // A value that names no option is shown as its own text form, so it stays visible.
    const auto shown = [&](const Json& each) {
        const QString text = json::textForm(each);
        return labels.value(text, text);
    };
    if (value.is_array()) {
        // An empty list reads like a missing answer instead of as an empty text.
        if (value.empty()) {
            return tavixNotProvided(texts);
        }
        QStringList items;
        for (const Json& each : value) {
            items.append(shown(each));
        }
        // The separator follows the locale name: any that starts with "zh" gets the Chinese
        // enumeration comma.
        return items.join(texts.localeName().startsWith(QStringLiteral("zh")) ? QStringLiteral("、")
                                                                               : QStringLiteral(", "));
    }
    // Plain texts and numbers end here too: without options the table is empty and the text form
    // comes back unchanged, line breaks included.
    return shown(value);
}

}  // namespace verdane
