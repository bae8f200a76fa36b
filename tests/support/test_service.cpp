/*
 * Runs the test service as a child process and drives it over HTTPS with libcurl. Starting it
 * launches the program with a temporary folder, waits for a port file to appear there, and only
 * then publishes the CA path in VERDANE_CA_BUNDLE. Scripts, state, the request log and reset go
 * through one control call, which needs a running process and reports a refused or broken answer
 * as std::runtime_error. The fixture at the end holds one service in a static pointer for a whole
 * suite and resets it before each test.
 */
#include "tests/support/test_service.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUrl>

#include <curl/curl.h>
#include <sys/prctl.h>

#include <csignal>
#include <stdexcept>

namespace verdane::test {
namespace {

// Applied twice in start(): to the launch itself and again to the wait for the port file, so a
// start can take up to about 40 s.
constexpr int startTimeoutMs = 20000;
constexpr int stopTimeoutMs = 10000;
// A control call carrying a scripted body of several MiB is parsed by an unoptimised service on a
// loaded machine; it only waits this long when that service has stopped answering.
constexpr long controlTimeoutMs = 60000;

std::string std_(const QString& text) { return text.toStdString(); }

// JSON strings must be valid UTF-8, so raw bytes travel as base64; a broken or binary body arrives
// unchanged.
Json base64Field(const QByteArray& bytes) { return bytes.toBase64().toStdString(); }

QByteArray fromBase64Field(const Json& object, const char* key) {
    return QByteArray::fromBase64(QByteArray::fromStdString(object.at(key).get<std::string>()));
}

// libcurl may call this several times for one answer, so it appends. Returning a number other than
// size * count would make curl abort the transfer.
std::size_t appendTo(char* data, std::size_t size, std::size_t count, void* target) {
    static_cast<QByteArray*>(target)->append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

// Fields are read with at(), which throws when one is missing, so a changed log format fails the
// test instead of yielding empty values.
RecordedRequest recordedFromJson(const Json& entry) {
    RecordedRequest request;
    request.method = QString::fromStdString(entry.at("method").get<std::string>());
    request.path = QString::fromStdString(entry.at("path").get<std::string>());
    request.query = QString::fromStdString(entry.at("query").get<std::string>());
    // Names are stored as they come. header() lower-cases only its argument, so lookups depend on
    // the service logging lower-case names.
    for (const auto& [name, value] : entry.at("headers").items()) {
        request.headers.insert(QByteArray::fromStdString(name), QByteArray::fromStdString(value.get<std::string>()));
    }
    request.body = fromBase64Field(entry, "bodyBase64");
    for (const auto& part : entry.at("parts")) {
        request.parts.append({QString::fromStdString(part.at("name").get<std::string>()),
                              QString::fromStdString(part.at("filename").get<std::string>()),
                              QByteArray::fromStdString(part.at("contentType").get<std::string>()),
                              fromBase64Field(part, "contentBase64")});
    }
    return request;
}

}  // namespace

// Writes all four keys, null ones included; a test that wants a key missing has to send a raw body
// instead.
Json Envelope::toJson() const {
    return Json{{"code", code}, {"message", message}, {"data", data}, {"errorCode", errorCode}};
}

// Unset optionals are left out. A script with only the path "/api/goals" becomes method GET, that
// path, status 200, delayMs 0, gzip false and chunked false.
Json Script::toJson() const {
    Json document{{"method", std_(method)}, {"path", std_(path)}, {"status", status}};
    if (times) {
        document["times"] = *times;
    }
    if (!headers.isEmpty()) {
        // A JSON object holds one value per name, so a header listed twice keeps its later value.
        Json object = Json::object();
        for (const auto& [name, value] : headers) {
            object[name.toStdString()] = value.toStdString();
        }
        document["headers"] = object;
    }
    if (envelope) {
        document["envelope"] = envelope->toJson();
    }
    if (body) {
        document["bodyBase64"] = base64Field(*body);
    }
    if (contentType) {
        document["contentType"] = contentType->toStdString();
    }
    document["delayMs"] = delayMs;
    // stallMs is sent only together with stallAfterBytes; set alone it has no effect.
    if (stallAfterBytes) {
        document["stallAfterBytes"] = *stallAfterBytes;
        document["stallMs"] = stallMs;
    }
    if (dropAfterBytes) {
        document["dropAfterBytes"] = *dropAfterBytes;
    }
    document["gzip"] = gzip;
    if (contentLength) {
        document["contentLength"] = *contentLength;
    }
    document["chunked"] = chunked;
    if (chunkSize > 0) {
        document["chunkSize"] = chunkSize;
    }
    return document;
}

// An absent header and one with an empty value both give an empty result; hasHeader() tells them
// apart.
QByteArray RecordedRequest::header(QByteArrayView name) const { return headers.value(name.toByteArray().toLower()); }

bool RecordedRequest::hasHeader(QByteArrayView name) const { return headers.contains(name.toByteArray().toLower()); }

Json RecordedRequest::json() const {
    // The false turns parse exceptions off: bad input, an empty body included, comes back as a
    // discarded value and is reported below with its first 200 bytes.
    auto parsed = Json::parse(body.toStdString(), nullptr, false);
    if (parsed.is_discarded()) {
        throw std::runtime_error("request body is not JSON: " + body.left(200).toStdString());
    }
    return parsed;
}

TestService::TestService() = default;

TestService::~TestService() { stop(); }

void TestService::start() {
    // A second start is a no-op, so a port or state directory set while the service runs counts
    // only after stop() and another start().
    if (isRunning()) {
        return;
    }
    const QString program = QStringLiteral(VERDANE_TEST_SERVICE_PATH);
    if (program.isEmpty()) {
        throw std::runtime_error("verdane_test_service is not part of this build");
    }
    // A new folder for each start means no port file from an earlier run can end the wait below
    // too soon.
    directory_ = std::make_unique<QTemporaryDir>();
    if (!directory_->isValid()) {
        throw std::runtime_error("cannot create a temporary folder for the test service");
    }
    const QString portFile = directory_->filePath("port");
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::ForwardedChannels);
    // The service must not outlive a test process that crashes.
    process_->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // With port 0 the system picks a free port, which the test learns only from the port file.
    QStringList arguments = {"--cert-dir", directory_->path(), "--port", QString::number(requestedPort_),
                             "--port-file", portFile};
    if (!stateDirectory_.isEmpty()) {
        arguments << "--state-dir" << stateDirectory_;
    }
    process_->start(program, arguments);
    // This shows only that the program was launched; the port file below is the sign that it is
    // ready.
    if (!process_->waitForStarted(startTimeoutMs)) {
        throw std::runtime_error("cannot start " + program.toStdString() + ": " +
                                 process_->errorString().toStdString());
    }

