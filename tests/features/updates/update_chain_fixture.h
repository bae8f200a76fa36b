#pragma once
// The updater against the local test service: the runner's own channel
// handler on a messenger of the test (channel "website" unless told), the
// app's folders in a temporary VERDANE_HOME, the trust of the service's run
// (its manifest location and the key it wrote beside its certificate), and a
// retry wait that only records its delays.
#include "core/platform/platform_channel.h"
#include "features/updates/domain/update_trust.h"
#include "features/updates/infrastructure/update_native.h"
#include "features/updates/infrastructure/update_service.h"
#include "runner/updates_channel.h"
#include "tests/support/test_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <vector>

namespace verdane::test {

// The run's signing key as the service wrote it beside its certificate.
inline UpdateSigningKey serviceUpdateKey(const TestService& service) {
    const QDir certs = QFileInfo(service.caPath()).dir();
    const auto read = [&certs](const char* name) {
        QFile file(certs.filePath(QString::fromLatin1(name)));
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll()).trimmed();
    };
    return UpdateSigningKey{read("update-public-key.txt"), read("update-key-id.txt")};
}

inline UpdateTrust serviceUpdateTrust(const TestService& service) {
    return UpdateTrust(QUrl(service.url(QStringLiteral("/updates/latest.json"))), serviceUpdateKey(service));
}

// Byte `index` of an installer the service generates.
inline QByteArray generatedBytes(qint64 from, qint64 length) {
    QByteArray bytes(length, Qt::Uninitialized);
    for (qint64 i = 0; i < length; ++i) {
        bytes[i] = TestService::generatedByte(from + i);
    }
    return bytes;
}

// One Windows x64 artifact of the publishing document.
inline Json windowsRelease(qint64 size, qint64 build = 2, const char* version = "1.0.1") {
    return Json{{"platform", "WINDOWS"},
                {"architecture", "x64"},
                {"version", version},
                {"build", build},
                {"minimumSystem", 1},
                {"size", size},
                {"notes", {{"en", "Fixes"}, {"zh", "修复"}}}};
}

class UpdateChainTest : public TestServiceTest {
protected:
    void SetUp() override {
        TestServiceTest::SetUp();
        qputenv("VERDANE_HOME", home_.path().toUtf8());
        useChannel(QStringLiteral("website"));
    }
    void TearDown() override { qunsetenv("VERDANE_HOME"); }

    void useChannel(const QString& channel) {
        messenger_->setMethodCallHandler(kUpdatesChannel, updatesChannelHandler(UpdatesChannelSettings{channel}));
    }

    // Publishes a release of these artifacts (see tools/test_service/update_release.h).
    void publish(Json artifacts, Json extra = Json::object()) {
        Json document = std::move(extra);
        document["artifacts"] = std::move(artifacts);
        service().control("POST", QStringLiteral("/__control/updates/manifest"), json::dump(document).toUtf8());
    }

    std::shared_ptr<UpdateService> makeService() {
        const UpdateTrust trust = serviceUpdateTrust(service());
        UpdateService::Options options;
        options.retryDelay = [this](std::chrono::milliseconds delay) -> QCoro::Task<> {
            retryDelays_.push_back(delay);
            return [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; }(delay);
        };
        return std::make_shared<UpdateService>(std::make_shared<HttpsUpdateTransport>(trust),
                                               std::make_shared<UpdateNative>(messenger_), trust.verifier(), options);
    }

    QString cacheDirectory() const { return home_.path() + QStringLiteral("/cache/updates"); }
    QList<RecordedRequest> downloads() const {
        QList<RecordedRequest> found;
        for (const RecordedRequest& request : service().requests()) {
            if (request.path.startsWith(QLatin1String("/downloads/"))) {
                found.append(request);
            }
        }
        return found;
    }

    QTemporaryDir home_;
    std::shared_ptr<PlatformMessenger> messenger_ = std::make_shared<PlatformMessenger>();
    std::vector<std::chrono::milliseconds> retryDelays_;
};

}  // namespace verdane::test
