/*
 * Reads and writes one user's cached actions, with their links and commitments, through jobs on
 * the database worker. The public methods mostly note their write in memory and then hand copies
 * of the user id and arguments to a free coroutine, which opens a transaction or a plain read.
 * Reads select action rows first and then gather links and commitments for them. The full replace
 * compares a downloaded snapshot with a baseline of the cache, writes the differences, and leaves
 * alone the ids noted since the download began. For that, the note has to be made before the write
 * is started.
 */
#include "features/verdane/infrastructure/action_local_datasource_impl.h"

#include "core/platform/local_time.h"
#include "features/verdane/infrastructure/verdane_cache_rows.h"

#include "core/database/database_session.h"
#include "core/database/id_chunks.h"
#include "core/database/released_on_worker.h"
#include "core/error/app_exceptions.h"
#include "core/error/platform_errors.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <map>
#include <string>

namespace verdane::domain {
namespace {

// The timestamp is compared in whole seconds by the filters below, so created_at_ms separates
// actions of the same second. The id settles what is still equal, which keeps the order fixed from
// one page to the next.
const QString kActionOrder = QStringLiteral("timestamp DESC, created_at_ms DESC, action_id ASC");

using CachedActionRow = verdane::ActionEntity;

// The table descriptions a job needs, gathered before it is posted and captured by value, so the
// job does not have to reach back to the AppDatabase.
struct CachedActionTables {
    ActionsTable actions;
    ActionSeedsTable seeds;
    ActionCustomSeedsTable customSeeds;
    ActionGoalsTable goals;
    CommitmentsTable commitments;
};

CachedActionTables cachedActionTablesOf(AppDatabase& database) {
    return {database.actionsTable(), database.actionSeedsTable(), database.actionCustomSeedsTable(),
            database.actionGoalsTable(), database.commitmentsTable()};
}

// Keeps the order and any duplicates. replaceActions depends on the duplicates: it finds a
// repeated id by comparing the length of this list with the size of its set.
QStringList cachedActionIds(const QList<ActionEntity>& actions) {
    QStringList ids;
    ids.reserve(actions.size());
    for (const ActionEntity& action : actions) {
        ids.append(action.id);
    }
    return ids;
}

[[noreturn]] void refuseActionIdOfAnotherAccount(const QString& id) {
    throw CacheException(QStringLiteral("检测到跨账号行为缓存主键冲突，已拒绝覆盖: ") + id);
}

// Refuses ids that another account's cached rows hold.
void assertActionIdsAvailable(DatabaseSession& session, const QString& userId, const QStringList& ids) {
    // Each chunk is taken by copy because the user id is put in front of it below.
    for (SqlArgs chunk : idChunks(ids)) {
        // The placeholders are counted before the user id joins the chunk. With three ids the text
        // has IN with three marks plus the one for user_id, and four arguments are bound, the user
        // id first.
        const QString sql =
            QStringLiteral("SELECT action_id FROM actions WHERE user_id <> ? AND action_id IN (%1) LIMIT 1")
                .arg(cache::placeholders(chunk.size()));
        chunk.insert(chunk.begin(), userId);
        const SqlRows found = session.customSelect(sql, chunk);
        if (!found.rows.empty()) {
            refuseActionIdOfAnotherAccount(std::get<QString>(found.rows.front().front()));
        }
    }
}

// As assertActionIdsAvailable for a whole snapshot, in one pass over the other accounts' rows.
void assertSnapshotIdsAvailable(DatabaseSession& session, const QString& userId, const QSet<QString>& ids) {
    std::optional<QString> taken;
    session.forEachRow(QStringLiteral("SELECT action_id FROM actions WHERE user_id <> ?"), {userId},
                       [&](const SqliteStatement& row) {
                           // After the first match the remaining rows are still stepped through,
                           // but their ids are no longer decoded or looked up. The refusal is
                           // thrown once the scan has ended.
                           if (!taken) {
                               QString id = std::get<QString>(row.column(0));
                               if (ids.contains(id)) {
                                   taken = std::move(id);
                               }
                           }
                       });
    if (taken) {
        refuseActionIdOfAnotherAccount(*taken);
    }
}

ActionsTableCompanion actionColumns(const ActionEntity& action, const QString& userId) {
    // One instant fills both timestamp and created_at_ms. An action with createdAt 10:00:00.250
    // and timestamp 09:00 is filed under 10:00:00.250 in both, and its own timestamp of 09:00 is
    // not stored. buildActionEntities likewise gives both fields one value when it reads the row
    // back.
    const QDateTime filed = action.createdAt.value_or(action.timestamp);
    ActionsTableCompanion columns;
    columns.actionId = action.id;
    columns.title = action.title;
    columns.description = OptText(action.description);
    columns.timestamp = filed;
    columns.type = action.type;
    columns.actionRank = OptInt(action.actionRank);
    columns.userId = userId;
    columns.commitmentCount = action.commitmentCount;
    // An empty list is stored as null rather than as an empty array; actionImageNames turns null
    // back into an empty list.
    columns.imageNames =
        action.imageNames.isEmpty() ? OptText() : OptText(json::dump(json::fromStringList(action.imageNames)));
    columns.pluginName = OptText(action.pluginName);
    columns.pluginContent = action.pluginContent ? OptText(json::dump(*action.pluginContent)) : OptText();
    columns.seedPartnerUserId = OptText(action.seedPartnerUserId);
    columns.seedPartnerPermission = OptText(action.seedPartnerPermission);
    columns.seedPartner = OptText(action.seedPartner);
    columns.createdAtMs = OptInt(filed.toMSecsSinceEpoch());
    columns.syncedAtMs = action.syncedAt ? OptInt(action.syncedAt->toMSecsSinceEpoch()) : OptInt();
    columns.practiceEntryId = OptText(action.practiceEntryId);
    columns.itemVersionId = OptText(action.itemVersionId);
    return columns;
}

void insertActionLinks(DatabaseSession& session, const CachedActionTables& tables, const ActionEntity& action) {
    for (const qint64 seedId : action.seedIds) {
        // Ignoring conflicts lets a list that names a seed twice, such as 3, 3, end as a single
        // link instead of failing the transaction.
        session.insert(tables.seeds, ActionSeedsTableCompanion{.actionId = action.id, .seedId = seedId},
                       InsertMode::insertOrIgnore);
    }
    for (const QString& customSeedId : action.customSeedIds) {
        session.insert(tables.customSeeds,
                       ActionCustomSeedsTableCompanion{.actionId = action.id, .customSeedId = customSeedId},
                       InsertMode::insertOrIgnore);
    }
    for (const QString& goalId : action.goalIds) {
        session.insert(tables.goals, ActionGoalsTableCompanion{.actionId = action.id, .goalId = goalId},
                       InsertMode::insertOrIgnore);
    }
}

// The link rows are matched by action id alone, with no user id in the condition. Callers must
// therefore pass only ids checked against other accounts' rows, or ids read from the user's own
// rows.
void deleteActionLinks(DatabaseSession& session, const CachedActionTables& tables, const QStringList& ids) {
    for (const SqlArgs& chunk : idChunks(ids)) {
        session.remove(tables.seeds, isIn("action_id", chunk));
        session.remove(tables.customSeeds, isIn("action_id", chunk));
        session.remove(tables.goals, isIn("action_id", chunk));
    }
}

// Expects the caller to have checked the id and to have opened the transaction. The old links are
// deleted before the new ones go in, since inserting alone would leave links that the action no
// longer has.
void upsertCachedActionRow(DatabaseSession& session, const CachedActionTables& tables, const QString& userId,
                           const ActionEntity& action) {
    session.upsert(tables.actions, actionColumns(action, userId));
    deleteActionLinks(session, tables, {action.id});
    insertActionLinks(session, tables, action);
}

// Never fails on a bad column: null, empty, unparsable or non-array text gives no names. An
// element that is not a string is kept as its JSON text, so an array of "a.png" and 7 gives the
// names a.png and 7.
QStringList actionImageNames(const OptText& column) {
    if (!column || column->isEmpty()) {
        return {};
    }
    const std::optional<Json> decoded = json::parse(*column);
    if (!decoded || !decoded->is_array()) {
        return {};
    }
    QStringList names;
    for (const Json& element : *decoded) {
        names.append(element.is_string() ? json::toQt(element.get<std::string>()) : json::dump(element));
    }
    return names;
}

// Only a JSON object counts as content. An array, a bare number or unparsable text reads as
// absent, so one bad column does not cost the caller the whole action.
std::optional<Json> actionPluginContent(const OptText& column) {
    if (!column || column->isEmpty()) {
        return std::nullopt;
    }
    std::optional<Json> decoded = json::parse(*column);
    return decoded && decoded->is_object() ? decoded : std::nullopt;
}

const QString kInIdArray = QStringLiteral("action_id IN (SELECT value FROM json_each(?))");
// The seed, custom seed and goal links of the actions whose ids ?1 holds, told apart by the first column.
const QString kActionLinksSql = QStringLiteral(
    "SELECT 0, action_id, seed_id FROM action_seeds WHERE action_id IN (SELECT value FROM json_each(?1)) UNION ALL "
    "SELECT 1, action_id, custom_seed_id FROM action_custom_seeds WHERE action_id IN (SELECT value FROM json_each(?1)) "
    "UNION ALL SELECT 2, action_id, goal_id FROM action_goals WHERE action_id IN (SELECT value FROM json_each(?1))");

// The rows rebuilt as actions, in their order, with their links and the user's commitments.
QList<ActionEntity> buildActionEntities(DatabaseSession& session, const CachedActionTables& tables,
                                        const QString& userId, const std::vector<CachedActionRow>& rows) {
    // Without rows there is nothing to look up, so the link and commitment statements are not run.
    if (rows.empty()) {
        return {};
    }
    QStringList ids;
    ids.reserve(qsizetype(rows.size()));
    for (const CachedActionRow& row : rows) {
        ids.append(row.actionId);
    }
    // Links and commitments are collected by action id first and attached while the rows are
    // walked. That takes one pass per statement instead of queries for each action.
    QHash<QString, QList<qint64>> seeds;
    QHash<QString, QStringList> customSeeds;
    QHash<QString, QStringList> goals;
    QHash<QString, QList<CommitmentEntity>> commitments;
    // The ids go in as one array: a statement each, short to prepare, whatever
    // their number, instead of a statement of hundreds of parameters per table and chunk.
    const SqlArgs idArray{json::dump(json::fromStringList(ids))};
    session.forEachRow(kActionLinksSql, idArray, [&](const SqliteStatement& link) {
        const QString actionId = std::get<QString>(link.column(1));
        // The first column is the constant of each branch in kActionLinksSql: 0 for seeds, 1 for
        // custom seeds, 2 for goals. Seed ids are read as integers and the other two as text, so
        // the numbers there and the cases here must change together.
        switch (std::get<qint64>(link.column(0))) {
        case 0:
            seeds[actionId].append(std::get<qint64>(link.column(2)));
            break;
        case 1:
            customSeeds[actionId].append(std::get<QString>(link.column(2)));
            break;
        default:
            goals[actionId].append(std::get<QString>(link.column(2)));
            break;
        }
    });
    for (const verdane::CommitmentEntity& row :
         session.select(tables.commitments, {equals("user_id", userId) && where(kInIdArray, idArray)})) {
        // The action id of a commitment is optional, so it is tested before it is used as a key.
        if (row.actionId && !row.actionId->isEmpty()) {
            commitments[*row.actionId].append(cache::commitmentFromRow(row));
        }
    }
    QList<ActionEntity> actions;
    actions.reserve(qsizetype(rows.size()));
    for (const CachedActionRow& row : rows) {
        ActionEntity action;
        action.id = row.actionId;
        action.userId = row.userId;
        action.title = row.title;
        action.description = row.description;
        // created_at_ms is preferred because it holds the milliseconds; the timestamp column
        // serves rows that have no such value.
        action.timestamp = row.createdAtMs ? cache::instantOfMillis(*row.createdAtMs) : row.timestamp;
        action.createdAt = action.timestamp;
        action.syncedAt = cache::optionalInstant(row.syncedAtMs, std::nullopt);
        action.practiceEntryId = row.practiceEntryId;
        action.itemVersionId = row.itemVersionId;
        action.type = row.type;
        action.actionRank = row.actionRank;
        // A lookup without an entry yields an empty list, so an action without links needs no case
        // of its own here or below.
        action.seedIds = seeds.value(row.actionId);
        action.customSeedIds = customSeeds.value(row.actionId);
        action.goalIds = goals.value(row.actionId);
        action.imageNames = actionImageNames(row.imageNames);
        action.pluginName = row.pluginName;
        action.pluginContent = actionPluginContent(row.pluginContent);
        action.commitmentCount = row.commitmentCount;
        action.commitments = commitments.value(row.actionId);
        action.seedPartnerUserId = row.seedPartnerUserId;
        action.seedPartnerPermission = row.seedPartnerPermission;
        action.seedPartner = row.seedPartner;
        actions.append(std::move(action));
    }
    return actions;
}

// The parameters are taken by value because a coroutine may suspend while the caller's arguments
// go away. The caller's condition is narrowed to the user and its ordering is replaced, while
// limit and offset pass through untouched. A failure gives an empty list, which callers cannot
// tell from an empty cache.
QCoro::Task<QList<ActionEntity>> readCachedActions(std::shared_ptr<AppDatabase> database, QString userId, Query query) {
    try {
        const CachedActionTables tables = cachedActionTablesOf(*database);
        query.where = equals("user_id", userId) && query.where;
        query.orderBy = kActionOrder;
        // The rows and their links are read within one job. The worker runs its jobs one at a
        // time, so no other job of this database can change the links between the two steps.
        auto reading = database->run([tables, userId, query](DatabaseSession& session) {
            return buildActionEntities(session, tables, userId, session.select(tables.actions, query));
        });
        co_return co_await std::move(reading);
    } catch (const std::exception&) {
        co_return QList<ActionEntity>{};
    }
}

// Upserts one action with its links in one transaction; ends quietly on any failure.
QCoro::Task<> upsertCachedAction(std::shared_ptr<AppDatabase> database, QString userId, ActionEntity action) {
    try {
        const CachedActionTables tables = cachedActionTablesOf(*database);
        auto writing = database->transaction([tables, userId, action](DatabaseSession& session) {
            // The check is made inside the transaction and ahead of the first write, so a refused
            // id leaves both the row and its links as they were.
            assertActionIdsAvailable(session, userId, {action.id});
            upsertCachedActionRow(session, tables, userId, action);
        });
        co_await std::move(writing);
    } catch (const std::exception&) {
    }
}

const QString kMergeFailed = QStringLiteral("合并行为数据失败: ");

// The links of these actions, a statement per table for many links at a time;
// each table gets its rows in the order inserting them action by action gives.
void insertMergedActionLinks(DatabaseSession& session, const CachedActionTables& tables,
                             const std::vector<const ActionEntity*>& merged) {
    // The rows are gathered per table first, because insertMany takes one table at a time.
    // Duplicate links within an action are dropped by insertOrIgnore, as in insertActionLinks.
    std::vector<ColumnValues> seeds;
    std::vector<ColumnValues> customSeeds;
    std::vector<ColumnValues> goals;
    for (const ActionEntity* action : merged) {
        for (const qint64 seedId : action->seedIds) {
            seeds.push_back(columnMap(ActionSeedsTableCompanion{.actionId = action->id, .seedId = seedId}));
        }
        for (const QString& customSeedId : action->customSeedIds) {
            customSeeds.push_back(
                columnMap(ActionCustomSeedsTableCompanion{.actionId = action->id, .customSeedId = customSeedId}));
        }
        for (const QString& goalId : action->goalIds) {
            goals.push_back(columnMap(ActionGoalsTableCompanion{.actionId = action->id, .goalId = goalId}));
        }
    }
    session.insertMany(tables.seeds, seeds, InsertMode::insertOrIgnore);
    session.insertMany(tables.customSeeds, customSeeds, InsertMode::insertOrIgnore);
    session.insertMany(tables.goals, goals, InsertMode::insertOrIgnore);
}

// Upserts the actions with their links, the links of all of them replaced a
// chunk of ids per statement. An id given twice ends as upserting them one by
// one leaves it: in its first place, in its last form. No action, no statement.
void mergeCachedActionRows(DatabaseSession& session, const CachedActionTables& tables, const QString& userId,
                           const QList<ActionEntity>& actions) {
    if (actions.isEmpty()) {
        return;
    }
    const QStringList ids = cachedActionIds(actions);
    assertActionIdsAvailable(session, userId, ids);
    // Maps each id to its index in merged. The pointers in merged refer to elements of actions,
    // which must stay unchanged until the links have been inserted.
    QHash<QString, qsizetype> placeOf;
    std::vector<const ActionEntity*> merged;
    merged.reserve(std::size_t(actions.size()));
    for (const ActionEntity& action : actions) {
        const auto place = placeOf.constFind(action.id);
        if (place == placeOf.constEnd()) {
            placeOf.insert(action.id, qsizetype(merged.size()));
            merged.push_back(&action);
        } else {
            // A repeated id overwrites its earlier place. For A1, B, A2, where A1 and A2 share an
            // id, merged goes from A1 to A1, B and ends as A2, B. Each id then appears once in the
            // rows and only the links of its last form are inserted.
            merged[std::size_t(*place)] = &action;
        }
    }
    // The ids may contain duplicates here, which does no harm in an IN list. This has to come
    // before insertMergedActionLinks, which would otherwise have its new links deleted again.
    deleteActionLinks(session, tables, ids);
    std::vector<ColumnValues> rows;
    rows.reserve(merged.size());
    for (const ActionEntity* action : merged) {
        rows.push_back(columnMap(actionColumns(*action, userId)));
    }
    session.upsertMany(tables.actions, rows);
    insertMergedActionLinks(session, tables, merged);
}

QCoro::Task<> mergeCachedActions(std::shared_ptr<AppDatabase> database, QString userId, QList<ActionEntity> actions) {
    try {
        const CachedActionTables tables = cachedActionTablesOf(*database);
        auto writing = database->transaction([tables, userId, actions](DatabaseSession& session) {
            mergeCachedActionRows(session, tables, userId, actions);
        });
        co_await std::move(writing);
    } catch (const CacheException&) {
        // Passed on unchanged, so that a refused id keeps its own message instead of being wrapped
        // in the general merge failure below.
        throw;
    } catch (const std::exception& failure) {
        throw CacheException(kMergeFailed + errorText(failure));
    }
}

// Link values as the link tables hold them: each value once, in no particular order.
using ActionLinkValues = std::vector<SqlValue>;

// A strict ordering for sorting values of mixed kinds: first by the kind held, then by the value
// within integers, texts or reals. Two values of the same other kind count as equivalent, hence
// the final false.
bool actionLinkBefore(const SqlValue& a, const SqlValue& b) {
    if (a.index() != b.index()) {
        return a.index() < b.index();
    }
    if (const auto* number = std::get_if<qint64>(&a)) {
        return *number < std::get<qint64>(b);
    }
    if (const auto* text = std::get_if<QString>(&a)) {
        return *text < std::get<QString>(b);
    }
    if (const auto* real = std::get_if<double>(&a)) {
        return *real < std::get<double>(b);
    }
    return false;
}

// Sorting has to come first, since std::unique only drops equal neighbours: 7, 3, 7 becomes 3, 7,
// 7 and then 3, 7. Afterwards two link sets are equal exactly when their vectors are, which is
// what actionAlreadyCached compares.
void makeActionLinkSet(ActionLinkValues& values) {
    std::sort(values.begin(), values.end(), actionLinkBefore);
    values.erase(std::unique(values.begin(), values.end()), values.end());
}

template <typename List>
ActionLinkValues actionLinkSet(const List& values) {
    ActionLinkValues set(values.begin(), values.end());
    makeActionLinkSet(set);
    return set;
}

}  // namespace

// The user's cached rows and every link row, as they stood at `mark`.
struct CachedActionsBaseline {
    // Stays the same only while nothing at all is written to the database.
    WriteMark mark;
    QStringList ids;                               // the user's cached ids, in row order
    QHash<QString, std::vector<SqlValue>> rows;    // by id: every column, in declared order
    std::array<QHash<QString, ActionLinkValues>, 3> links;  // by id: seeds, custom seeds, goals (as sets)
    // Snapshot rows compared with the rows above before the replace, by id:
    // whether the cache holds them exactly as they would be written. Filled
    // and read only on the database worker, whose jobs run one at a time.
    mutable QHash<QString, bool> compared;
};

namespace {

// Reads the user's rows and all link rows; the mark is kept only when no other
// connection wrote between the statements.
CachedActionsBaseline readActionsBaseline(DatabaseSession& session, const CachedActionTables& tables,
                                          const QString& userId) {
    CachedActionsBaseline baseline;
    // Taken before the first statement and compared again after the last one. If they differ, the
    // rows and the links may stem from different states of the database.
    const WriteMark before = session.writeMark();
    // The declared column order fixes the order of the SELECT and thus the position of each value
    // in a stored row. actionAlreadyCached finds values by that position.
    const std::vector<ColumnInfo>& columns = tables.actions.info().columns();
    QString sql = QStringLiteral("SELECT ");
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) {
            sql += QStringLiteral(", ");
        }
        appendQuoted(sql, columns[i].sqlName);
    }
    sql += QStringLiteral(" FROM ");
    appendQuoted(sql, QStringView(tables.actions.aliasedName()));
    sql += QStringLiteral(" WHERE user_id = ?");
    const auto idColumn = std::find_if(columns.begin(), columns.end(),
                                       [](const ColumnInfo& column) { return column.sqlName == "action_id"; });
    // The statement lists the columns in the order of this vector, so the index found here is also
    // the id's index in the values of each row.
    const int idAt = int(idColumn - columns.begin());
    session.forEachRow(sql, {userId}, [&](const SqliteStatement& row) {
        std::vector<SqlValue> values;
        values.reserve(columns.size());
        for (int i = 0; i < int(columns.size()); ++i) {
            values.push_back(row.column(i));
        }
        // The id is copied out because the whole vector of values is moved into the map two lines
        // further down.
        const QString id = std::get<QString>(values[std::size_t(idAt)]);
        baseline.ids.append(id);
        baseline.rows.insert(id, std::move(values));
    });
    // The order of this array decides the index in baseline.links: 0 for seeds, 1 for custom
    // seeds, 2 for goals. actionAlreadyCached uses the same three numbers.
    const std::pair<const TableBase*, const char*> linkTables[] = {
        {&tables.seeds, "seed_id"}, {&tables.customSeeds, "custom_seed_id"}, {&tables.goals, "goal_id"}};
    for (std::size_t t = 0; t < std::size(linkTables); ++t) {
        // In the order of the table's key, so that the links of one action come
        // together and its id is decoded and looked up once for all of them.
        const QString linkSql = QStringLiteral("SELECT action_id, %2 FROM %1 ORDER BY action_id")
                                    .arg(quoted(QStringView(linkTables[t].first->aliasedName())),
                                         QString::fromLatin1(linkTables[t].second));
        QHash<QString, ActionLinkValues>& links = baseline.links[t];
        std::string lastId;
        ActionLinkValues* values = nullptr;
        session.forEachRow(linkSql, {}, [&](const SqliteStatement& row) {
            const std::string_view id = row.columnUtf8(0);
            // The null test covers the first row, whose id could be empty and so equal the initial
            // lastId. The pointer is looked up anew whenever the id changes, because adding a key
            // to a QHash may move its entries. Between two additions it stays valid.
            if (values == nullptr || id != lastId) {
                values = &links[std::get<QString>(row.column(0))];
                lastId.assign(id);
            }
            values->push_back(row.column(1));
        });
        // The rows were ordered by action id only, so the values of each action are sorted and
        // made unique here before they are compared with actionLinkSet.
        for (ActionLinkValues& values : links) {
            makeActionLinkSet(values);
        }
    }
    // When something was written in between, the mark keeps its default-constructed value and does
    // not vouch for what was read.
    if (session.writeMark() == before) {
        baseline.mark = before;
    }
    return baseline;
}

