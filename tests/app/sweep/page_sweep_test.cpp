// The page sweep: every route of the app's route table, and what the controls
// of each page's app bar open, in every state of the matrix (two window
// sizes, three languages, online and offline), each state in a child process
// of this executable so that a crash names its route. Prints a table of the
// routes and states that fail and why.
//
// For a part of the matrix while working on a fault:
//   VERDANE_SWEEP_STATES=600x760/zh_CN/offline,1280x800/en/online
//   VERDANE_SWEEP_ROUTES=/agent-center,/settings
//   VERDANE_SWEEP_JOBS=2 (children at once)
#include "app/app_router_provider.h"
#include "core/navigation/app_router.h"
#include "core/network/api/api_client.h"
#include "core/network/api/api_client_providers.h"
#include "features/goals/domain/entities/goal_entities.h"
#include "features/verdane/domain/entities/verdane_requests.h"
#include "tests/app/sweep/sweep_child.h"
#include "tests/app/sweep/sweep_routes.h"
#include "tests/support/signed_in_app.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>

namespace verdane {
namespace {

// Holds the key of the state a child has to run, such as 600x760/zh_CN/offline. Whether it is set
// is what tells a child from an ordinary run of the test program.
const char* const childVariable = "VERDANE_SWEEP_CHILD_STATE";
// Shared by the accounts of all states: the parent signs in with it to write records, and the
// children get it for their own sign-in. It has to match the literal in addAccounts().
const QString password = QStringLiteral("secret1");
// A child that adds nothing to its report for this long is taken for stuck and killed.
constexpr qint64 hangAfterMs = 45000;

// Counts from one and pads to four digits, so the number for index 0 ends in 0001 and the one for
// index 11 in 0012.
QString phoneOfState(int index) { return QStringLiteral("1390000%1").arg(index + 1, 4, 10, QLatin1Char('0')); }

// An unset variable gives an empty list, which the sweep takes as no filter. Empty entries are
// dropped, but entries are not trimmed, so they have to be written without spaces after the
// commas.
QStringList listFromEnvironment(const char* name) {
    return qEnvironmentVariable(name).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// What the sweep found: per route, per state, the faults.
using Findings = std::map<QString, std::map<QString, QStringList>>;

class PageSweepTest : public test::SignedInAppTest {
protected:
    // One account per state, so that what a state's clicks change stays in it.
    void addAccounts(int count) {
        // The list is handed over whole: u1 first, then one account per state. Index 0 becomes
        // sweep1 with the number from phoneOfState(0), the same function the sign-ins use.
        Json users = Json::array();
        users.push_back(Json{{"userId", "u1"}, {"phoneNumber", "13800000001"}, {"password", "secret1"}, {"username", "Ann"}});
        for (int i = 0; i < count; ++i) {
            users.push_back(Json{{"userId", "sweep" + std::to_string(i + 1)},
                                 {"phoneNumber", phoneOfState(i).toStdString()},
                                 {"password", "secret1"},
                                 {"username", "Sweeper " + std::to_string(i + 1)}});
        }
        service().setState(QStringLiteral("auth"), Json{{"users", users}});
    }

    // The signed-in account's records, written through the app's own client as
    // the app writes them: English texts, some carrying markup.
    QStringList seedRecords(sweep::RouteValues& values) {
        // Problems are gathered, not asserted, so a refused record becomes a line in the table and
        // the sweep still runs.
        QStringList problems;
        auto client = container().read(apiClientProvider);
        const auto post = [&](const QString& path, const Json& body) -> Json {
            try {
                const HttpResponse response = test::await(client->post(path, body));
                const Json& json = response.json();
                // Success is judged by the body: it has to be an object whose code is 200. Other
                // answers are noted with their first 120 characters, and the null returned for
                // them makes the code below leave out what depends on the record.
                if (!json.is_object() || json.value("code", Json()) != Json(200)) {
                    problems.push_back(QStringLiteral("seeding %1 answered %2").arg(path, QString::fromStdString(json.dump()).left(120)));
                    return Json();
                }
                return json.value("data", Json());
            } catch (const std::exception& error) {
                problems.push_back(QStringLiteral("seeding %1 failed: %2").arg(path, QString::fromUtf8(error.what())));
                return Json();
            }
        };
        const auto get = [&](const QString& path) -> Json {
            try {
                const HttpResponse response = test::await(client->get(path));
                // A body that is not an object makes value() throw, so it ends up in the catch
                // below and is noted as a problem as well.
                return response.json().value("data", Json());
            } catch (const std::exception& error) {
                problems.push_back(QStringLiteral("reading %1 failed: %2").arg(path, QString::fromUtf8(error.what())));
                return Json();
            }
        };
        const QString actionTitles[] = {QStringLiteral("<b>Bold</b> title of a kind act"),
                                        QStringLiteral("Helped a neighbour carry groceries"),
                                        QStringLiteral("Called my parents")};
        for (const QString& title : actionTitles) {
            domain::CreateActionRequest action;
            action.title = title;
            action.description = QStringLiteral("<h1>x</h1> It took ten minutes and made the day better.");
            post(QStringLiteral("/actions/create"), action.toJson());
        }
        domain::CreateCommitmentRequest commitment;
        commitment.content = QStringLiteral("<b>Bold</b> promise to read every evening");
        commitment.timeFrame = 24;
        post(QStringLiteral("/commitments/create"), commitment.toJson());
        for (const QString& name : {QStringLiteral("<h1>x</h1> Run a marathon"), QStringLiteral("Learn to bake bread")}) {
            CreateGoalRequest goal;
            goal.name = name;
            goal.description = QStringLiteral("Train <b>Bold</b> every week");
            post(QStringLiteral("/goals/create"), goal.toJson());
        }
        // Created before the inspiration, which refers to the tag by its id. If no tag comes back,
        // the inspiration is still written, with an empty list of tags.
        const Json tag = post(QStringLiteral("/inspirations/tags"),
                              Json{{"requestId", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()},
                                   {"name", "Garden"}});
        const Json inspiration =
            post(QStringLiteral("/inspirations"),
                 Json{{"requestId", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()},
                      {"title", "<b>Bold</b> title"},
                      {"content", "<h1>x</h1> Plant herbs along the kitchen window"},
                      {"recordedAt", QDateTime::currentMSecsSinceEpoch()},
                      {"tagIds", tag.is_object() && tag.contains("tagId") ? Json::array({tag["tagId"]}) : Json::array()}});
        // This id fills in the route of a single inspiration. The second inspiration further down
        // is there for the list, and its id is not kept.
        if (inspiration.is_object() && inspiration.value("inspirationId", Json()).is_string()) {
            values.inspirationId = QString::fromStdString(inspiration["inspirationId"].get<std::string>());
        }
        post(QStringLiteral("/inspirations"),
             Json{{"requestId", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()},
                  {"title", "Morning walk"},
                  {"content", "Walk before breakfast"},
                  {"recordedAt", QDateTime::currentMSecsSinceEpoch()},
                  {"tagIds", Json::array()}});
        post(QStringLiteral("/messages/threads"),
             Json{{"requestId", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()},
                  {"subject", "<b>Bold</b> subject"},
                  {"bodyMarkdown", "<h1>x</h1> Hello, a question about my plan."}});
        const Json checkins = get(QStringLiteral("/checkins"));
        // Points at the answer itself or, if that is an object, at an array under one of the four
        // keys; when several fit, the last one in the loop's order wins. The pointer stays valid
        // because checkins lives until the function ends.
        const Json* list = &checkins;
        if (checkins.is_object()) {
            for (const char* key : {"records", "items", "list", "checkins"}) {
                if (checkins.contains(key) && checkins[key].is_array()) {
                    list = &checkins[key];
                }
            }
        }
        if (list->is_array() && !list->empty()) {
            // Takes the id of the first check-in, preferring checkinId to id. With no check-ins,
            // or no integer under either key, values.checkinId is left as it was.
            for (const char* key : {"checkinId", "id"}) {
                if ((*list)[0].contains(key) && (*list)[0][key].is_number_integer()) {
                    values.checkinId = QString::number((*list)[0][key].get<qint64>());
                    break;
                }
            }
        }
        return problems;
    }
};

// The work of one state over all its attempts. Each attempt gets a new process, report and log,
// while remaining and skips carry over from one to the next.
struct Child {
    sweep::SweepState state;
    QString phone;
    // Routes still to be visited. collect() takes out those that ended and, unless it is worth
    // another visit, the one the child died on.
    QStringList remaining;
    // "route TAB control" that made a child die, which the next one leaves alone.
    QStringList skips;
    QString reportPath;  // of the child now running: one per attempt, so each one's log stays
    QString reportBase;
    int attempt = 0;
    // No file has this size, and a missing one counts as 0, so the first look at a new child is
    // taken as progress and restarts its clock.
    qint64 reportSize = -1;
    std::unique_ptr<QProcess> process;
    QElapsedTimer clock;
};

// Works in phases: fill the accounts, take the route list, close the parent's own application, run
// children until no state has routes left, and turn the findings into a table. The service is used
// beyond closeApp(), as the children are given its address.
TEST_F(PageSweepTest, EveryRouteInEveryStatePasses) {
    QList<sweep::SweepState> states = sweep::allSweepStates();
    const QStringList stateFilter = listFromEnvironment("VERDANE_SWEEP_STATES");
    // Accounts are made for filtered-out states too, so a state's index and its account stay the
    // same whatever part of the matrix is run.
    addAccounts(int(states.size()));

    // The records of every account, and the route list from the app's own table.
    sweep::RouteValues values;
    QStringList seedProblems;
    for (int i = 0; i < states.size(); ++i) {
        auto auth = this->auth();
        // The records are written as whoever is signed in, so the account of the round before has
        // to be signed out first.
        if (auth->state().isLoggedIn) {
            test::await(auth->logout());
        }
        test::await(auth->loginWithPassword(phoneOfState(i), password));
        ASSERT_TRUE(auth->state().isLoggedIn) << "account of state " << i;
        sweep::RouteValues mine;
        const QStringList problems = seedRecords(mine);
        // All states share one route list, so it is built with the ids of the first account, and
        // the seeding problems reported are that account's too.
        if (i == 0) {
            values = mine;
            seedProblems = problems;
        }
    }
    // Has to come before closeApp(), since the route table is read from the running application's
    // container.
    QStringList routes = sweep::sweepRoutes(container().read(goRouterProvider)->config(), values);
    closeApp();
    const QStringList routeFilter = listFromEnvironment("VERDANE_SWEEP_ROUTES");
    if (!routeFilter.isEmpty()) {
        // The given routes replace the table's list and are not compared with it, so they have to
        // be complete paths such as /settings.
        routes = routeFilter;
    }

    const QString outFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/../sweep");
    QDir().mkpath(outFolder);
    // The children's reports and logs stay beside the table for whoever reads it.
    const QString workFolder = outFolder + QStringLiteral("/children");
    // Attempts are numbered from 1 again in each run, so files of an earlier run would mix with
    // the new ones.
    QDir(workFolder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(workFolder));
    // An unset variable, text that is not a number, zero and negative values all lead to 2,
    // because qEnvironmentVariableIntValue() gives 0 for what it cannot convert.
    const int jobs = std::max(1, qEnvironmentVariableIntValue("VERDANE_SWEEP_JOBS") > 0
                                     ? qEnvironmentVariableIntValue("VERDANE_SWEEP_JOBS")
                                     : 2);

    Findings findings;
    int openings = 0;
    // Findings that belong to no route go under names in brackets: (seed) here, (start) and (end)
    // in collect(). They appear in the table of faults but not in the rows of passes, which follow
    // the route list.
    for (const QString& problem : seedProblems) {
        findings[QStringLiteral("(seed)")][QStringLiteral("all")].push_back(problem);
    }
    QList<std::shared_ptr<Child>> waiting;
    for (int i = 0; i < states.size(); ++i) {
        const QString key = states[i].key();
        if (!stateFilter.isEmpty() && !stateFilter.contains(key)) {
            continue;
        }
        auto child = std::make_shared<Child>();
        child->state = states[i];
        // Uses the index in the full list of states, not the place among the chosen ones, to get
        // the account that was filled above.
        child->phone = phoneOfState(i);
        child->remaining = routes;
        // The key's slashes would be read as folders, so 600x760/zh_CN/offline becomes
        // 600x760_zh_CN_offline.report.
        child->reportBase =
            workFolder + QLatin1Char('/') + QString(key).replace(QLatin1Char('/'), QLatin1Char('_')) + QStringLiteral(".report");
        waiting.push_back(child);
    }

    QList<std::shared_ptr<Child>> running;
    // Writes the input files of one attempt and launches this same executable with a filter for
    // the child test. The task itself travels in environment variables, which the child test reads
    // back by the same names.
    const auto start = [&](const std::shared_ptr<Child>& child) {
        // Puts the attempt's number before the ending: 600x760_en_online.report becomes
        // 600x760_en_online-1.report at the first attempt. The log, route and skip files add their
        // endings to this name.
        child->reportPath = child->reportBase.chopped(int(qstrlen(".report"))) + QStringLiteral("-%1.report").arg(++child->attempt);
        const QString routeFile = child->reportPath + QStringLiteral(".routes");
        QFile routesOut(routeFile);
        ASSERT_TRUE(routesOut.open(QIODevice::WriteOnly | QIODevice::Truncate));
        routesOut.write(child->remaining.join(QLatin1Char('\n')).toUtf8());
        // Closed before the process starts, so that the whole list is on disk when the child opens
        // it.
        routesOut.close();
        QFile skipsOut(child->reportPath + QStringLiteral(".skips"));
        // Written even when there is nothing to skip, because the child fails if it cannot open
        // the file.
        ASSERT_TRUE(skipsOut.open(QIODevice::WriteOnly | QIODevice::Truncate));
        skipsOut.write(child->skips.join(QLatin1Char('\n')).toUtf8());
        skipsOut.close();
        // The report's size serves as the sign of life and collect() reads whatever is in it, so
        // no older file may lie in its place.
        QFile::remove(child->reportPath);
        child->process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(childVariable), child->state.key());
        environment.insert(QStringLiteral("VERDANE_SWEEP_ROUTE_FILE"), routeFile);
        environment.insert(QStringLiteral("VERDANE_SWEEP_REPORT"), child->reportPath);
        environment.insert(QStringLiteral("VERDANE_SWEEP_SKIP_FILE"), child->reportPath + QStringLiteral(".skips"));
        environment.insert(QStringLiteral("VERDANE_SWEEP_ORIGIN"), service().baseUrl());
        environment.insert(QStringLiteral("VERDANE_SWEEP_PHONE"), child->phone);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child->process->setProcessEnvironment(environment);
        // Sends error output to the log as well, where collect() looks for gtest's failure lines
        // and for the message of an uncaught exception.
        child->process->setProcessChannelMode(QProcess::MergedChannels);
        child->process->setStandardOutputFile(child->reportPath + QStringLiteral(".log"));
        child->process->start(QCoreApplication::applicationFilePath(),
                              {QStringLiteral("--gtest_filter=PageSweepChild.*")});
        child->clock.start();
        child->reportSize = -1;
        running.push_back(child);
    };
    // Reads what a finished (or killed) child reported; gives the routes it never reached.
    const auto collect = [&](Child& child, const QString& death) {
        // The report is read as lines of fields split by tabs, in the order of events. A route is
        // current from its begin line to its end line, so a name left in current after the last
        // line is the route the child was in when it stopped.
        QFile report(child.reportPath);
        QString current;
        QString step;
        QSet<QString> ended;
        if (report.open(QIODevice::ReadOnly)) {
            for (const QByteArray& raw : report.readAll().split('\n')) {
                const QStringList parts = QString::fromUtf8(raw).split(QLatin1Char('\t'));
                // Also drops the empty piece behind the last line break, and a line cut off before
                // its first tab.
                if (parts.size() < 2) {
                    continue;
                }
                if (parts[0] == QLatin1String("begin")) {
                    current = parts[1];
                    // Forgets the last control of the route before, which would otherwise be
                    // blamed for a death in this one.
                    step.clear();
                    // The bare lookup creates an empty list of faults. That marks the route as
                    // visited: the rows at the end show an empty list as a pass and a missing one
                    // as not reached.
                    findings[parts[1]][child.state.key()];
                } else if (parts[0] == QLatin1String("fault") && parts.size() > 2) {
                    findings[parts[1]][child.state.key()].push_back(parts[2]);
                } else if (parts[0] == QLatin1String("opened")) {
                    ++openings;
                } else if (parts[0] == QLatin1String("step") && parts.size() > 2) {
                    step = parts[2];
                } else if (parts[0] == QLatin1String("end")) {
                    ended.insert(parts[1]);
                    current.clear();
                }
            }
        }
        // Keeps the order of the routes and leaves out the one the child died in, which may be put
        // back in front below.
        QStringList left;
        for (const QString& route : child.remaining) {
            if (!ended.contains(route) && route != current) {
                left.push_back(route);
            }
        }
        // The branches tell apart a stop within a route, before the first one, between two and
        // after the last. When routes are left, each branch drops a route, adds a control to leave
        // alone or gives up the state, so another attempt does not simply repeat this one.
        if (!current.isEmpty()) {
            // The control it was opening, when it died there.
            static const QRegularExpression uuid(
                QStringLiteral("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}"));
            // Ids differ between accounts. With :id in their place the same fault reads alike in
            // every state and shares one line of the table. The skip entry below keeps the step
            // just as it was reported.
            const QString at = step.isEmpty() ? QString() : QStringLiteral(" at ") + QString(step).replace(uuid, QStringLiteral(":id"));
            findings[current][child.state.key()].push_back(
                (death.isEmpty() ? QStringLiteral("the process ended mid-route") : death) + at);
            // If the control is already on the list, the child died at it in spite of the skip.
            // The route then stays out, or the attempts would never end.
            if (!step.isEmpty() && !child.skips.contains(current + QLatin1Char('\t') + step)) {
                // The next child visits the route again and leaves that control alone, so its other controls are checked too.
                child.skips.push_back(current + QLatin1Char('\t') + step);
                left.push_front(current);
            }
        } else if (!left.isEmpty() && ended.isEmpty()) {
            // Died before its first route: the state cannot start.
            QFile log(child.reportPath + QStringLiteral(".log"));
            QString tail;
            if (log.open(QIODevice::ReadOnly)) {
                const QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                // What the child's test said: its failure lines.
                for (const QString& line : lines) {
                    if (line.contains(QLatin1String("Failure")) || line.contains(QLatin1String("what()")) ||
                        line.contains(QLatin1String("exception"))) {
                        tail += line + QStringLiteral(" | ");
                    }
                }
            }
            findings[QStringLiteral("(start)")][child.state.key()].push_back(
                (death.isEmpty() ? QStringLiteral("ended") : death) + QStringLiteral(" before the first route: ") + tail.left(300));
            // Gives up the whole state, since another attempt would begin from the same account
            // and the same routes.
            left.clear();
        } else if (!left.isEmpty()) {
            // Blamed on the next route, which the child may have been moving to. That route is
            // then dropped, so the following attempt begins behind it.
            findings[left.first()][child.state.key()].push_back(
                (death.isEmpty() ? QStringLiteral("ended") : death) + QStringLiteral(" between routes"));
            left.removeFirst();
        } else if (!death.isEmpty()) {
            // All routes had ended, so nothing is left to repeat. This records a bad ending, such
            // as a crash while shutting down.
            findings[QStringLiteral("(end)")][child.state.key()].push_back(death + QStringLiteral(" after the last route"));
        }
        child.remaining = left;
    };

    // A child moves from waiting to running and, as long as it has routes left, to the end of
    // waiting again. The sweep is over when both lists are empty.
    while (!waiting.isEmpty() || !running.isEmpty()) {
        while (running.size() < jobs && !waiting.isEmpty()) {
            start(waiting.takeFirst());
        }
        // Sleeps in the event loop until a child ends or a second has passed (no busy polling:
        // the children need the processors).
        {
            // WaitForMoreEvents blocks until some event arrives. The timer makes sure that one
            // does within a second; without it, children that are all stuck would never be
            // noticed.
            QTimer wake;
            wake.setSingleShot(true);
            wake.start(1000);
            bool woken = false;
            QObject::connect(&wake, &QTimer::timeout, [&woken] { woken = true; });
            QList<QMetaObject::Connection> ends;
            for (const auto& child : running) {
                ends.push_back(QObject::connect(child->process.get(), &QProcess::finished, [&woken] { woken = true; }));
            }
            while (!woken) {
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            }
            // The handlers refer to woken, which is gone at the end of this block, while the
            // processes may run on and finish later.
            for (const QMetaObject::Connection& end : ends) {
                QObject::disconnect(end);
            }
        }
        // Looks at each process's state instead of which signal arrived, so a child that ended
        // between two waits is picked up here too.
        for (int i = 0; i < running.size(); ++i) {
            std::shared_ptr<Child> child = running[i];
            QString death;
            if (child->process->state() != QProcess::NotRunning) {
                // A child that wrote nothing for a while is stuck (a route takes a few seconds).
                const qint64 size = QFileInfo(child->reportPath).size();
                // Any change in the report's size counts as progress. A child that last wrote
                // after 10 s is therefore killed at the first check after 55 s, not after 45.
                if (size != child->reportSize) {
                    child->reportSize = size;
                    child->clock.restart();
                }
                if (child->clock.elapsed() <= hangAfterMs) {
                    continue;
                }
                child->process->kill();
                // Waits until the process is really gone, so that its report no longer changes
                // while collect() reads it.
                child->process->waitForFinished();
                // The text names the limit in seconds, so it has to be changed together with
                // hangAfterMs.
                death = QStringLiteral("hang: nothing reported for 45 s, killed");
            } else if (child->process->exitStatus() == QProcess::CrashExit) {
                death = QStringLiteral("crash: the process died");
            } else if (child->process->exitCode() != 0) {
                // A failed check in the child's own test leads here too, because gtest then ends
                // the process with a code other than 0.
                death = QStringLiteral("the process ended with code %1").arg(child->process->exitCode());
            }
            // Steps back so that the entry moving into the gap is not missed: after removing index
            // 1, the former index 2 is looked at next. The local pointer keeps the child alive
            // once it is off the list.
            running.removeAt(i--);
            collect(*child, death);
            if (!child->remaining.isEmpty()) {
                // Queued behind the states still waiting, so a state that keeps dying does not
                // hold up the others.
                waiting.push_back(child);
            }
        }
    }

    // The table: one line per route and fault, with the states it fails in.
    QStringList lines;
    int failing = 0;
    // Turns the findings round, from the faults of each state to the states of each fault, so that
    // a fault shared by many states takes one line.
    for (const auto& [route, byState] : findings) {
        std::map<QString, QStringList> statesOfFault;
        for (const auto& [state, faults] : byState) {
            // A route visited again after a crash reports its page twice.
            QStringList unique = faults;
            unique.removeDuplicates();
            for (const QString& fault : unique) {
                statesOfFault[fault].push_back(state);
            }
        }
        // Holds for routes that were visited and had no fault, since a visit alone creates an
        // entry.
        if (statesOfFault.empty()) {
            continue;
        }
        ++failing;
        for (const auto& [fault, where] : statesOfFault) {
            // "all" refers to the states that reached this route, not to the whole matrix, and
            // needs at least two of them. A fault in 12 of 12 gives "all 12"; one in the single
            // state that was run gives that state's key.
            lines.push_back(QStringLiteral("%1\t%2\t%3").arg(route, where.size() == int(byState.size()) && byState.size() > 1
                                                                        ? QStringLiteral("all %1").arg(where.size())
                                                                        : where.join(QLatin1Char(' ')),
                                                            fault));
        }
    }
    QString table = QStringLiteral("route\tstates\treason\n") + lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    QString summary = QStringLiteral("columns:");
    int statesRun = 0;
    for (const sweep::SweepState& state : states) {
        if (stateFilter.isEmpty() || stateFilter.contains(state.key())) {
            summary += QLatin1Char(' ') + state.key();
            ++statesRun;
        }
    }
    summary += QLatin1Char('\n');
    for (const QString& route : routes) {
        QString row = route + QStringLiteral(":");
        for (const sweep::SweepState& state : states) {
            if (!stateFilter.isEmpty() && !stateFilter.contains(state.key())) {
                continue;
            }
            // Uses find() because the bracket operator would add an entry and make an unvisited
            // route look visited. No entry gives ----, an empty list pass, and anything else FAIL.
            const auto found = findings.find(route);
            const bool reached = found != findings.end() && found->second.count(state.key());
            const bool clean = reached && found->second.at(state.key()).isEmpty();
            row += QLatin1Char(' ') + QString(clean ? QStringLiteral("pass") : reached ? QStringLiteral("FAIL") : QStringLiteral("----"));
        }
        summary += row + QLatin1Char('\n');
    }
    QFile out(outFolder + QStringLiteral("/sweep-table.tsv"));
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        out.write(table.toUtf8());
        out.write("\n");
        out.write(summary.toUtf8());
    }
    // The totals are added after the file is written, so they appear only in the printed output.
    summary += QStringLiteral("%1 routes in %2 states, and %3 dialogs, menus and pages their controls opened\n")
                   .arg(routes.size())
                   .arg(statesRun)
                   .arg(openings);
    std::fprintf(stdout, "%s\n%s", qPrintable(summary), qPrintable(table));
    std::fflush(stdout);
    // Counts names with at least one fault, those in brackets included, so a state that could not
    // start fails the test as well.
    EXPECT_EQ(failing, 0) << failing << " routes fail; the table is above and in " << out.fileName().toStdString();
}

// The child process of one state; skipped unless the sweep started it.
TEST(PageSweepChild, VisitsTheRoutesOfOneState) {
    const QString key = qEnvironmentVariable(childVariable);
    if (key.isEmpty()) {
        GTEST_SKIP() << "runs as a child of the page sweep";
    }
    // The parent wrote this text with key(), so parse() has to accept whatever key() produces.
    const std::optional<sweep::SweepState> state = sweep::SweepState::parse(key);
    ASSERT_TRUE(state) << key.toStdString();
    QFile routes(qEnvironmentVariable("VERDANE_SWEEP_ROUTE_FILE"));
    ASSERT_TRUE(routes.open(QIODevice::ReadOnly));
    QFile skips(qEnvironmentVariable("VERDANE_SWEEP_SKIP_FILE"));
    ASSERT_TRUE(skips.open(QIODevice::ReadOnly));
    // Both lists are split the way start() joined them. Dropping empty parts matters for the
    // skips: an empty file has to give an empty list, not one empty entry. The allow list's path
    // comes from a macro set at build time, not from the parent.
    sweep::runSweepChild({.state = *state,
                          .routes = QString::fromUtf8(routes.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                          .reportPath = qEnvironmentVariable("VERDANE_SWEEP_REPORT"),
                          .allowListPath = QStringLiteral(VERDANE_SWEEP_ALLOW_LIST),
                          .origin = qEnvironmentVariable("VERDANE_SWEEP_ORIGIN"),
                          .userPhone = qEnvironmentVariable("VERDANE_SWEEP_PHONE"),
                          .userPassword = password,
                          .skips = QString::fromUtf8(skips.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)});
}

}  // namespace
}  // namespace verdane
