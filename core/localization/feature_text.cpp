/*
 * Turns a source sentence into the current language by trying four lookups in turn: a pattern for
 * the one sentence with a number in it, the message catalogue, and two fixed tables of exact
 * sentences. The first that matches decides. The catalogue gives a key for the context's own
 * texts, while the pattern and the tables lead to keys of the topic texts. Matching is by whole
 * string, so a sentence that differs by one character falls through to the end and is returned as
 * it came.
 */
#include "core/localization/feature_text.h"

#include "core/localization/message_catalogue.h"
#include "core/localization/topic_texts.h"

#include <QHash>
#include <QRegularExpression>

#include <optional>

namespace verdane {
namespace {

struct AssistantRow {
    QString key;
    // The number put in for {limit} in the row's text; a row without one is shown with 20.
    std::optional<qint64> limit;
};

const QHash<QString, AssistantRow>& assistantRows() {
    static const QHash<QString, AssistantRow> rows{
        {QStringLiteral("所选资料已不可用，请重新选择"), {QStringLiteral("unavailableSource"), {}}},
        {QStringLiteral("所选资料类型无效、重复或未获允许"), {QStringLiteral("invalidSources"), {}}},
        {QStringLiteral("此智能体不支持选择资料"), {QStringLiteral("unsupported"), {}}},
        {QStringLiteral("未允许选择此类资料"), {QStringLiteral("sourceDisabled"), {}}},
        {QStringLiteral("灵感助手不可用"), {QStringLiteral("unavailableAssistant"), {}}},
        {QStringLiteral("所选资料数量超过请求容量"), {QStringLiteral("limit"), 100}},
        {QStringLiteral("本会话引用已固定；更换资料请新建会话"), {QStringLiteral("fixed"), {}}},
        {QStringLiteral("工具读取结果超过模型上下文，请缩小查询范围"), {QStringLiteral("toolContextLimit"), {}}},
        {QStringLiteral("已达到工具调用上限"), {QStringLiteral("toolLimit"), {}}},
        {QStringLiteral("工具调用缺少准确用量，已停止本次请求"), {QStringLiteral("toolUsage"), {}}},
    };
    return rows;
}

const QHash<QString, QString>& courseServiceRows() {
    static const QHash<QString, QString> rows{
        {QStringLiteral("历史同步暂未完成，本机内容已保留"), QStringLiteral("refreshDeferred")},
        {QStringLiteral("历史读取已结束，本机内容已保留"), QStringLiteral("refreshDeferred")},
        {QStringLiteral("历史同步已由较新的刷新取代，本机记录已保留"), QStringLiteral("refreshDeferred")},
        {QStringLiteral("刷新暂未完成，本机内容已保留，请稍后重试"), QStringLiteral("refreshDeferred")},
        {QStringLiteral("签到状态暂时无法确认，请重试"), QStringLiteral("dailyStatusUnknown")},
    };
    return rows;
}

}  // namespace

QString featureText(const AppLocalizations& context, const QString& source) {
    // ASCII digits only: \d would also accept full-width digits.
    static const QRegularExpression limitPattern(QStringLiteral("^最多选择([0-9]{1,3})条资料\\z"));
    const auto match = limitPattern.match(source);
    if (match.hasMatch()) {
        // Three digits at most, so the conversion cannot overflow. "最多选择5条资料" passes 5, and a 1
        // selects the singular text there.
        return inspirationAssistantText(context, QStringLiteral("limit"), std::nullopt, match.captured(1).toLongLong());
    }
    // An empty key means the catalogue does not list the sentence as a source.
    const QString key = messageCatalogue().keyForSource(source);
    if (!key.isEmpty()) {
        return context.text(key);
    }
    const auto assistant = assistantRows().constFind(source);
    if (assistant != assistantRows().constEnd()) {
        return inspirationAssistantText(context, assistant->key, std::nullopt, assistant->limit.value_or(20));
    }
    const auto course = courseServiceRows().constFind(source);
    if (course != courseServiceRows().constEnd()) {
        return courseServiceText(context, course.value());
    }
    return source;
}

}  // namespace verdane