// Whether the cache holds the action exactly as `written` would write it, links included.
bool actionAlreadyCached(const CachedActionsBaseline& cached, const ActionEntity& action, const ColumnValues& written,
                         const std::vector<ColumnInfo>& columns) {
    const auto found = cached.rows.constFind(action.id);
    if (found == cached.rows.constEnd()) {
        return false;
    }
    // Each written value points at its column, and the distance from the start of the vector is
    // the index into the cached row: the third declared column gives 2. The vector passed in must
    // therefore be the very one those pointers refer to. Only columns present in written are
    // compared.
    for (const ColumnValue& value : written) {
        if ((*found)[std::size_t(value.column - columns.data())] != value.value) {
            return false;
        }
    }
    // Link rows of an id are that action's, whichever account holds it: the
    // snapshot's ids are refused by the replace when another account's rows hold them.
    static const ActionLinkValues none;
    // An action without cached links has no entry in the map, so the shared empty set stands in
    // and matches an action that has none either.
    const auto linksOf = [&](std::size_t table) -> const ActionLinkValues& {
        const auto held = cached.links[table].constFind(action.id);
        return held == cached.links[table].constEnd() ? none : *held;
    };
    // Order and repeats do not count as changes: cached seeds 3, 7 equal an action's 7, 3, 7,
    // because inserting those would leave the same rows.
    return linksOf(0) == actionLinkSet(action.seedIds) && linksOf(1) == actionLinkSet(action.customSeedIds) &&
           linksOf(2) == actionLinkSet(action.goalIds);
}

