// The client's chain of steps and the bodies it sends, through the real
// transport against the local test service.
#include "core/network/api/interceptor_phases.h"
#include "core/network/http/http_client.h"
#include "core/network/http/platform_client.h"
#include "tests/support/async.h"
#include "tests/support/test_service.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace verdane {
namespace {

using test::await;

// Logs "<name> <phase>" for every handler the client calls. Each `Kind` is
// a type of its own, so each can declare phases of its own.
template <int Kind>
class LoggingStep : public Interceptor {
public:
    LoggingStep(QString name, std::shared_ptr<QStringList> log) : name_(std::move(name)), log_(std::move(log)) {}

    QCoro::Task<RequestResult> onRequest(HttpRequestOptions options) override {
        log_->append(name_ + QStringLiteral(" request"));
        co_return options;
    }
    QCoro::Task<ResponseResult> onResponse(HttpResponse response) override {
        log_->append(name_ + QStringLiteral(" response"));
        co_return response;
    }
    QCoro::Task<FailureResult> onError(HttpClientException failure) override {
        log_->append(name_ + QStringLiteral(" error"));
        co_return failure;
    }

private:
    QString name_;
    std::shared_ptr<QStringList> log_;
};

using UndeclaredStep = LoggingStep<0>;
using RequestStep = LoggingStep<1>;
using OutcomeStep = LoggingStep<2>;
using SilentStep = LoggingStep<3>;
// A subclass of a declared type, which has not declared its own phases.
class RequestStepSubclass : public RequestStep {
    using RequestStep::RequestStep;
};

[[maybe_unused]] const bool testStepPhasesDeclared =
    interceptorPhases::declare(typeid(RequestStep), interceptorPhases::request) &&
    interceptorPhases::declare(typeid(OutcomeStep), interceptorPhases::response | interceptorPhases::error) &&
    interceptorPhases::declare(typeid(SilentStep), 0u);

class HttpClientChainTest : public test::TestServiceTest {
protected:
    void SetUp() override {
        TestServiceTest::SetUp();
        client = createPlatformClient(HttpBaseOptions{.baseUrl = service().baseUrl()});
        service().script({.method = "GET", .path = "/chain/ok", .body = "{}", .contentType = "application/json"});
        service().script({.method = "GET",
                          .path = "/chain/refused",
                          .status = 500,
                          .body = "{}",
                          .contentType = "application/json"});
    }

    // The log of one request; whether it failed is part of what a case expects.
    QStringList logOf(const char* path, bool& failed) {
        log->clear();
        failed = false;
        try {
            await(client->get(QString::fromLatin1(path)));
        } catch (const HttpClientException&) {
            failed = true;
        }
        return *log;
    }

    std::shared_ptr<HttpClient> client;
    std::shared_ptr<QStringList> log = std::make_shared<QStringList>();
};

// A step is called in the phases its type declared, in the order the steps
// were added; a type that declared nothing, or a subclass of a declared type,
// is called in all three; a removed step is called no more.
TEST_F(HttpClientChainTest, StepsAreCalledInThePhasesTheirTypeDeclared) {
    const auto every = std::make_shared<UndeclaredStep>("every", log);
    const auto requests = std::make_shared<RequestStep>("requests", log);
    const auto silent = std::make_shared<SilentStep>("silent", log);
    const auto outcomes = std::make_shared<OutcomeStep>("outcomes", log);
    const auto subclass = std::make_shared<RequestStepSubclass>("subclass", log);
    for (const std::shared_ptr<Interceptor>& step :
         std::initializer_list<std::shared_ptr<Interceptor>>{every, requests, silent, outcomes, subclass}) {
        client->addInterceptor(step);
    }

    struct Case {
        const char* path;
        bool failed;
        QStringList log;
    };
    const Case cases[] = {
        {"/chain/ok",
         false,
         {"every request", "requests request", "subclass request", "every response", "outcomes response",
          "subclass response"}},
        {"/chain/refused",
         true,
         {"every request", "requests request", "subclass request", "every error", "outcomes error", "subclass error"}},
    };
    for (const Case& c : cases) {
        bool failed = false;
        EXPECT_EQ(logOf(c.path, failed), c.log) << c.path;
        EXPECT_EQ(failed, c.failed) << c.path;
    }

    client->removeInterceptor(requests);
    client->removeInterceptor(every);
    client->removeInterceptor(subclass);
    bool failed = false;
    EXPECT_EQ(logOf("/chain/ok", failed), QStringList{"outcomes response"});
    client->addInterceptor(requests);
    EXPECT_EQ(logOf("/chain/ok", failed), (QStringList{"requests request", "outcomes response"}));
}

// A JSON body is sent as its compact UTF-8 text with a JSON content type:
// text unescaped, reals kept apart from integers, 64-bit integers exact and
// bytes that are not UTF-8 replaced.
TEST_F(HttpClientChainTest, JsonBodiesArriveAsCompactUtf8) {
    struct Case {
        Json document;
        QByteArray text;
    };
    const Case cases[] = {
        {Json{{"name", "晨间练习"}, {"count", 2}, {"share", 2.0}}, R"({"name":"晨间练习","count":2,"share":2.0})"},
        {Json{{"id", 9007199254740993LL}, {"items", Json::array({1, "a\"b\n"})}},
         R"({"id":9007199254740993,"items":[1,"a\"b\n"]})"},
        {Json(std::string("ok\xff")), "\"ok\xef\xbf\xbd\""},
        {Json::object(), "{}"},
    };
    service().script({.method = "POST", .path = "/chain/json", .body = "{}", .contentType = "application/json"});
    for (const Case& c : cases) {
        await(client->post(QStringLiteral("/chain/json"), c.document));
        const QList<test::RecordedRequest> received = service().requests("POST", "/chain/json");
        ASSERT_FALSE(received.isEmpty());
        EXPECT_EQ(received.last().body, c.text);
        EXPECT_EQ(received.last().header("content-type"), QByteArray("application/json"));
        EXPECT_EQ(received.last().header("content-length"), QByteArray::number(c.text.size()));
    }
}

}  // namespace
}  // namespace verdane
