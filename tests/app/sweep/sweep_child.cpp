/*
 * Runs the page sweep for one state (window size, locale, online or offline): it starts the app on
 * a temporary home, signs in, visits each given route and writes what it finds to a tab-separated
 * report. The app reaches the service through a relay, which is stopped after the sign-in for an
 * offline state. ServiceWatch sits in the HTTP client's chain; it tells settle() which requests
 * are open and tells the language check which texts are service data. Each visit navigates,
 * settles, checks the page, then lets DialogOpener open its controls one by one, and each thing
 * opened is settled and checked in turn.
 */
#include "tests/app/sweep/sweep_child.h"

#include "app/app_router_provider.h"
#include "app/app_start_values.h"
#include "app/app_wiring.h"
#include "app/my_app.h"
#include "core/diagnostics/diagnostic_store.h"
#include "core/di/provider.h"
#include "core/file/dialogs/file_service_providers.h"
#include "core/navigation/app_router.h"
#include "core/network/api/api_client.h"
#include "core/network/api/api_client_providers.h"
#include "core/network/api/interceptor.h"
#include "core/network/http/http_client.h"
#include "core/platform/api_config.h"
#include "core/storage/preferences_store.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/application/auth_providers.h"
#include "tests/app/sweep/sweep_checks.h"
#include "tests/app/sweep/sweep_dialogs.h"
#include "tests/support/async.h"
#include "tests/support/scripted_file_dialogs.h"
#include "tests/support/tcp_relay.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QRegularExpression>
#include <QUrl>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <map>
#include <time.h>
#include <stdexcept>

namespace verdane::sweep {
namespace {

// Counted from the last round of settle() in which a request was still open, not from the start of
// the wait.
constexpr int settleDeadlineMs = 2000;
// A read the service does not answer is retried after 1, 2 and 3 s before it
// fails for its page: a request may wait that long, and a little more.
constexpr int requestDeadlineMs = 8000;
constexpr int stallLimitMs = 250;
// The key of the serial number in a request's extra values. It comes back with the options of the
// response or failure, which is how an answer finds its entry in pending_.
const char* const requestTag = "sweepRequest";
const QRegularExpression markupTag(QStringLiteral("<[^>]*>"));

// Keeps every text the service answered with (service data, in whatever
// language it came), and which requests still wait for the service. Two steps
// of the client's chain: the last request step sees what goes to the
// transport, the first response and failure step sees every answer before any
// other step turns it into something else.
class ServiceWatch {
public:
    class Sent : public Interceptor {
    public:
        explicit Sent(ServiceWatch& watch) : watch_(watch) {}
        QCoro::Task<RequestResult> onRequest(HttpRequestOptions options) override {
            // A retry goes out with the request it retries: it keeps its place in the list.
            const QString tag = QString::fromLatin1(requestTag);
            // Serials start at 1. A second request gets 2, while a retry of the first still
            // carries 1.
            const qint64 serial = options.extra.contains(tag) ? options.extra.value(tag).toLongLong() : ++watch_.serial_;
            options.extra.insert(tag, serial);
            // The change feed's long poll waits for changes by design, and streams run on.
            if (!options.path.contains(QLatin1String("/sync/wait")) && !options.path.endsWith(QLatin1String("/stream"))) {
                watch_.pending_.emplace(serial, options.method + QLatin1Char(' ') + options.path);
            }
            co_return options;
        }

    private:
        ServiceWatch& watch_;
    };
    class Answered : public Interceptor {
    public:
        explicit Answered(ServiceWatch& watch) : watch_(watch) {}
        // The request is settled here whatever its body is, but texts are taken from JSON bodies
        // alone.
        QCoro::Task<ResponseResult> onResponse(HttpResponse response) override {
            watch_.answered(response.requestOptions);
            if (const Json* json = std::get_if<Json>(&response.data)) {
                watch_.collect(*json);
            }
            co_return response;
        }
        // Takes the texts of an error body but leaves the request open, since a later step may
        // still retry it. A failure without a response, such as a lost connection, has no body to
        // read.
        QCoro::Task<FailureResult> onError(HttpClientException failure) override {
            if (failure.response()) {
                if (const Json* json = std::get_if<Json>(&failure.response()->data)) {
                    watch_.collect(*json);
                }
            }
            co_return failure;
        }