// Works on a const baseline because compared is mutable. It must run on the database worker, where
// replaceActions reads the same map.
void compareActionsWithBaseline(const CachedActionsBaseline& baseline, const QString& userId,
                                const QList<ActionEntity>& part, const std::vector<ColumnInfo>& columns) {
    baseline.compared.reserve(baseline.compared.size() + part.size());
    for (const ActionEntity& action : part) {
        // The result is stored under the id alone, and a later result for the same id replaces the
        // earlier one. Both outcomes are recorded, so the replace also knows which rows differ and
        // need no second comparison.
        baseline.compared.insert(action.id,
                                 actionAlreadyCached(baseline, action, columnMap(actionColumns(action, userId)), columns));
    }
}

// The whole replace in one transaction; rows written after the download began
// stay as they are. Rows the cache already holds as the snapshot has them are
// left alone: a synchronisation that finds little changed writes little. The
// cache is compared as `baseline` holds it when nothing was written since it
// was read, and read again otherwise.
void replaceActions(DatabaseSession& session, const CachedActionTables& tables, const QString& userId,
                    const QList<ActionEntity>& snapshot, const QSet<QString>& keep,
                    const std::shared_ptr<const CachedActionsBaseline>& baseline) {
    const QStringList snapshotIds = cachedActionIds(snapshot);
    const QSet<QString> inSnapshot(snapshotIds.begin(), snapshotIds.end());
    assertSnapshotIdsAvailable(session, userId, inSnapshot);
    // The set is smaller than the list as soon as an id repeats. A null QString equals an empty
    // one in Qt, so the lookup catches both. The check comes before any write, and the exception
    // ends the transaction.
    if (inSnapshot.size() != snapshotIds.size() || inSnapshot.contains(QString())) {
        throw CacheException(QStringLiteral("行为完整快照包含空 ID 或重复 ID"));
    }
    std::optional<CachedActionsBaseline> reread;
    // A baseline is used only when it exists, its own change count is not negative, and its mark
    // equals the session's present one. This is tested inside the transaction, directly before the
    // comparison it is meant for.
    if (!baseline || baseline->mark.ownChanges < 0 || baseline->mark != session.writeMark()) {
        reread = readActionsBaseline(session, tables, userId);
    }
    // Refers to reread or to the shared baseline without copying, so reread must live as long as
    // this reference. A cache read again has no earlier comparisons, and its rows are then
    // compared in the loop below.
    const CachedActionsBaseline& cached = reread ? *reread : *baseline;
    const std::vector<ColumnInfo>& columns = tables.actions.info().columns();
    // The columns each action is written with; none for the rows kept as they
    // are, whether written since the download began or already cached as the
    // snapshot has them (compared here, or before when the baseline held).
    std::vector<std::optional<ColumnValues>> rows(std::size_t(snapshot.size()));
    QStringList replaced;
    for (qsizetype i = 0; i < snapshot.size(); ++i) {
        const ActionEntity& action = snapshot[i];
        // This also holds for an action removed since the download began: its id is in keep
        // although its row is gone, and writing the older snapshot's copy would bring it back.
        if (keep.contains(action.id)) {
            continue;
        }
        // There are three outcomes. A stored true skips the action, a stored false has it written
        // without a second comparison, and no entry has it compared now. The stored result is
        // looked up by id only, so the parts compared earlier must hold the same actions as this
        // snapshot.
        const auto compared = cached.compared.constFind(action.id);
        if (compared != cached.compared.constEnd() && *compared) {
            continue;
        }
        ColumnValues written = columnMap(actionColumns(action, userId));
        if (compared == cached.compared.constEnd() && actionAlreadyCached(cached, action, written, columns)) {
            continue;
        }
        rows[std::size_t(i)] = std::move(written);
        replaced.append(action.id);
    }
    QStringList gone;
    for (const QString& id : cached.ids) {
        // An action added after the download began is missing from the snapshot but named in keep,
        // so it survives. With snapshot A, B, C, keep B and cached A, C, D, where only C changed,
        // C is replaced, D is gone, and A and B are not touched.
        if (!inSnapshot.contains(id) && !keep.contains(id)) {
            gone.append(id);
        }
    }
    // Covers the changed and the removed actions together. It must precede the inserts below, or
    // links dropped by the snapshot would stay and the new ones could be deleted.
    deleteActionLinks(session, tables, replaced + gone);
    for (qsizetype i = 0; i < snapshot.size(); ++i) {
        // An empty entry marks an action that the loop above decided to leave alone, so neither
        // its row nor its links are written.
        if (rows[std::size_t(i)]) {
            session.upsert(tables.actions, *rows[std::size_t(i)]);
            insertActionLinks(session, tables, snapshot[i]);
        }
    }
    for (SqlArgs chunk : idChunks(gone)) {
        session.remove(tables.actions, equals("user_id", userId) && isIn("action_id", chunk));
    }
}

