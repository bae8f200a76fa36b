#include "app/app_start_up.h"

#include "app/app_start_values.h"
#include "app/app_wiring.h"
#include "app/legal_document_openers.h"
#include "app/my_app.h"
#include "core/diagnostics/diagnostic_store.h"
#include "core/di/provider.h"
#include "core/icons/verdane_icons.h"
#include "core/localization/localization_service.h"
#include "core/localization/topic_texts.h"
#include "core/platform/api_config.h"
#include "core/platform/logging.h"
#include "core/platform/start_up_heap.h"
#include "core/storage/preferences_store.h"
#include "core/theme/app_system_ui.h"
#include "features/read_aloud/application/read_aloud_start_up.h"

#include <QApplication>
#include <QDebug>
#include <QEvent>
#include <QFontMetricsF>
#include <QMessageBox>
#include <QThreadPool>
#include <QTimer>

namespace verdane {
namespace {

// Which step is running, for the error shown when one fails.
struct StepTracker {
    QString current;
    void begin(const char* step) { current = QString::fromLatin1(step); }
};

QString describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// The icon font and the text tables load on first use; loading them here, on
// workers, lets that overlap the first steps on this thread.
void prepareFirstPage() {
    preloadVerdaneIconFonts();
    QThreadPool::globalInstance()->start(
        [] { privacyNoticeText(lookupAppLocalizations(supported_locales::english), QStringLiteral("noticeTitle")); });
    // The first text in the app's font, Latin or Chinese, asks the font
    // configuration for the families that draw what the font lacks. The font
    // database keeps those lists for the whole process, so a worker asks first,
    // once the icon font's load (which waits for the font configuration) has
    // filled the database.
    QThreadPool::globalInstance()->start([] {
        verdaneIconFont(1);
        const QFontMetricsF metrics(QGuiApplication::font());
        metrics.averageCharWidth();
        metrics.horizontalAdvance(QStringLiteral("中"));
    });
}

// Ends the heap's start-up reserve once the window has painted its first frame.
class FirstFrameWatch : public QObject {
public:
    static void install(QWidget* window) { window->installEventFilter(new FirstFrameWatch(window)); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            deleteLater();
            // After the frame: the paint still draws into memory the reserve holds.
            QTimer::singleShot(0, &endStartUpHeapReserve);
        }
        return false;
    }

private:
    using QObject::QObject;
};

void showFailure(RunningApp& app, const StartUpOptions& options, const QString& step, const QString& error) {
    qCDebug(lcApp).noquote() << "Unable to start: " + step + ": " + error;
    // Closing the last window must not end the process with success.
    QApplication::setQuitOnLastWindowClosed(false);
    auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Verdane"),
                                QStringLiteral("Verdane could not start: the step \"%1\" failed.").arg(step));
    box->setObjectName(QStringLiteral("start-up-failure"));
    box->setInformativeText(error);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, box, [exit = options.exit] { exit(1); });
    app.failure = box;
    box->open();
    endStartUpHeapReserve();
}

}  // namespace

QCoro::Task<> startApplication(RunningApp& app, StartUpOptions options) {
    StepTracker step;
    std::exception_ptr failure;
    try {
        // The first page waits for the font configuration, which the icon
        // fonts' worker loads: it starts before anything else on this thread.
        prepareFirstPage();

        // 1. The UI binding is the running QApplication.
        step.begin("register licence notices");
        app.licenses.addSource(bundledLicenseSource());

        step.begin("initialise the diagnostics store");
        DiagnosticStoreOptions diagnosticOptions;
        diagnosticOptions.apiBaseAddress = ApiConfig::fromEnvironment().apiBaseUrl();
        auto diagnostics = std::make_shared<DiagnosticStore>(std::move(diagnosticOptions));
        auto initializing = diagnostics->initialize();
        // The preferences are read on a worker while the store reads its file.
        auto opening = PreferencesStore::open();
        co_await std::move(initializing);

        step.begin("open the preferences");
        std::shared_ptr<PreferencesStore> preferences = co_await std::move(opening);

        step.begin("normalise the read-aloud preferences");
        auto readAloudReading = readStartUpReadAloudPreferences(preferences);
        const ReadAloudPreferences readAloud = co_await std::move(readAloudReading);

        step.begin("resolve the display settings");
        const QSizeF display = options.displaySize();
        // The mobile display-mode block (orientations, storing the settings) never runs on the desktop.

        step.begin("read the stored appearance and locale");
        AppStartValues values = AppStartValues::read(*preferences, display);
        values.readAloudPreferences = readAloud;

        step.begin("initialise the system bars");
        try {
            const auto theme = AppThemeFactory::build(values.preset);
            auto systemBars = AppSystemUi::initializeAndroid(theme->scheme.surface, theme->brightness);
            co_await std::move(systemBars);
        } catch (const std::exception& error) {
            qCDebug(lcApp).noquote() << "Unable to initialize Android system bars: " + QString::fromUtf8(error.what());
        }

        step.begin("show the root view");
        app.container = std::make_unique<ProviderContainer>(
            appOverrides({.preferences = preferences, .values = values, .diagnostics = diagnostics}));
        app.window = std::make_unique<MyApp>(*app.container, appLegalDocumentOpeners());
        app.window->resize(1280, 800);
        FirstFrameWatch::install(app.window.get());
        app.window->show();

        // Nothing on the first page needs it, so it runs behind the first frame.
        step.begin("clear the retired voice cache");
        auto clearingVoices = clearRetiredVoiceCacheAtStartUp();
        co_await std::move(clearingVoices);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        app.window.reset();
        showFailure(app, options, step.current, describe(failure));
    }
}

}  // namespace verdane