    private:
        ServiceWatch& watch_;
    };

    // The last failure step sees only what no step turned into an answer or a retry: the
    // request has then failed for its caller.
    class Failed : public Interceptor {
    public:
        explicit Failed(ServiceWatch& watch) : watch_(watch) {}
        QCoro::Task<FailureResult> onError(HttpClientException failure) override {
            watch_.answered(failure.requestOptions());
            co_return failure;
        }

    private:
        ServiceWatch& watch_;
    };

    // Puts the steps around the client's own.
    void install(HttpClient& client) {
        // A copy, because the client's list changes while the loop removes the steps; the shared
        // pointers also keep the steps alive until they are added again.
        const std::vector<std::shared_ptr<Interceptor>> steps = client.interceptors();
        for (const std::shared_ptr<Interceptor>& step : steps) {
            client.removeInterceptor(step);
        }
        // The chain ends up as answered, the client's own steps in their old order, sent, failed.
        // With another order, texts could be collected after a step has changed them, or a request
        // counted as failed while a retry is still to come.
        client.addInterceptor(answered_);
        for (const std::shared_ptr<Interceptor>& step : steps) {
            client.addInterceptor(step);
        }
        client.addInterceptor(sent_);
        client.addInterceptor(failed_);
        // Entries of an earlier client would keep settle() waiting for answers that no longer
        // come. The texts in seen_ stay: after the offline restart, pages may still show what the
        // service sent before.
        pending_.clear();
    }

    // Joins the texts again only when their number has changed, which is enough because seen_ only
    // grows. The reference stays valid as long as the watch, but a later call may change the text
    // behind it.
    const QString& texts() {
        if (joinedCount_ != seen_.size()) {
            text_ = QStringList(seen_.begin(), seen_.end()).join(QLatin1Char('\n'));
            joinedCount_ = seen_.size();
        }
        return text_;
    }
    // In the order the requests were first sent, with equal method and path named once.
    QStringList pending() const {
        QStringList out;
        for (const auto& [serial, what] : pending_) {
            out.push_back(what);
        }
        out.removeDuplicates();
        return out;
    }

private:
    void answered(const HttpRequestOptions& options) {
        // A request without the tag gives 0, which no entry uses, so nothing is erased.
        pending_.erase(options.extra.value(QString::fromLatin1(requestTag)).toLongLong());
    }
    // Walks the whole answer and keeps its string values. Object keys, numbers, booleans and nulls
    // are passed over.
    void collect(const Json& json) {
        if (json.is_string()) {
            const QString text = QString::fromStdString(json.get<std::string>());
            seen_.insert(text);
            // What a view that renders the markup shows of it is service data too; that fault is the rich-text check's.
            if (text.contains(QLatin1Char('<'))) {
                // "<b>Bold</b> title" is kept as it came and also as "Bold title".
                seen_.insert(QString(text).remove(markupTag));
            }
            // Service texts may be JSON documents of their own.
            if (text.startsWith(QLatin1Char('{')) || text.startsWith(QLatin1Char('['))) {
                // A text such as "[note] call back" starts like JSON but does not parse. It has
                // been kept as a plain text above, so the error needs no handling.
                try {
                    collect(Json::parse(text.toStdString()));
                } catch (const std::exception&) {
                }
            }
        } else if (json.is_object() || json.is_array()) {
            for (const Json& value : json) {
                collect(value);
            }
        }
    }