QCoro::Task<> replaceCachedActions(std::shared_ptr<AppDatabase> database, QString userId, QList<ActionEntity> snapshot,
                                   QStringList keep, std::shared_ptr<const CachedActionsBaseline> baseline) {
    try {
        const CachedActionTables tables = cachedActionTablesOf(*database);
        const QSet<QString> kept(keep.begin(), keep.end());
        // Snapshot, ids and baseline are captured by value; for the baseline that is a shared
        // pointer, which keeps it alive until the job has finished.
        auto writing = database->transaction([tables, userId, snapshot, kept, baseline](DatabaseSession& session) {
            replaceActions(session, tables, userId, snapshot, kept, baseline);
        });
        co_await std::move(writing);
    } catch (const CacheException&) {
        throw;
    } catch (const std::exception& failure) {
        throw CacheException(QStringLiteral("缓存行为完整快照失败: ") + errorText(failure));
    }
}

QCoro::Task<std::shared_ptr<const CachedActionsBaseline>> readCachedActionsBaselineOf(
    std::shared_ptr<AppDatabase> database, QString userId) {
    try {
        const CachedActionTables tables = cachedActionTablesOf(*database);
        auto reading = database->run(
            [tables, userId](DatabaseSession& session) { return readActionsBaseline(session, tables, userId); });
        CachedActionsBaseline baseline = co_await std::move(reading);
        // Thousands of values: the worker that made them frees them.
        co_return releasedOnDatabaseWorker(database, std::move(baseline));
    } catch (const std::exception& failure) {
        throw CacheException(QStringLiteral("读取行为缓存失败: ") + errorText(failure));
    }
}