    QDeadlineTimer deadline(startTimeoutMs);
    QFile file(portFile);
    while (!file.exists()) {
        // waitForFinished(20) is also the pause between polls: it returns false after 20 ms while
        // the service lives. It returns false for an ended process too, hence the state check
        // before it.
        if (process_->state() == QProcess::NotRunning || process_->waitForFinished(20)) {
            throw std::runtime_error("the test service stopped while starting, exit code " +
                                     std::to_string(process_->exitCode()));
        }
        if (deadline.hasExpired()) {
            stop();
            throw std::runtime_error("the test service did not start within its time");
        }
    }
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read the test service's port file");
    }
    port_ = file.readAll().trimmed().toInt();
    // For the clients under test in this process; control() takes caPath() directly.
    qputenv("VERDANE_CA_BUNDLE", QFile::encodeName(caPath()));
    // A reset here would discard the state the service has just taken up from its directory.
    if (stateDirectory_.isEmpty()) {
        reset();
    }
}

void TestService::stop() {
    if (!process_) {
        return;
    }
    // Asks the service to end first, so it can finish its work, and kills it only after 10 s
    // without an exit.
    if (process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (!process_->waitForFinished(stopTimeoutMs)) {
            process_->kill();
            process_->waitForFinished(stopTimeoutMs);
        }
    }
    // The process goes before the folder it was using. Since port_ drops to 0, a test that
    // restarts at the same origin must pass port() to setPort() before stopping.
    process_.reset();
    directory_.reset();
    port_ = 0;
}

