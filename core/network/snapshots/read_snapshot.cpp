/*
 * Answers a page's GETs either from a stored recording or live, keeping each live answer under a
 * key made from path and query. A read finds its snapshot through the current task context, so the
 * same read code works for both. The live answers collect in responses_, which the caches later
 * store and hand back as the replay map.
 */
#include "core/network/snapshots/read_snapshot.h"

#include "core/error/platform_errors.h"
#include "core/network/snapshots/cached_get.h"

#include <QObject>

namespace verdane {
namespace {

// Rebuilds objects with sorted keys at every depth, so {"b":1,"a":2} and {"a":2,"b":1} give the
// same key text. Arrays keep their order, since there it carries meaning.
Json canonical(const Json& value) {
    if (value.is_object()) {
        std::map<std::string, Json> sorted;
        for (auto it = value.begin(); it != value.end(); ++it) {
            sorted.emplace(it.key(), canonical(it.value()));
        }
        Json out = Json::object();
        for (auto& [key, element] : sorted) {
            out[key] = std::move(element);
        }
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const Json& element : value) {
            out.push_back(canonical(element));
        }
        return out;
    }
    return value;
}

}  // namespace

ReadSnapshot::ReadSnapshot(QString baseUrl, std::optional<Answers> replay)
    : baseUrl_(std::move(baseUrl)), replay_(std::move(replay)) {}

std::shared_ptr<ReadSnapshot> ReadSnapshot::current() {
    // Gives null when no context is current or when the current one is of another kind.
    return std::dynamic_pointer_cast<ReadSnapshot>(TaskContext::current());
}

void ReadSnapshot::requireOutsideReadScope() {
    if (current()) {
        throw StateError(QStringLiteral("A page read snapshot cannot execute writes"));
    }
}

void ReadSnapshot::throwLostSnapshot() {
    throw StateError(
        QStringLiteral("A page read went on without its snapshot: await that step through ReadSnapshot::carry"));
}

QString ReadSnapshot::keyOf(const QString& path, const Json& query) {
    // A null query counts as an empty object, so both forms find the same recording. Changing this
    // format makes recordings stored earlier unfindable.
    return json::dump(Json::array({json::toStd(path), canonical(query.is_null() ? Json::object() : query)}));
}

Json ReadSnapshot::queryJson(const QueryParameters& query) {
    Json out = Json::object();
    for (const auto& [name, value] : query) {
        out[json::toStd(name)] = json::toStd(value);
    }
    return out;
}

QCoro::Task<HttpResponse> ReadSnapshot::get(std::shared_ptr<HttpClient> client, QString path,
                                            std::shared_ptr<CancelToken> callerToken, HttpOptions options,
                                            QueryParameters query) {
    // A recording belongs to one server, so a client with another base address is refused, in
    // replay as well as live.
    if (client->options().baseUrl != baseUrl_ || cancelToken_->isCancelled()) {
        throw SnapshotUnavailable();
    }
    const QString key = keyOf(path, queryJson(query));
    if (replay_) {
        auto found = replay_->find(key);
        // A request missing from the recording fails the replay instead of going to the network,
        // which lets the caches treat the copy as unusable.
        if (found == replay_->end()) {
            throw SnapshotUnavailable();
        }
        HttpResponse response;
        response.statusCode = 200;
        response.requestOptions = composeRequest(client->options(), path, {}, query, options);
        response.data = Json(found->second);
        co_return response;
    }
    // The caller's cancel is passed to the snapshot's shared token, so cancelling one request ends
    // the whole read, later GETs included.
    if (callerToken && callerToken->isCancelled()) {
        cancelToken_->cancel(callerToken->reason());
    } else if (callerToken) {
        QObject::connect(callerToken.get(), &CancelToken::cancelled, cancelToken_.get(),
                         [own = cancelToken_.get(), caller = callerToken.get()] { own->cancel(caller->reason()); });
    }
    const std::shared_ptr<CancelToken> own = cancelToken_;
    // The wait goes through carry so that the read resumes with this snapshot current and its next
    // GET can find it.
    auto read = carry(cachedGet(client, path, options, query, own));
    HttpResponse response = co_await std::move(read);
    // Reached after a successful answer, so failed requests leave no entry; repeating a path and
    // query replaces the earlier answer.
    responses_[key] = response.json();
    co_return response;
}

}  // namespace verdane