QCoro::Task<> compareWithActionsBaseline(std::shared_ptr<AppDatabase> database, QString userId,
                                         std::shared_ptr<const CachedActionsBaseline> baseline,
                                         QList<ActionEntity> part) {
    if (!baseline || part.isEmpty()) {
        co_return;
    }
    try {
        // The address is taken here and used on the worker, so the column vector has to stay alive
        // until the job has run.
        const std::vector<ColumnInfo>* columns = &database->actionsTable().info().columns();
        auto comparing = database->run([userId, baseline, part, columns](DatabaseSession&) {
            compareActionsWithBaseline(*baseline, userId, part, *columns);
        });
        co_await std::move(comparing);
    } catch (const std::exception&) {
    }
}

// The user's cached actions. When the cache holds no other account's rows, they
// are the whole table, which SQLite counts from its pages' cell counts instead
// of stepping through the user's ten thousand index entries one by one.
qint64 countActionsOf(DatabaseSession& session, const QString& userId) {
    // Looks first for one row below or above the user's id, two ranges that an index on user_id
    // can answer. If another account has even one row, the count is limited to the user; otherwise
    // the unfiltered count gives the same number.
    const SqlRows counted = session.customSelect(
        QStringLiteral("SELECT CASE WHEN EXISTS (SELECT 1 FROM actions WHERE user_id < ?1 OR user_id > ?1) "
                       "THEN (SELECT COUNT(*) FROM actions WHERE user_id = ?1) ELSE (SELECT COUNT(*) FROM actions) END"),
        {userId});
    // The statement has no FROM of its own and so returns exactly one row with one column, even
    // for an empty table.
    return std::get<qint64>(counted.rows.front().front());
}