    qint64 serial_ = 0;
    std::map<qint64, QString> pending_;
    QSet<QString> seen_;
    // Starts at -1, so that the first call of texts() joins even an empty set.
    qsizetype joinedCount_ = -1;
    QString text_;
    // The steps refer back to this object and the client shares their ownership, so the watch must
    // stay at its address and outlive every client it was installed in.
    std::shared_ptr<Sent> sent_ = std::make_shared<Sent>(*this);
    std::shared_ptr<Answered> answered_ = std::make_shared<Answered>(*this);
    std::shared_ptr<Failed> failed_ = std::make_shared<Failed>(*this);
};

// The longest time the UI thread went without running its event loop: a
// timer that should fire every 5 ms, and how much the thread computed between
// two of its turns. The computing time is the measure, so that a machine busy
// with other work (CI, parallel builds) does not make a stall of a wait for a
// processor; the wall time is kept for the report.
class StallMeter : public QObject {
public:
    StallMeter() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(5);
        connect(&timer_, &QTimer::timeout, this, [this] {
            const qint64 cpu = threadCpuMs();
            const qint64 wall = clock_.restart();
            // If the thread's computing time goes from 100 to 400 ms between two turns, busiest_
            // becomes 300. The wall time is that of the same turn, not the longest wall time seen.
            if (cpu - cpu_ > busiest_) {
                busiest_ = cpu - cpu_;
                wallOfBusiest_ = wall;
            }
            cpu_ = cpu;
        });
        reset();
        timer_.start();
    }
    // Starts a new measurement. Work counts once the timer fires after it, so the event loop has
    // to run between the work and a call of busiest(); settle() sees to that.
    void reset() {
        clock_.start();
        cpu_ = threadCpuMs();
        busiest_ = 0;
        wallOfBusiest_ = 0;
    }
    qint64 busiest() const { return busiest_; }
    qint64 wallOfBusiest() const { return wallOfBusiest_; }

private:
    // Reads the clock of the calling thread, so work on pool threads does not count. Parts of a
    // millisecond are cut off: 1 s and 250,900,000 ns give 1250.
    static qint64 threadCpuMs() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
    }

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 cpu_ = 0;
    qint64 busiest_ = 0;
    qint64 wallOfBusiest_ = 0;
};

// Appends lines of the form kind, route and an optional text, separated by tabs. Throws when the
// file cannot be opened, so a sweep does not run without a report.
class Report {
public:
    explicit Report(const QString& path) : file_(path) {
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Append)) {
            throw std::runtime_error("cannot write the sweep report " + path.toStdString());
        }
    }
    void line(const QString& kind, const QString& route, const QString& what = {}) {
        QString text = kind + QLatin1Char('\t') + route;
        if (!what.isEmpty()) {
            // Fault texts may quote what a widget shows, line breaks included; a tab or line feed
            // left in would split the line or its fields.
            text += QLatin1Char('\t') + QString(what).replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        }
        file_.write((text + QLatin1Char('\n')).toUtf8());
        // Each line reaches the file at once, so if the process dies during a page, the last
        // "begin" and "step" lines tell where.
        file_.flush();
    }

private:
    QFile file_;
};

// Every locale but the two Chinese ones counts as English.
UiLanguage languageOf(const QString& locale) {
    if (locale == QLatin1String("zh_CN")) {
        return UiLanguage::simplifiedChinese;
    }
    if (locale == QLatin1String("zh_TW")) {
        return UiLanguage::traditionalChinese;
    }
    return UiLanguage::english;
}

class SweepChild {
public:
    explicit SweepChild(const SweepChildOptions& options)
        : options_(options), report_(options.reportPath), allowList_(LanguageAllowList::load(options.allowListPath)) {
        if (!home_.isValid()) {
            throw std::runtime_error("no temporary home");
        }
        // The home and the origins must be in the environment before run() opens the preferences
        // and reads the API address.
        qputenv("VERDANE_HOME", home_.path().toUtf8());
        // The origin has to name its port: QUrl::port() gives -1 without one, not the default port
        // of the scheme.
        relay_ = std::make_unique<test::TcpRelay>(quint16(QUrl(options.origin).port()));
        if (!relay_->start()) {
            throw std::runtime_error("the relay to the service could not listen");
        }
        useOrigin(relay_->origin());
    }
    // The window was made with a reference to the container, so it goes first. Closing the
    // container then waits for the preferences to be written while the temporary home still
    // exists.
    ~SweepChild() {
        window_.reset();
        closeContainer();
    }