bool TestService::isRunning() const { return process_ && process_->state() == QProcess::Running; }

QString TestService::baseUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(port_); }

// Plain joining, so the path must begin with a slash.
QString TestService::url(const QString& path) const { return baseUrl() + path; }

QString TestService::caPath() const { return directory_ ? directory_->filePath("ca.pem") : QString(); }

void TestService::reset() { control("POST", "/__control/reset"); }

void TestService::script(const Script& script) {
    control("POST", "/__control/scripts", QByteArray::fromStdString(script.toJson().dump()));
}

QList<RecordedRequest> TestService::requests() const {
    QList<RecordedRequest> out;
    for (const auto& entry : control("GET", "/__control/requests")) {
        out.append(recordedFromJson(entry));
    }
    return out;
}

QList<RecordedRequest> TestService::requests(const QString& method, const QString& path) const {
    QList<RecordedRequest> out;
    // requests() returns a fresh list that lives as long as the loop, so its entries can be moved
    // out. The query is not compared, and the path must be given percent-encoded, as sent.
    for (auto& request : requests()) {
        if (request.method == method && request.path == path) {
            out.append(std::move(request));
        }
    }
    return out;
}

void TestService::setState(const QString& name, const Json& document) {
    // Encoding keeps the name one path segment: "a/b" becomes "a%2Fb". The result is pure ASCII,
    // so fromLatin1 loses nothing.
    control("PUT", "/__control/state/" + QString::fromLatin1(QUrl::toPercentEncoding(name)),
            QByteArray::fromStdString(document.dump()));
}

Json TestService::state(const QString& name) const {
    return control("GET", "/__control/state/" + QString::fromLatin1(QUrl::toPercentEncoding(name)));
}

// Blocks until the answer is in. It is const because it changes the service's state, not this
// object's.
Json TestService::control(const char* method, const QString& path, const QByteArray& body) const {
    if (!isRunning()) {
        throw std::runtime_error("the test service is not running");
    }
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    // curl borrows the header list and the body without copying them, so both must live until the
    // transfer ends; the smart pointers also free everything when a throw leaves early.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
        curl_slist_append(nullptr, "Content-Type: application/json"), curl_slist_free_all);
    const std::string address = url(path).toStdString();
    const std::string ca = caPath().toStdString();
    QByteArray answer;
    curl_easy_setopt(curl.get(), CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, method);
    curl_easy_setopt(curl.get(), CURLOPT_CAINFO, ca.c_str());
    // Bypasses any proxy set in the environment, which could not reach this machine's 127.0.0.1.
    curl_easy_setopt(curl.get(), CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, controlTimeoutMs);
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
    // Setting post fields on a GET would give it a body. The explicit size makes an empty body go
    // out as length 0.
    if (std::string_view(method) != "GET") {
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.constData());
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    }
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, appendTo);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &answer);
    const CURLcode result = curl_easy_perform(curl.get());
    if (result != CURLE_OK) {
        throw std::runtime_error(std::string("test service control call ") + method + " " + path.toStdString() +
                                 " failed: " + curl_easy_strerror(result));
    }
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    const Json envelope = Json::parse(answer.toStdString(), nullptr, false);
    // curl reports success for a 404 or 500 as well, so the status needs its own check.
    if (status != 200 || envelope.is_discarded()) {
        throw std::runtime_error("test service control call " + std::string(method) + " " + path.toStdString() +
                                 " answered " + std::to_string(status) + ": " + answer.toStdString());
    }
    return envelope.at("data");
}

// One pointer for all derived suites, which works because GoogleTest runs suites one after another
// within a process.
TestService* TestServiceTest::service_ = nullptr;

void TestServiceTest::SetUpTestSuite() {
    service_ = new TestService;
    service_->start();
}

void TestServiceTest::TearDownTestSuite() {
    delete service_;
    service_ = nullptr;
}

// A derived SetUp() must call this before seeding state, or the reset wipes what it seeded.
void TestServiceTest::SetUp() { service_->reset(); }

TestService& TestServiceTest::service() { return *service_; }

}  // namespace verdane::test