QCoro::Task<qint64> countCachedActions(std::shared_ptr<AppDatabase> database, QString userId) {
    try {
        auto counting =
            database->run([userId](DatabaseSession& session) { return countActionsOf(session, userId); });
        co_return co_await std::move(counting);
    } catch (const std::exception&) {
        co_return 0;
    }
}

QCoro::Task<std::optional<ActionEntity>> readCachedAction(std::shared_ptr<AppDatabase> database, QString userId,
                                                          QString actionId) {
    auto reading = readCachedActions(database, userId, {equals("action_id", actionId)});
    QList<ActionEntity> found = co_await std::move(reading);
    // An empty result becomes an absent action. That covers an unknown id, another account's id
    // and a failed read, since readCachedActions turns failures into an empty list.
    co_return found.isEmpty() ? std::nullopt : std::optional(std::move(found.front()));
}

QCoro::Task<> removeCachedAction(std::shared_ptr<AppDatabase> database, QString userId, QString actionId) {
    try {
        const CachedActionTables tables = cachedActionTablesOf(*database);
        // Both removals share one transaction, so the action cannot vanish while its commitments
        // remain. The condition includes the user id, so another account's rows with this action
        // id stay.
        auto removing = database->transaction([tables, userId, actionId](DatabaseSession& session) {
            const Condition mine = equals("user_id", userId) && equals("action_id", actionId);
            session.remove(tables.actions, mine);
            session.remove(tables.commitments, mine);
        });
        co_await std::move(removing);
    } catch (const std::exception&) {
    }
}

