#pragma once
// A page read's recording of its GET answers, or the replay of one.
//
// Which snapshot is current: an explicit scope. `ReadSnapshot::Scope` installs
// a snapshot as the current one for as long as the scope object lives, and
// restores the one before it when it ends (scopes nest). `run` keeps a scope
// installed from the start of the read function until its task completes, so
// every GET that the read makes through UserApi, at any depth and after any
// suspension, goes through the snapshot. The scope is one per thread; all
// reads run on the UI thread, so a caller must not run two page reads at the
// same time through `run`: a read started elsewhere while a scope is
// installed would see it too.
#include "core/json/json.h"
#include "core/network/cancel_token.h"
#include "core/network/http_client.h"
#include "core/network/http_options.h"
#include <QCoroTask>
#include <QString>
#include <exception>
#include <map>
#include <memory>
#include <optional>

namespace verdane {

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

    template <typename Read>
    static auto run(std::shared_ptr<ReadSnapshot> snapshot, Read read) -> decltype(read()) {
        Scope scope(snapshot);
        co_return co_await read();
    }

    // The JSON text of [path, query] with the query's keys in ascending order.
    static QString keyOf(const QString& path, const Json& query);
    static Json queryJson(const QueryParameters& query);

    QCoro::Task<HttpResponse> get(std::shared_ptr<HttpClient> client, QString path,
                                  std::shared_ptr<CancelToken> callerToken, HttpOptions options,
                                  QueryParameters query);

private:
    QString baseUrl_;
    std::optional<Answers> replay_;
    Answers responses_;
    std::shared_ptr<CancelToken> cancelToken_ = std::make_shared<CancelToken>();
};

}  // namespace verdane
