/*
 * Keeps coffee requests as JSON documents in the account's store and moves them along through the
 * service. prepare() writes a PREPARED document under a new id, CoffeeSendStream sends it later,
 * and recover() asks by that id what became of it and writes the answer back. The id ties the
 * stored document to the service's record, so it must stay the same through every step. history()
 * joins these documents with older daily summaries from SQL tables into one list sorted by time.
 */
#include "features/coffee/infrastructure/coffee_repository.h"

#include "core/database/account_document_store.h"
#include "core/database/app_database.h"
#include "core/database/database_session.h"
#include "core/database/released_on_worker.h"
#include "core/error/platform_errors.h"
#include "core/json/json_text.h"
#include "core/network/api/request_extra.h"
#include "core/network/api/user_api.h"
#include "core/network/http/http_client.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

namespace verdane {
namespace {

constexpr qint64 kUtc8Ms = 28800000;

UserApiException coffeeFailure(const char* message) { return UserApiException(QString::fromUtf8(message)); }

// A missing key, a null value and a parent that is not an object all look the same to the caller:
// a shared null. The result refers into the object, so it must not outlive it.
const Json& member(const Json& object, const char* key) {
    static const Json none;
    if (!object.is_object()) {
        return none;
    }
    const auto it = object.find(key);
    return it == object.end() ? none : *it;
}

QString statusOf(const Json& document) {
    const Json& status = member(document, "status");
    return status.is_string() ? QString::fromStdString(status.get<std::string>()) : QString();
}

// A LIKE pattern matching exactly the texts that start with `prefix`, with "!" as the escape.
QString likePrefix(QString prefix) {
    // The escape character has to be doubled first; done last, it would also double the marks put
    // before % and _. The prefix "user_7::daily_" becomes "user!_7::daily!_%".
    prefix.replace(u'!', QStringLiteral("!!"));
    prefix.replace(u'%', QStringLiteral("!%"));
    prefix.replace(u'_', QStringLiteral("!_"));
    return prefix + u'%';
}

// The start of a "yyyyMMdd" business day at UTC+8, in ms; none unless the text is exactly eight digits of a real day.
std::optional<qint64> legacyDayStart(std::string_view digits) {
    // These checks come first because number() indexes and subtracts without any of its own. A
    // text such as 20230230 passes here and is turned away by the date check below.
    if (digits.size() != 8 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const auto number = [digits](std::size_t from, std::size_t count) {
        int value = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            value = value * 10 + (digits[i] - '0');
        }
        return value;
    };
    const QDate date(number(0, 4), number(4, 2), number(6, 2));
    if (!date.isValid()) {
        return std::nullopt;
    }
    constexpr qint64 kUnixEpochJulianDay = 2440588;
    // Midnight at UTC+8 comes eight hours before midnight UTC, hence the subtraction: 19700102 is
    // one day after the epoch day, so 86,400,000 - 28,800,000 = 57,600,000. The day 19700101 gives
    // a negative time, -28,800,000.
    return (date.toJulianDay() - kUnixEpochJulianDay) * 86'400'000 - kUtc8Ms;
}

// A stored text as a JSON string: bytes that are not UTF-8 are replaced, as a QString would.
std::string validUtf8(std::string_view text) {
    const QByteArrayView bytes(text.data(), qsizetype(text.size()));
    return bytes.isValidUtf8() ? std::string(text) : QString::fromUtf8(bytes).toStdString();
}

struct DatedEntry {
    qint64 createdAt;
    Json entry;
};

// An older daily summary as a history entry, its members written in place.
Json legacyEntry(std::string_view actionId, qint64 createdAt, std::string_view response) {
    Json result(Json::value_t::object);
    result.get_ref<Json::object_t&>().emplace("output", validUtf8(response));
    Json entry(Json::value_t::object);
    Json::object_t& fields = entry.get_ref<Json::object_t&>();
    fields.reserve(6);
    fields.emplace("requestId", std::string(actionId));
    fields.emplace("createdAt", createdAt);
    fields.emplace("status", "SUCCEEDED");
    fields.emplace("legacyLocal", true);
    fields.emplace("body", Json::object());
    fields.emplace("result", std::move(result));
    return entry;
}

// The account's requests and its older daily summaries, in the order read;
// one transaction, so both reads see the same state.
std::vector<DatedEntry> readHistory(DatabaseSession& session, const AccountDocumentsTable& table, const QString& owner) {
    AccountDocumentTransaction documents(session, table, owner);
    std::vector<Json> requests = documents.list(kCoffeeRequests);
    std::vector<DatedEntry> dated;
    dated.reserve(requests.size());
    for (Json& document : requests) {
        const Json& createdAt = member(document, "createdAt");
        // The time is read before the document is moved away, which the braces guarantee by
        // evaluating from left to right. A document without a numeric time gets 0 and so sorts
        // near the end.
        dated.push_back({createdAt.is_number() ? createdAt.get<qint64>() : qint64(0), std::move(document)});
    }
    const QString prefix = QStringLiteral("user_") + owner + QStringLiteral("::daily_");
    const std::string prefixUtf8 = prefix.toStdString();
    // Read in place from SQLite's UTF-8: most rows become entries without a QString on the way.
    session.forEachRow(
        QStringLiteral("SELECT m.action_id, a.response FROM action_llm_analyses_map m JOIN action_llm_analyses a "
                       "ON a.analysis_id = m.analysis_id WHERE m.action_id LIKE ? ESCAPE '!' "
                       "AND a.system_prompt = 'daily_summary'"),
        {likePrefix(prefix)}, [&](const SqliteStatement& row) {
            const std::string_view actionId = row.columnUtf8(0);
            // SQLite's LIKE ignores ASCII case by default, so a row can match with letters of
            // another case; the exact bytes decide here. What follows the prefix must then be a
            // real day, or the row is skipped.
            if (!actionId.starts_with(prefixUtf8)) {
                return;
            }
            const std::optional<qint64> createdAt = legacyDayStart(actionId.substr(prefixUtf8.size()));
            if (!createdAt) {
                return;
            }
            dated.push_back({*createdAt, legacyEntry(actionId, *createdAt, row.columnUtf8(1))});
        });
    return dated;
}

// The entries newest first; entries of the same time keep the order they were read in.
std::vector<CoffeeRequest> newestFirst(std::vector<DatedEntry> dated) {
    // At equal times requests stay ahead of older summaries, because readHistory() appends them in
    // that order.
    std::stable_sort(dated.begin(), dated.end(),
                     [](const DatedEntry& a, const DatedEntry& b) { return a.createdAt > b.createdAt; });
    std::vector<CoffeeRequest> entries;
    entries.reserve(dated.size());
    for (DatedEntry& each : dated) {
        entries.push_back(CoffeeRequest::fromJson(std::move(each.entry)));
    }
    return entries;
}

}  // namespace

// An empty clock is replaced here, since now() calls clock_ without a check.
CoffeeRepository::CoffeeRepository(std::shared_ptr<UserApi> api, std::shared_ptr<HttpClient> client,
                                   std::shared_ptr<AccountDocumentStore> store, std::shared_ptr<AppDatabase> database,
                                   Clock clock)
    : api_(std::move(api)),
      client_(std::move(client)),
      store_(std::move(store)),
      database_(std::move(database)),
      clock_(clock ? std::move(clock) : Clock([] { return QDateTime::currentMSecsSinceEpoch(); })) {}

void CoffeeRepository::validateSelection(const std::optional<QStringList>& selection) {
    if (!selection) {
        return;
    }
    // The set reveals duplicates by its size: two equal ids give a list of 2 but a set of 1. An
    // empty list is refused as well; it is not the same as no selection, which stands for a daily
    // request.
    const QSet<QString> distinct(selection->begin(), selection->end());
    if (selection->isEmpty() || selection->size() > 500 || distinct.size() != selection->size() ||
        distinct.contains(QString())) {
        throw coffeeFailure("请选择 1～500 条不同的行为；不会自动截取或省略记录");
    }
}

QCoro::Task<Json> CoffeeRepository::quote(std::optional<QStringList> selection) const {
    validateSelection(selection);
    const Json body = selection ? Json{{"actionIds", json::fromStringList(*selection)}} : Json::object();
    // A local owner for the wait: a member coroutine does not keep its object alive, so only
    // locals are used after the suspension.
    const auto api = api_;
    auto posting = api->post(QStringLiteral("/llm/agent/multiple-action-analysis/quote"), body);
    const Json data = co_await std::move(posting);
    co_return objectJson(data);
}

QCoro::Task<> CoffeeRepository::store(Json document) const {
    const auto store = store_;
    // The id is taken out before the document is moved into put().
    const QString id = json::textForm(document["requestId"]);
    auto writing = store->put(kCoffeeRequests, id, std::move(document));
    co_await std::move(writing);
}

QCoro::Task<Json> CoffeeRepository::prepare(std::optional<QStringList> selection, double maximumAcceptedCharge) const {
    validateSelection(selection);
    if (!std::isfinite(maximumAcceptedCharge) || maximumAcceptedCharge < 0) {
        throw coffeeFailure("报价不合法，请重新获取");
    }
    // One clock reading serves both createdAt and businessDay, so the two cannot fall on different
    // sides of a day change.
    const qint64 createdAt = now();
    const std::string requestId = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    Json body{{"requestId", requestId}, {"maximumAcceptedCharge", maximumAcceptedCharge}};
    // For a daily request the key is left out, not set to an empty list; CoffeeSendStream::open()
    // knows a daily request by its absence.
    if (selection) {
        body["actionIds"] = json::fromStringList(*selection);
    }
    Json document{{"requestId", requestId},
                  {"createdAt", createdAt},
                  {"businessDay", coffeeBusinessDay(createdAt)},
                  {"status", "PREPARED"},
                  {"body", std::move(body)}};
    auto writing = store(document);
    co_await std::move(writing);
    co_return document;
}

// The repository must stay alive until this ends, because store() is called on it after the waits.
// CoffeeSendStream sees to that by holding a shared pointer.
QCoro::Task<Json> CoffeeRepository::recover(Json document) const {
    Json copy = document;
    const QString requestId = json::textForm(copy["requestId"]);
    const auto api = api_;
    const QueryParameters query{{QStringLiteral("requestId"), requestId}};
    bool notFound = false;
    try {
        auto reading = api->get(QStringLiteral("/llm/invocations/by-request-id"), query);
        const Json invocation = objectJson(co_await std::move(reading));
        copy["status"] = member(invocation, "status");
        copy["invocation"] = invocation;
        if (statusOf(copy) == QLatin1String("SUCCEEDED")) {
            auto fetching = api->get(QStringLiteral("/llm/invocations/by-request-id/result"), query);
            copy["result"] = objectJson(co_await std::move(fetching));
        }
    } catch (const UserApiException& failure) {
        // A 404 means "no such request" only while the status is not SUCCEEDED. Once the first
        // lookup has reported success, a 404 for the result is an error and is thrown on, as is a
        // failure with another code or none; the stored document then stays as it was.
        if (failure.statusCode() != 404 || statusOf(copy) == QLatin1String("SUCCEEDED")) {
            throw;
        }
        // Only a flag is set, because co_await is not allowed inside a catch handler and the
        // store() below has to wait.
        notFound = true;
    }
    if (notFound) {
        copy["status"] = "NOT_FOUND";
    }
    auto writing = store(copy);
    co_await std::move(writing);
    co_return copy;
}

std::shared_ptr<CoffeeSendStream> CoffeeRepository::send(Json document) const {
    return std::make_shared<CoffeeSendStream>(shared_from_this(), std::move(document));
}

QCoro::Task<std::shared_ptr<const std::vector<CoffeeRequest>>> CoffeeRepository::history() const {
    // The owner is read once, before the wait, and captured by value, so a change of account
    // meanwhile cannot mix the rows of two users.
    const QString owner = store_->userId();
    if (owner.isEmpty()) {
        throw StateError(QStringLiteral("未登录"));
    }
    // Both reads, the checks of the older summaries and the sort run in one visit to the database worker;
    // the sort after the read transaction has ended.
    const auto database = database_;
    // The entries come back as a pointer, so that they are not copied on their way to this thread.
    auto reading = database->run([table = database->accountDocumentsTable(), owner](DatabaseSession& session) {
        std::vector<DatedEntry> dated = session.transaction([&] { return readHistory(session, table, owner); });
        return std::make_shared<std::vector<CoffeeRequest>>(newestFirst(std::move(dated)));
    });
    const std::shared_ptr<std::vector<CoffeeRequest>> entries = co_await std::move(reading);
    co_return releasedOnDatabaseWorker(database, std::move(*entries));
}

}  // namespace verdane
