#pragma once
// A page read's recording of its GET answers, or the replay of one.
//
// Which snapshot is current: the task context (core/platform/task_context.h)
// of the read. `run` makes the snapshot current while the read function runs
// up to its first suspension, and every wait of ours resumes the read inside
// it again: its GETs through the snapshot, database calls, waits built on
// `detail::Completion` (timeouts, `carry`). So every GET a read function
// makes, directly or through UserApi, before or after other GETs or database
// calls, in sequence or in parallel, goes through its snapshot, and a write
// inside the read is refused. Code that runs between two steps of a read
// (another page's read, a write the user starts) never sees the snapshot, and
// the read's caller resumes with its own context when the read is over.
//
// A read that waits for anything else (a Qt signal, QCoro::sleepFor) wraps
// that wait in `ReadSnapshot::carry`. One that does not, and so goes on
// without its snapshot, fails with a StateError instead of its value: the
// loss is never silent. (A read that fails anyway keeps its own error.)
#include "core/json/json.h"
#include "core/network/http/cancel_token.h"
#include "core/network/http/http_client.h"
#include "core/network/http/http_options.h"
#include "core/network/snapshots/read_await.h"
#include "core/platform/task_context.h"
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

class ReadSnapshot : public TaskContext {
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

    // The snapshot of the read that runs now; null outside any.
    static std::shared_ptr<ReadSnapshot> current();
    // The state error "A page read snapshot cannot execute writes" inside a scope.
    static void requireOutsideReadScope();

    // Runs `read` with `snapshot` current; the caller resumes with its own context again.
    template <typename Read>
    static auto run(std::shared_ptr<ReadSnapshot> snapshot, Read read) -> decltype(read()) {
        auto checked = [&] {
            Scope scope(snapshot);
            auto reading = read();
            return endWithin(snapshot, std::move(reading));
        }();
        auto waiting = detail::carried(std::move(checked));
        co_return co_await std::move(waiting);
    }

    // Awaits `task`; the awaiting coroutine resumes with the snapshot that is current now.
    template <typename T>
    static QCoro::Task<T> carry(QCoro::Task<T> task) {
        return detail::carried(std::move(task));
    }

    // The JSON text of [path, query] with the query's keys in ascending order.
    static QString keyOf(const QString& path, const Json& query);
    static Json queryJson(const QueryParameters& query);

    QCoro::Task<HttpResponse> get(std::shared_ptr<HttpClient> client, QString path,
                                  std::shared_ptr<CancelToken> callerToken, HttpOptions options, QueryParameters query);

private:
    // Awaits the read's task (started inside the snapshot's scope). A read
    // that ends well but resumed outside its snapshot fails; a failed read
    // keeps its own error, which decides what the page shows.
    template <typename T>
    static QCoro::Task<T> endWithin(std::shared_ptr<ReadSnapshot> snapshot, QCoro::Task<T> task) {
        std::optional<typename detail::Completion<T>::Stored> value;
        std::exception_ptr failure;
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                value.emplace();
            } else {
                auto result = co_await std::move(task);
                value.emplace(std::move(result));
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            std::rethrow_exception(failure);
        }
        if (current() != snapshot) {
            throwLostSnapshot();
        }
        if constexpr (!std::is_void_v<T>) {
            co_return std::move(*value);
        }
    }

    // The StateError of a read that went on without its snapshot.
    [[noreturn]] static void throwLostSnapshot();

    QString baseUrl_;
    std::optional<Answers> replay_;
    Answers responses_;
    std::shared_ptr<CancelToken> cancelToken_ = std::make_shared<CancelToken>();
};

}  // namespace verdane