// The filters that the database answers; the seed filters are applied to the rebuilt actions.
Query actionSearchQuery(const ActionSearchFilters& filters) {
    Query query;
    // An empty keyword counts as no filter, and each filter given narrows the condition further.
    if (filters.keyword && !filters.keyword->isEmpty()) {
        const QString pattern = cache::containsPattern(*filters.keyword);
        // The pattern is bound twice, once for each LIKE. Where the description is null the second
        // test is not true, so the title alone decides.
        query.where =
            query.where &&
            where(QStringLiteral("(title LIKE ? ESCAPE '\\' OR description LIKE ? ESCAPE '\\')"), {pattern, pattern});
    }
    if (filters.type) {
        query.where = query.where && equals("type", qint64(*filters.type));
    }
    if (filters.rank) {
        query.where = query.where && equals("action_rank", *filters.rank);
    }
    if (filters.startDate) {
        query.where = query.where && where(QStringLiteral("timestamp >= ?"), {filters.startDate->toSecsSinceEpoch()});
    }
    if (filters.endDate) {
        // Makes the end date inclusive as a whole local day: a date on 5 March gives a bound built
        // from 6 March, compared strictly. Adding a calendar day instead of 24 hours also fits
        // days on which the clocks change.
        const QDateTime dayAfter = localTime::at(localTime::toLocal(*filters.endDate).date().addDays(1));
        query.where = query.where && where(QStringLiteral("timestamp < ?"), {dayAfter.toSecsSinceEpoch()});
    }
    return query;
}

// Value cannot be deduced from the parameters, so callers name both types. An empty wanted list
// gives false, which is why the search applies a seed filter only when its list has entries.
template <typename List, typename Value>
bool actionSharesAny(const List& held, const List& wanted) {
    for (const Value& value : wanted) {
        if (held.contains(value)) {
            return true;
        }
    }
    return false;
}

QCoro::Task<QList<ActionEntity>> searchCachedActionRows(std::shared_ptr<AppDatabase> database, QString userId,
                                                        ActionSearchFilters filters) {
    // The query sets no limit, so removing actions afterwards cannot cut a page short.
    auto reading = readCachedActions(database, userId, actionSearchQuery(filters));
    QList<ActionEntity> found = co_await std::move(reading);
    // One shared seed is enough: wanted 3, 9 keeps an action holding 9, 12. When the custom seed
    // filter is given too, an action must pass both.
    if (filters.seedIds && !filters.seedIds->isEmpty()) {
        found.removeIf([&](const ActionEntity& a) {
            return !actionSharesAny<QList<qint64>, qint64>(a.seedIds, *filters.seedIds);
        });
    }
    if (filters.customSeedIds && !filters.customSeedIds->isEmpty()) {
        found.removeIf([&](const ActionEntity& a) {
            return !actionSharesAny<QStringList, QString>(a.customSeedIds, *filters.customSeedIds);
        });
    }
    co_return found;
}

}  // namespace

