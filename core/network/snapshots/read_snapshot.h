#pragma once
// A page read's recording of its GET answers, or the replay of one.
//
// Which snapshot is current: an explicit scope. `ReadSnapshot::Scope` installs
// a snapshot as the current one for as long as the scope object lives and
// restores the one before it when it ends. Scopes only ever live on the call
// stack of code that runs right now, never across a suspension, so they nest
// strictly and code that runs between two steps of a read (another page's read,
// a write the user starts) never sees the snapshot:
// - `run` installs the snapshot while the read function runs up to its first
//   suspension, and resumes its caller with the caller's own snapshot (none,
//   as a rule) when the read is over;
// - a snapshot GET waits for the network through `carry`, which resumes the
//   waiting coroutine (and with it the read function, at any depth) inside a
//   scope of the snapshot again.
// So every GET a read function makes, directly or through UserApi, before or
// after other GETs, in sequence or in parallel, goes through its snapshot. A
// read function that waits for something else between its GETs (a local
// store, a timer) wraps that wait in `ReadSnapshot::carry` to keep the
// snapshot for what follows.
#include "core/json/json.h"
#include "core/network/http/cancel_token.h"
#include "core/network/http/http_client.h"
#include "core/network/http/http_options.h"
#include "core/network/snapshots/read_await.h"
#include <QCoroTask>
#include <QString>
#include <exception>
#include <map>
#include <memory>
#include <optional>

namespace verdane {

// Why a page read's snapshot was cancelled once the read was over.
inline const QString kPageReadFinishedReason = QStringLiteral("PAGE_READ_FINISHED");

// A snapshot read that cannot be served: not recorded, another server, or a finished snapshot.
class SnapshotUnavailable : public std::exception {
public:
    const char* what() const noexcept override { return "SnapshotUnavailable"; }
};

class ReadSnapshot {
public:
    using Answers = std::map<QString, Json>;

    // Records when `replay` is absent, else answers from it without the network.
    explicit ReadSnapshot(QString baseUrl, std::optional<Answers> replay = std::nullopt);

    const QString& baseUrl() const { return baseUrl_; }
    bool replaying() const { return replay_.has_value(); }
    // The answers recorded by this run, by key.
    const Answers& responses() const { return responses_; }
    // Shared by every request made through the snapshot.
    const std::shared_ptr<CancelToken>& cancelToken() const { return cancelToken_; }

    class Scope {
    public:
        explicit Scope(std::shared_ptr<ReadSnapshot> snapshot);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::shared_ptr<ReadSnapshot> previous_;
    };

    static std::shared_ptr<ReadSnapshot> current();
    // The state error "A page read snapshot cannot execute writes" inside a scope.
    static void requireOutsideReadScope();

    // Runs `read` with `snapshot` current; the caller resumes with its own current snapshot again.
    template <typename Read>
    static auto run(std::shared_ptr<ReadSnapshot> snapshot, Read read) -> decltype(read()) {
        std::shared_ptr<ReadSnapshot> outer = current();
        auto task = [&] {
            Scope scope(snapshot);
            return read();
        }();
        auto waiting = resumeWithin(std::move(outer), std::move(task));
        co_return co_await std::move(waiting);
    }

    // Awaits `task`; the awaiting coroutine resumes with the snapshot that is current now.
    template <typename T>
    static QCoro::Task<T> carry(QCoro::Task<T> task) {
        return resumeWithin(current(), std::move(task));
    }

    // The JSON text of [path, query] with the query's keys in ascending order.
    static QString keyOf(const QString& path, const Json& query);
    static Json queryJson(const QueryParameters& query);

    QCoro::Task<HttpResponse> get(std::shared_ptr<HttpClient> client, QString path,
                                  std::shared_ptr<CancelToken> callerToken, HttpOptions options,
                                  QueryParameters query);

private:
    template <typename T>
    static QCoro::Task<T> resumeWithin(std::shared_ptr<ReadSnapshot> snapshot, QCoro::Task<T> task) {
        auto completion = std::make_shared<detail::Completion<T>>([snapshot](std::coroutine_handle<> waiter) {
            Scope scope(snapshot);
            waiter.resume();
        });
        detail::settleWith<T>(completion, std::move(task));
        co_await completion->wait();
        co_return completion->take();
    }

    QString baseUrl_;
    std::optional<Answers> replay_;
    Answers responses_;
    std::shared_ptr<CancelToken> cancelToken_ = std::make_shared<CancelToken>();
};

}  // namespace verdane