    // The order matters: the preferences are written before a container reads them, and the
    // sign-in needs the service, so even an offline state begins online. The window comes last,
    // because an offline state replaces the container.
    void run() {
        writePreferences();
        openContainer();
        signIn();
        if (!options_.state.online) {
            // The next start finds the service gone; the stored sign-in stays.
            closeContainer();
            // The app's origin still points at the stopped relay, so its requests now fail while
            // the service itself runs on.
            relay_->stop();
            openContainer();
            if (!container_->read(authControllerProvider)->state().isLoggedIn) {
                throw std::runtime_error("the stored sign-in was not restored offline");
            }
        }
        window_ = std::make_unique<MyApp>(*container_, LegalDocumentOpeners{});
        window_->resize(options_.state.window);
        window_->show();
        if (!QTest::qWaitForWindowExposed(window_.get())) {
            throw std::runtime_error("the window was never shown");
        }
        // Lets the start page finish. Its result is dropped, since no route of the sweep has been
        // asked for yet.
        settle();
        for (const QString& route : options_.routes) {
            visit(route);
        }
    }

private:
    void useOrigin(const QString& origin) {
        qputenv("VERDANE_API_ORIGIN", origin.toUtf8());
        qputenv("VERDANE_MEDIA_ORIGIN", origin.toUtf8());
    }

    void writePreferences() {
        auto preferences = test::await(PreferencesStore::open());
        // "zh_CN" gives the language zh and the country CN; "en" has a single part, so no country
        // is stored.
        const QStringList parts = options_.state.locale.split(QLatin1Char('_'));
        test::await(preferences->setString(QStringLiteral("language_code"), parts.value(0)));
        if (parts.size() > 1) {
            test::await(preferences->setString(QStringLiteral("country_code"), parts.value(1)));
        }
        test::await(preferences->setString(QStringLiteral("privacy_notice_accepted_revision"), QStringLiteral("2026-10-19")));
        // openContainer() opens the preferences anew, so these values must have been written by
        // then.
        test::await(preferences->written());
    }

    void openContainer() {
        prefs_ = test::await(PreferencesStore::open());
        auto diagnostics = std::make_shared<DiagnosticStore>(
            DiagnosticStoreOptions{.apiBaseAddress = ApiConfig::fromEnvironment().apiBaseUrl()});
        test::await(diagnostics->initialize());
        AppStartValues values = AppStartValues::read(*prefs_, QSizeF(options_.state.window));
        values.elegantMotion = false;
        std::vector<ProviderOverride> overrides =
            appOverrides({.preferences = prefs_, .values = values, .diagnostics = diagnostics});
        // No real file dialog opens in a sweep.
        overrides.push_back(fileDialogsProvider.overrideWithValue(std::make_shared<test::ScriptedFileDialogs>()));
        overrides.push_back(imagePickerProvider.overrideWithValue(std::make_shared<test::ScriptedImagePicker>()));
        container_ = std::make_unique<ProviderContainer>(std::move(overrides));
        // Comes before the wait for the restored sign-in, so that requests made while restoring
        // already pass through the watch.
        watch_->install(*container_->read(apiClientProvider)->httpClient());
        test::await(container_->read(authControllerProvider)->restored());
    }
    // Does nothing for a container that is already gone, so the offline restart and the destructor
    // can both call it. The wait for the preferences comes after dispose(), to include anything
    // written while disposing.
    void closeContainer() {
        if (container_) {
            container_->dispose();
            container_.reset();
        }
        if (prefs_) {
            test::await(prefs_->written());
        }
    }

    void signIn() {
        auto auth = container_->read(authControllerProvider);
        test::await(auth->loginWithPassword(options_.userPhone, options_.userPassword));
        if (!auth->state().isLoggedIn) {
            throw std::runtime_error("the sweep's account could not sign in");
        }
    }