ActionLocalDatasourceImpl::ActionLocalDatasourceImpl(std::shared_ptr<AppDatabase> database, QString userId)
    : database_(std::move(database)), userId_(std::move(userId)) {}

// One call is one write, whatever the number of ids, and an empty list still advances the counter.
// With writes_ at 4, the ids of the next call get 5, so a download that started at mark 4 finds
// them newer.
void ActionLocalDatasourceImpl::noteWrites(const QStringList& ids) {
    ++writes_;
    for (const QString& id : ids) {
        lastWrite_.insert(id, writes_);
    }
}

// Without a mark nothing is kept and the snapshot replaces everything. The comparison is strict:
// with mark 4, an id last written at 4 was there before the download and may be replaced, while
// one at 5 is kept.
QStringList ActionLocalDatasourceImpl::writtenSince(std::optional<CacheWriteMark> mark) const {
    QStringList ids;
    if (!mark) {
        return ids;
    }
    for (auto it = lastWrite_.cbegin(); it != lastWrite_.cend(); ++it) {
        if (it.value() > *mark) {
            ids.append(it.key());
        }
    }
    return ids;
}

QCoro::Task<> ActionLocalDatasourceImpl::mergeActions(QList<ActionEntity> actions) {
    // Noted during the call itself, before the transaction is started, so a replace requested
    // while this merge is still waiting already spares these ids. A merge that fails later stays
    // noted. The ids are read before actions is moved on the next line.
    noteWrites(cachedActionIds(actions));
    return mergeCachedActions(database_, userId_, std::move(actions));
}

CacheWriteStep ActionLocalDatasourceImpl::mergeActionsStep(QList<ActionEntity> actions) {
    noteWrites(cachedActionIds(actions));
    // The step captures its own copies and not this object, so it can run after the call has
    // returned. The ids were counted when the step was made; if the caller's transaction rolls
    // back, they still count as written.
    return [tables = cachedActionTablesOf(*database_), userId = userId_,
            actions = std::move(actions)](DatabaseSession& session) {
        // Failures have to leave the step as exceptions, because the transaction belongs to the
        // caller and is meant to roll back as a whole.
        try {
            mergeCachedActionRows(session, tables, userId, actions);
        } catch (const CacheException&) {
            throw;
        } catch (const std::exception& failure) {
            throw CacheException(kMergeFailed + errorText(failure));
        }
    };
}

QCoro::Task<qint64> ActionLocalDatasourceImpl::getCachedActionsCount() {
    return countCachedActions(database_, userId_);
}

QCoro::Task<QList<ActionEntity>> ActionLocalDatasourceImpl::getCachedActionsPaged(int page) {
    // Pages below 1 are read as page 1. With 50 a page, page 3 skips (3 - 1) * 50 = 100 rows. The
    // conversion to qint64 comes before the multiplication, so a very large page number does not
    // overflow int.
    return readCachedActions(database_, userId_,
                             {.limit = pageSize, .offset = qint64(std::max(page, 1) - 1) * pageSize});
}

QCoro::Task<> ActionLocalDatasourceImpl::cacheActions(QList<ActionEntity> snapshot,
                                                      std::optional<CacheWriteMark> downloadStarted,
                                                      std::shared_ptr<const CachedActionsBaseline> baseline) {
    // Fixed at the time of the call, before the replace is started. The counter then advances
    // without entries in lastWrite_, which records only ids written or removed individually or by
    // a merge.
    const QStringList keep = writtenSince(downloadStarted);
    ++writes_;
    return replaceCachedActions(database_, userId_, std::move(snapshot), keep, std::move(baseline));
}

QCoro::Task<std::shared_ptr<const CachedActionsBaseline>> ActionLocalDatasourceImpl::readCachedActionsBaseline() {
    return readCachedActionsBaselineOf(database_, userId_);
}

QCoro::Task<> ActionLocalDatasourceImpl::compareWithBaseline(std::shared_ptr<const CachedActionsBaseline> baseline,
                                                             QList<ActionEntity> part) {
    return compareWithActionsBaseline(database_, userId_, std::move(baseline), std::move(part));
}

QCoro::Task<> ActionLocalDatasourceImpl::cacheActionDetail(ActionEntity action) {
    // The id is read before the action is moved away on the next line.
    noteWrites({action.id});
    return upsertCachedAction(database_, userId_, std::move(action));
}

QCoro::Task<std::optional<ActionEntity>> ActionLocalDatasourceImpl::getCachedActionDetail(QString actionId) {
    return readCachedAction(database_, userId_, std::move(actionId));
}

QCoro::Task<QList<ActionEntity>> ActionLocalDatasourceImpl::searchCachedActions(ActionSearchFilters filters) {
    return searchCachedActionRows(database_, userId_, std::move(filters));
}

QCoro::Task<QList<ActionEntity>> ActionLocalDatasourceImpl::getCachedActions() {
    return readCachedActions(database_, userId_, {});
}

QCoro::Task<> ActionLocalDatasourceImpl::addActionToCache(ActionEntity action) {
    // Goes through cacheActionDetail, which already notes the write; noting it here as well would
    // count it twice.
    return cacheActionDetail(std::move(action));
}

QCoro::Task<> ActionLocalDatasourceImpl::removeActionFromCache(QString actionId) {
    // A removal is noted like any other write, so that a snapshot whose download began earlier
    // does not restore the action.
    noteWrites({actionId});
    return removeCachedAction(database_, userId_, std::move(actionId));
}

}  // namespace verdane::domain
