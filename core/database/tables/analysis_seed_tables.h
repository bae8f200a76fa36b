/*
 * Describes three tables with the same row, companion and table structs as the action tables. An
 * analysis keeps the prompts, the response and the token counts of one model call, and the map
 * ties it to action ids, so one analysis can cover several actions and one action can have several
 * analyses. The analysis has to be inserted first, because the map row needs the id the database
 * gives it. The seeds table stands apart from these two and is the target of the seed links of
 * actions and goals.
 */
#pragma once
// AI analyses of actions, their links to action keys, and the ten predefined seeds.
#include "core/database/table.h"

namespace verdane {

// ---- action_llm_analyses

struct ActionLlmAnalysesTable;
// The three integer members have no initializer, so build rows with braces to avoid indeterminate
// ids and counts.
struct ActionLlmAnalysisEntity {
    using Table = ActionLlmAnalysesTable;
    qint64 analysisId;
    QString systemPrompt;
    QString userPrompt;
    QString response;
    QString modelName;
    qint64 promptTokens;
    qint64 completionTokens;
    QDateTime createdAt;
    bool operator==(const ActionLlmAnalysisEntity&) const = default;
};
// There is no separate rowid field here: in SQLite an INTEGER PRIMARY KEY column is itself the row
// number, so analysisId already fills that role.
struct ActionLlmAnalysesTableCompanion {
    using Table = ActionLlmAnalysesTable;
    Value<qint64> analysisId{};
    Value<QString> systemPrompt{};
    Value<QString> userPrompt{};
    Value<QString> response{};
    Value<QString> modelName{};
    Value<qint64> promptTokens{};
    Value<qint64> completionTokens{};
    Value<QDateTime> createdAt{};
    // Takes every column except analysisId, which the database assigns, and createdAt, which
    // defaults to the current time. The first four parameters are all QString, so swapped
    // arguments compile without complaint; keep the order system prompt, user prompt, response,
    // model name.
    static ActionLlmAnalysesTableCompanion insert(QString systemPrompt, QString userPrompt, QString response,
                                                  QString modelName, qint64 promptTokens, qint64 completionTokens) {
        return {.systemPrompt = std::move(systemPrompt),
                .userPrompt = std::move(userPrompt),
                .response = std::move(response),
                .modelName = std::move(modelName),
                .promptTokens = promptTokens,
                .completionTokens = completionTokens};
    }
};
struct ActionLlmAnalysesTable
    : Table<ActionLlmAnalysesTable, ActionLlmAnalysisEntity, ActionLlmAnalysesTableCompanion> {
    using Table::Table;
    static constexpr std::string_view tableName = "action_llm_analyses";
    static constexpr std::string_view rowClassName = "ActionLlmAnalysisEntity";
    static constexpr std::string_view companionClassName = "ActionLlmAnalysesTableCompanion";
    static constexpr std::array<std::string_view, 1> primaryKey{"analysis_id"};
    using E = ActionLlmAnalysisEntity;
    using C = ActionLlmAnalysesTableCompanion;
    // SQLite accepts AUTOINCREMENT only as part of the column's own PRIMARY KEY clause, hence the
    // text on analysis_id. It also keeps ids from being reused: after rows 1 to 5, deleting 5
    // still makes the next one 6. A map entry can thus never come to point at a later analysis.
    static constexpr auto columns = std::make_tuple(
        column(&E::analysisId, &C::analysisId,
               integerColumn("analysis_id", "analysisId").with("PRIMARY KEY AUTOINCREMENT")),
        column(&E::systemPrompt, &C::systemPrompt, textColumn("system_prompt", "systemPrompt")),
        column(&E::userPrompt, &C::userPrompt, textColumn("user_prompt", "userPrompt")),
        column(&E::response, &C::response, textColumn("response", "response")),
        column(&E::modelName, &C::modelName, textColumn("model_name", "modelName").maxLength(100)),
        column(&E::promptTokens, &C::promptTokens, integerColumn("prompt_tokens", "promptTokens")),
        column(&E::completionTokens, &C::completionTokens, integerColumn("completion_tokens", "completionTokens")),
        column(&E::createdAt, &C::createdAt, timeColumn("created_at", "createdAt").defaultNow()));
};

// ---- action_llm_analyses_map

struct ActionLlmAnalysesMapTable;
struct ActionLlmAnalysisMapEntity {
    using Table = ActionLlmAnalysesMapTable;
    QString actionId;
    qint64 analysisId;
    bool operator==(const ActionLlmAnalysisMapEntity&) const = default;
};
struct ActionLlmAnalysesMapTableCompanion {
    using Table = ActionLlmAnalysesMapTable;
    Value<QString> actionId{};
    Value<qint64> analysisId{};
    Value<qint64> rowid{};
    // Both parts of the key are required. analysisId is the id produced by inserting the analysis.
    static ActionLlmAnalysesMapTableCompanion insert(QString actionId, qint64 analysisId) {
        return {.actionId = std::move(actionId), .analysisId = analysisId};
    }
};
struct ActionLlmAnalysesMapTable
    : Table<ActionLlmAnalysesMapTable, ActionLlmAnalysisMapEntity, ActionLlmAnalysesMapTableCompanion> {
    using Table::Table;
    static constexpr std::string_view tableName = "action_llm_analyses_map";
    static constexpr std::string_view rowClassName = "ActionLlmAnalysisMapEntity";
    static constexpr std::string_view companionClassName = "ActionLlmAnalysesMapTableCompanion";
    // Lets the same analysis appear under many actions, but only once under each.
    static constexpr std::array<std::string_view, 2> primaryKey{"action_id", "analysis_id"};
    using E = ActionLlmAnalysisMapEntity;
    using C = ActionLlmAnalysesMapTableCompanion;
    // Only analysis_id declares a reference. Deleting an analysis removes its map rows, while
    // action_id is plain text that need not match a row in actions and is not reached by a cascade
    // from there.
    static constexpr auto columns =
        std::make_tuple(column(&E::actionId, &C::actionId, textColumn("action_id", "actionId")),
                        column(&E::analysisId, &C::analysisId,
                               integerColumn("analysis_id", "analysisId")
                                   .with("REFERENCES action_llm_analyses (analysis_id) ON DELETE CASCADE")));
};

// ---- seeds

struct SeedsTable;
// id is an integer that action_seeds and goal_seeds store as seed_id, so changing the id of an
// existing seed affects the links that name it.
struct SeedEntity {
    using Table = SeedsTable;
    qint64 id;
    QString name;
    QString fullName;
    OptText negativeName;
    bool operator==(const SeedEntity&) const = default;
};
struct SeedsTableCompanion {
    using Table = SeedsTable;
    Value<qint64> id{};
    Value<QString> name{};
    Value<QString> fullName{};
    Value<OptText> negativeName{};
    // Leaves id and negativeName unset. A caller that needs a particular id for a seed has to set
    // it on the returned companion.
    static SeedsTableCompanion insert(QString name, QString fullName) {
        return {.name = std::move(name), .fullName = std::move(fullName)};
    }
};
struct SeedsTable : Table<SeedsTable, SeedEntity, SeedsTableCompanion> {
    using Table::Table;
    static constexpr std::string_view tableName = "seeds";
    static constexpr std::string_view rowClassName = "SeedEntity";
    static constexpr std::string_view companionClassName = "SeedsTableCompanion";
    static constexpr std::array<std::string_view, 1> primaryKey{"id"};
    using E = SeedEntity;
    using C = SeedsTableCompanion;
    // negative_name is the one nullable column, so code that shows a seed's negative form has to
    // handle its absence.
    static constexpr auto columns =
        std::make_tuple(column(&E::id, &C::id, integerColumn("id", "id")),
                        column(&E::name, &C::name, textColumn("name", "name").maxLength(255)),
                        column(&E::fullName, &C::fullName, textColumn("full_name", "fullName").maxLength(255)),
                        column(&E::negativeName, &C::negativeName,
                               textColumn("negative_name", "negativeName").orNull().maxLength(255)));
};

}  // namespace verdane