    // Spins until nothing waits for the service, nothing turns and no dialog
    // moves, for a tenth of a second; otherwise what still went on 2 s after
    // the last answer came, or which requests got none in 8 s.
    std::optional<QString> settle() {
        // Runs over the whole wait and is not restarted for each request: one sent after 7 s has
        // about 1 s left when nothing else ends the wait.
        QElapsedTimer since;
        since.start();
        QElapsedTimer lastAnswer;
        lastAnswer.start();
        QElapsedTimer quiet;
        bool isQuiet = false;
        while (true) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            // processEvents() does not deliver deferred deletes. Without this line, widgets given
            // to deleteLater() would stay around and could still be found by the checks.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            const QStringList pending = watch_->pending();
            const QList<QWidget*> windows = shownWindows();
            const QStringList busy = busyIndicators(windows);
            // Work on the thread pool counts as moving too, as it may still change the page
            // without any request being open.
            const bool moving = dialogsMoving() || QThreadPool::globalInstance()->activeThreadCount() > 0;
            if (pending.isEmpty() && busy.isEmpty() && !moving) {
                if (!isQuiet) {
                    // The tenth of a second starts with the first quiet round and starts over
                    // after any round that was not quiet, so an answer that leads to another
                    // request does not end the wait.
                    quiet.start();
                    isQuiet = true;
                }
                if (quiet.elapsed() >= 100) {
                    return std::nullopt;
                }
            } else {
                isQuiet = false;
            }
            if (!pending.isEmpty()) {
                if (since.elapsed() > requestDeadlineMs) {
                    return QStringLiteral("not settled in 8 s: no answer yet to ") + pending.join(QStringLiteral(", "));
                }
                // Restarted in each round with an open request, so it measures the time since the
                // last of them was answered. A ring still turning 2 s after that is reported.
                lastAnswer.start();
            } else if (lastAnswer.elapsed() > settleDeadlineMs) {
                if (!busy.isEmpty()) {
                    return busy.join(QStringLiteral("; ")) + QStringLiteral(" after every answer came");
                }
                return QStringLiteral("not settled in 2 s: a dialog still moves or background work runs");
            }
        }
    }
    static bool dialogsMoving() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* route = qobject_cast<AppDialogRoute*>(w);
            // A dialog moves while it closes or until its opening transition has reached 1.0.
            if (route && route->isVisible() && (route->closing() || route->transitionValue() < 1.0)) {
                return true;
            }
        }
        return false;
    }

    // The checks on whatever is shown now; `where` names it in the report.
    void checkShown(const QString& route, const QString& where) {
        const QString prefix = where.isEmpty() ? QString() : where + QStringLiteral(": ");
        QList<QWidget*> windows = shownWindows();
        if (!where.isEmpty()) {
            // A dialog or menu is checked by itself: the page under it had its turn.
            QList<QWidget*> opened;
            for (QWidget* window : windows) {
                // The pointers are compared and not followed, as a window from before the step may
                // be gone by now.
                if (!windowsBeforeStep_.contains(window)) {
                    opened.push_back(window);
                }
            }
            // A control that leads to another page opens no new window; then everything shown is
            // checked.
            if (!opened.isEmpty()) {
                windows = opened;
            }
        }
        // Built after settling, so the texts of this page's own answers are among the service
        // data.
        const SweepContext context{.language = languageOf(options_.state.locale),
                                   .allowList = &allowList_,
                                   .serviceTexts = &watch_->texts()};
        QStringList faults;
        faults += controlsOutOfReach(windows);
        faults += textsInTheWrongLanguage(windows, context);
        faults += placeholderPages(windows);
        faults += markupRenderedAsRichText(windows);
        // Snack bars belong to whatever background work showed them, not to this page.
        for (const QString& fault : textsInTheWrongLanguage(snackBarTexts(windows), context)) {
            report_.line(QStringLiteral("fault"), QStringLiteral("(snack bars)"), fault);
        }
        // Last: it flips every checkable and back.
        faults += checkablesWithoutCheckedLook(windows);
        // Two widgets with the same fault give one line, and sorting keeps the order of widgets
        // out of the report.
        faults.removeDuplicates();
        faults.sort();
        if (where.isEmpty()) {
            // Kept without a prefix, so that faults found later under a dialog can be compared
            // with them. The page must therefore be checked before anything on it is opened.
            pageFaults_ = QSet<QString>(faults.begin(), faults.end());
        }
        for (const QString& fault : faults) {
            // What the page under a dialog shows was reported for the page already.
            if (where.isEmpty() || !pageFaults_.contains(fault)) {
                report_.line(QStringLiteral("fault"), route, prefix + fault);
            }
        }
    }

    // Settles what was opened and reports what it left undone.
    void settleAndMeasure(const QString& route, const QString& where) {
        const QString prefix = where.isEmpty() ? QString() : where + QStringLiteral(": ");
        // A page that does not settle is reported and still goes on to the checks.
        if (const std::optional<QString> problem = settle()) {
            report_.line(QStringLiteral("fault"), route, prefix + *problem);
        }
        if (stall_.busiest() > stallLimitMs) {
            // The fault names just the limit, so its text is the same in every run; the measured
            // times go into the separate "info" line.
            report_.line(QStringLiteral("fault"), route,
                         prefix + QStringLiteral("stall: the UI thread computed over %1 ms without a turn of its event loop")
                                      .arg(stallLimitMs));
            report_.line(QStringLiteral("info"), route,
                         prefix + QStringLiteral("stall of %1 ms computing, %2 ms in all").arg(stall_.busiest()).arg(stall_.wallOfBusiest()));
        }
    }

    void visit(const QString& route) {
        current_ = route;
        report_.line(QStringLiteral("begin"), route);
        closeOverlays();
        // Whatever is still unsettled here belongs to the page before, so the result is dropped.
        settle();
        auto router = container_->read(goRouterProvider);
        // Reset right before navigating, so that building the page counts and closing the old
        // dialogs does not.
        stall_.reset();
        router->go(route);
        if (router->path() != route) {
            // Its own route checks where it lands.
            report_.line(QStringLiteral("info"), route, QStringLiteral("goes to ") + router->path());
            report_.line(QStringLiteral("end"), route);
            return;
        }
        settleAndMeasure(route, {});
        checkShown(route, {});
        listButtons(route, {});
        // The first callback runs before a control is used: it notes the windows already shown and
        // restarts the stall meter, which openedSomething() relies on to tell new windows from old
        // and to measure this step alone.
        DialogOpener opener(
            *router, route,
            [this, route](const QString& where) {
                report_.line(QStringLiteral("step"), route, where);
                const QList<QWidget*> shown = shownWindows();
                windowsBeforeStep_ = QSet<QWidget*>(shown.begin(), shown.end());
                stall_.reset();
            },
            [this](const QString& where) { openedSomething(where); }, skipsOf(route));
        for (const DialogOpener::Opened& opened : opener.openEach()) {
            if (!opened.problem.isEmpty()) {
                report_.line(QStringLiteral("info"), route, opened.where + QStringLiteral(": ") + opened.problem);
            }
        }
        // A control used during the visit may have ended the session, and the routes after this
        // one would then be swept signed out. Offline there is no service to sign in to again, so
        // only the fault is written.
        if (!container_->read(authControllerProvider)->state().isLoggedIn) {
            report_.line(QStringLiteral("fault"), route, QStringLiteral("signed out after the visit"));
            closeOverlays();
            if (options_.state.online) {
                signIn();
            }
        }
        report_.line(QStringLiteral("end"), route);
    }

    // For whoever extends the sweep: which buttons are shown, and where.
    void listButtons(const QString& route, const QString& where) {
        if (!qEnvironmentVariableIsSet("VERDANE_SWEEP_LIST_BUTTONS")) {
            return;
        }
        for (QWidget* window : shownWindows()) {
            for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
                // findChildren() also goes into dialogs that are children of this window; their
                // buttons are listed with their own window instead.
                if (button->isVisible() && button->window() == window) {
                    const QRect at(button->mapTo(window, QPoint(0, 0)), button->size());
                    report_.line(QStringLiteral("info"), route,
                                 where + QStringLiteral(" ") + describe(button) +
                                     QStringLiteral(" at %1,%2 %3x%4").arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height()) +
                                     QStringLiteral(" in ") + describe(window) +
                                     QStringLiteral(" %1x%2").arg(window->width()).arg(window->height()));
                }
            }
        }
    }

    // What one control opened (a dialog, a menu, another page) has been
    // settled and checked.
    void openedSomething(const QString& where) {
        // Made-up ids differ from run to run; the report names the page, not the id.
        static const QRegularExpression uuid(
            QStringLiteral("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}"));
        const QString named = QString(where).replace(uuid, QStringLiteral(":id"));
        QStringList windows;
        for (QWidget* window : shownWindows()) {
            windows.push_back(describe(window));
        }
        // Written before settling, so that the report names what was opened even if the next steps
        // do not finish.
        report_.line(QStringLiteral("opened"), currentRoute(), named + QStringLiteral(" (windows: ") + windows.join(QStringLiteral(", ")) + QLatin1Char(')'));
        settleAndMeasure(currentRoute(), named);
        listButtons(currentRoute(), named);
        checkShown(currentRoute(), named);
    }
    QString currentRoute() const { return current_; }
    // A skip is a route, a tab and the control to leave alone: "/home<TAB>Delete" gives "Delete"
    // for the route /home and nothing for others.
    QStringList skipsOf(const QString& route) const {
        QStringList out;
        for (const QString& skip : options_.skips) {
            if (skip.section(QLatin1Char('\t'), 0, 0) == route) {
                out.push_back(skip.section(QLatin1Char('\t'), 1));
            }
        }
        return out;
    }

    // Closing one dialog may bring up another, so it looks again after each round until nothing
    // was open. Five rounds are the limit, so a dialog that refuses to close cannot hold up the
    // sweep for ever.
    static void closeOverlays() {
        for (int round = 0; round < 5; ++round) {
            bool any = false;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* route = qobject_cast<AppDialogRoute*>(w); route && route->isVisible() && !route->closing()) {
                    route->dismiss();
                    any = true;
                } else if (w->isVisible() && (w->windowFlags() & Qt::Popup) == Qt::Popup) {
                    // Qt::Popup is made of several bits and shares one with every ordinary window,
                    // so the test above compares the whole value; otherwise the app's own window
                    // would be closed here.
                    w->close();
                    any = true;
                }
            }
            test::runPendingEvents();
            if (!any) {
                break;
            }
        }
    }

    SweepChildOptions options_;
    std::unique_ptr<test::TcpRelay> relay_;
    Report report_;
    LanguageAllowList allowList_;
    QTemporaryDir home_;
    std::shared_ptr<PreferencesStore> prefs_;
    // Declared before the container and so destroyed after it, because the client's steps refer to
    // the watch.
    std::shared_ptr<ServiceWatch> watch_ = std::make_shared<ServiceWatch>();
    std::unique_ptr<ProviderContainer> container_;
    std::unique_ptr<MyApp> window_;
    StallMeter stall_;
    QString current_;
    QSet<QString> pageFaults_;
    QSet<QWidget*> windowsBeforeStep_;
};

}  // namespace

