/*
 * Gives diagnostics page tests their shared state and the steps for building, driving and reading
 * a page. SetUp prepares the store and the container, showPage then builds a window around a new
 * page, and the lookup helpers search that window, so they need `root` to be set first. Copied
 * text lands in a member string and file dialogs take scripted answers, so a test decides how a
 * copy or a save turns out. TearDown removes the window before the container it was attached to.
 */
#pragma once
// The diagnostics page on a themed window under a container with a real
// store, scripted file dialogs and a signed-in user, its check aimed at the
// local test service.
#include "core/di/provider.h"
#include "core/diagnostics/diagnostic_store.h"
#include "core/widgets/diagnostics/diagnostic_page.h"
#include "core/file/dialogs/file_service_providers.h"
#include "core/network/session/signed_in_user.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "tests/support/async.h"
#include "tests/support/scripted_file_dialogs.h"
#include "tests/support/test_service.h"

#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace verdane::test {

class DiagnosticPageFixture : public TestServiceTest {
protected:
    void SetUp() override {
        TestServiceTest::SetUp();
        store = std::make_shared<DiagnosticStore>(DiagnosticStoreOptions{
            .apiBaseAddress = service().baseUrl() + "/api", .supportFolder = [this] { return support.path(); }});
        await(store->initialize());
        // The overrides hand out the same store and dialogs that the fixture holds, so a test can
        // add events or queue answers from outside the page.
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            diagnosticStoreProvider.overrideWithValue(store), fileDialogsProvider.overrideWithValue(dialogs)});
        container->read(signedInUserProvider)->setState(QStringLiteral("7"));
    }

    void TearDown() override {
        // The window holds a raw pointer to the container, so it has to go first.
        root.reset();
        container.reset();
        TestServiceTest::TearDown();
    }

    // Listening without a port number lets the system pick a free one. Closing the server again
    // leaves a port on which nothing listens, so a check aimed at it fails while connecting.
    static int closedPort() {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost);
        const int port = server.serverPort();
        server.close();
        return port;
    }

    DiagnosticPageOptions optionsFor(int port) {
        const HttpsOrigin origin{QStringLiteral("127.0.0.1"), port};
        DiagnosticPageOptions options;
        options.check = ConnectionCheckOptions{.config = ApiConfig(origin, origin)};
        // The text is recorded even when the copy is reported as failed, and the flag is read at
        // each call, so a test can flip it while the page is open.
        options.clipboard = [this](const QString& text) {
            copied = text;
            return clipboardWorks;
        };
        return options;
    }

    // Shows a page checking `port` (the service's by default) in a window of `width`.
    DiagnosticPage* showPage(std::optional<int> port = std::nullopt, int width = 820, int height = 1100,
                             AppThemePreset preset = AppThemePreset::classicLight,
                             QLocale locale = QLocale(QLocale::Chinese, QLocale::China)) {
        // Replaces the window of an earlier call and deletes the page in it, so a test may call
        // this in a loop but must drop the old page pointer.
        root = std::make_unique<QWidget>();
        root->setLocale(locale);
        AppTheme::apply(root.get(), AppThemeFactory::build(preset));
        setAppProviderContainer(root.get(), container.get());
        auto* layout = new QVBoxLayout(root.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto* page = new DiagnosticPage(store, optionsFor(port.value_or(service().port())));
        layout->addWidget(page);
        root->resize(width, height);
        root->show();
        // EXPECT, because the fatal ASSERT macros return without a value and cannot be used in a
        // function that returns a pointer.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(root.get()));
        return page;
    }

    template <typename W = QWidget>
    W* find(const char* name) const {
        return root->findChild<W*>(QString::fromLatin1(name));
    }
    QString text(const char* name) const {
        const QLabel* label = find<QLabel>(name);
        return label ? label->text() : QString();
    }
    void click(const char* name) { QTest::mouseClick(find<QPushButton>(name), Qt::LeftButton); }
    // Returns at once when no check is running, so the click that starts one has to come first.
    static void waitForCheck(DiagnosticPage* page) {
        EXPECT_TRUE(QTest::qWaitFor([page] { return !page->check().running; }, 20000));
    }
    QStringList resultLabels() const {
        QStringList labels;
        for (const QLabel* label : root->findChildren<QLabel*>(QStringLiteral("diagnostic-result-label"))) {
            labels << label->text();
        }
        return labels;
    }

    // Declared before the store and so destroyed after it, because the store's folder callback
    // reads this path.
    QTemporaryDir support;
    std::shared_ptr<DiagnosticStore> store;
    std::shared_ptr<ScriptedFileDialogs> dialogs = std::make_shared<ScriptedFileDialogs>();
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<QWidget> root;
    QString copied;
    bool clipboardWorks = true;
};

}  // namespace verdane::test