// Gives, for example, "1280x800/zh_CN/online", the form that parse() reads back.
QString SweepState::key() const {
    return QStringLiteral("%1x%2/%3/%4")
        .arg(window.width())
        .arg(window.height())
        .arg(locale, online ? QStringLiteral("online") : QStringLiteral("offline"));
}

// Gives nothing unless there are three parts, both sizes are numbers and the last part is one of
// the two known words. "1280/en/online" fails because its missing height does not convert. The
// locale is taken as it stands.
std::optional<SweepState> SweepState::parse(const QString& key) {
    const QStringList parts = key.split(QLatin1Char('/'));
    if (parts.size() != 3) {
        return std::nullopt;
    }
    const QStringList size = parts[0].split(QLatin1Char('x'));
    bool okWidth = false;
    bool okHeight = false;
    SweepState state{.window = QSize(size.value(0).toInt(&okWidth), size.value(1).toInt(&okHeight)),
                     .locale = parts[1],
                     .online = parts[2] == QLatin1String("online")};
    if (!okWidth || !okHeight || (parts[2] != QLatin1String("online") && parts[2] != QLatin1String("offline"))) {
        return std::nullopt;
    }
    return state;
}

// Two sizes, three locales and two connection states make 12, with the connection changing
// fastest.
QList<SweepState> allSweepStates() {
    QList<SweepState> states;
    for (const QSize size : {QSize(1280, 800), QSize(600, 760)}) {
        for (const char* locale : {"en", "zh_CN", "zh_TW"}) {
            for (const bool online : {true, false}) {
                states.push_back({.window = size, .locale = QString::fromLatin1(locale), .online = online});
            }
        }
    }
    return states;
}

// Errors in setting up, such as a failed sign-in or a window that is not shown, leave as
// exceptions for the caller; faults of pages go to the report instead.
void runSweepChild(const SweepChildOptions& options) {
    SweepChild child(options);
    child.run();
}

}  // namespace verdane::sweep
