/*
 * Keeps a list of timed notifications and shows them over the session bus once they are due,
 * unless they are too late. schedule() and cancel() change entries_, then call save() for the file
 * and arm() for the timer. The timer runs fire(), which takes out what is due, passes it to show()
 * and arms again. show() keeps the payload under the id the service returns, and actionInvoked()
 * gives it to the callback set by initialize().
 */
#include "runner/desktop_notifications.h"

#include "core/json/json.h"
#include "core/platform/app_folders.h"
#include "core/storage/atomic_file_write.h"

#include <QCoroSignal>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace verdane {
namespace {

constexpr std::chrono::milliseconds kLongestWait = std::chrono::minutes(1);

QDBusMessage notificationCall(const QString& method) {
    return QDBusMessage::createMethodCall(DesktopNotifications::kService, DesktopNotifications::kPath,
                                          DesktopNotifications::kService, method);
}

void writeSchedule(const QString& path, const std::vector<DesktopNotifications::Entry>& entries) {
    Json document = Json::array();
    for (const DesktopNotifications::Entry& entry : entries) {
        document.push_back(Json{{"id", entry.id},
                                {"title", json::toStd(entry.title)},
                                {"body", json::toStd(entry.body)},
                                {"at", entry.at},
                                {"payload", json::toStd(entry.payload)}});
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    // A failed write (a full disk) keeps the schedule written last.
    (void)writeFileAtomically(path, json::dump(document).toUtf8());
}

}  // namespace

DesktopNotifications::DesktopNotifications(DesktopNotificationSettings settings)
    : file_(settings.scheduleFile.isEmpty()
                ? AppFolders::applicationSupport() + QStringLiteral("/scheduled_notifications.json")
                : settings.scheduleFile),
      bus_(settings.bus ? *settings.bus : QDBusConnection::sessionBus()),
      clock_(settings.clock ? settings.clock : [] { return QDateTime::currentMSecsSinceEpoch(); }),
      timers_(settings.timers ? settings.timers : systemOneShotTimers()) {
    writer_.setMaxThreadCount(1);
    if (bus_.isConnected()) {
        // Qt matches D-Bus signals to slots by these strings at run time, so the argument types
        // must stay those of the declared slots and of the signals.
        bus_.connect(kService, kPath, kService, QStringLiteral("ActionInvoked"), this,
                     SLOT(actionInvoked(uint, QString)));
        bus_.connect(kService, kPath, kService, QStringLiteral("NotificationClosed"), this,
                     SLOT(notificationClosed(uint, uint)));
    }
    // load() must come first: arm() picks the soonest time out of entries_.
    load();
    arm();
}

// A change not yet written when the facility goes is written before it is gone.
DesktopNotifications::~DesktopNotifications() {
    // The call that save() queued is not delivered to a destroyed object, so the write is started
    // directly; with nothing queued it does nothing.
    write();
    writer_.waitForDone();
}

QCoro::Task<std::optional<QString>> DesktopNotifications::initialize(TapCallback onTap) {
    onTap_ = std::move(onTap);
    // A click reaches a running Verdane only; nothing launches it.
    co_return std::nullopt;
}

QCoro::Task<> DesktopNotifications::schedule(int id, QString title, QString body, qint64 at, QString payload) {
    // An id stands for one entry: an earlier one with the same id is replaced, not doubled.
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; }),
                   entries_.end());
    entries_.push_back(Entry{id, std::move(title), std::move(body), at, std::move(payload)});
    save();
    arm();
    co_return;
}

QCoro::Task<> DesktopNotifications::cancel(int id) {
    const auto before = entries_.size();
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; }),
                   entries_.end());
    if (entries_.size() != before) {
        save();
        arm();
    }
    co_return;
}

QCoro::Task<bool> DesktopNotifications::available() {
    if (!bus_.isConnected()) {
        co_return false;
    }
    QDBusPendingCallWatcher watcher(bus_.asyncCall(notificationCall(QStringLiteral("GetServerInformation")), 5000));
    // If the reply is already in, awaiting the finished signal could mean waiting for one that
    // does not come again.
    if (!watcher.isFinished()) {
        auto waiting = qCoro(&watcher, &QDBusPendingCallWatcher::finished);
        co_await waiting;
    }
    co_return !watcher.isError();
}

void DesktopNotifications::load() {
    entries_.clear();
    QFile file(file_);
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    // A damaged schedule reads as empty.
    const std::optional<Json> document = json::parse(QString::fromUtf8(file.readAll()));
    if (!document || !document->is_array()) {
        return;
    }
    for (const Json& item : *document) {
        // An item needs a whole-number id and time, else it is skipped alone; missing texts become
        // empty strings.
        if (!item.is_object() || !item.contains("id") || !item["id"].is_number_integer() || !item.contains("at") ||
            !item["at"].is_number_integer()) {
            continue;
        }
        const auto text = [&item](const char* key) {
            return item.contains(key) && item[key].is_string() ? json::toQt(item[key].get<std::string>()) : QString();
        };
        entries_.push_back(Entry{item["id"].get<int>(), text("title"), text("body"), item["at"].get<qint64>(),
                                 text("payload")});
    }
}

// A replacement of the whole schedule is many changes in a row: they make one
// atomic write (a flush to disk each would hold the UI thread for long).
void DesktopNotifications::save() {
    // The queued write reads entries_ when it runs, so it also covers changes made after this
    // call: ten schedule() calls in one turn give one write.
    if (saveQueued_) {
        return;
    }
    saveQueued_ = true;
    QMetaObject::invokeMethod(this, [this] { write(); }, Qt::QueuedConnection);
}

void DesktopNotifications::write() {
    if (!saveQueued_) {
        return;
    }
    saveQueued_ = false;
    // The path and the entries are copied into the job, so later changes to the members cannot
    // race with the writer thread.
    writer_.start([path = file_, entries = entries_] { writeSchedule(path, entries); });
}

void DesktopNotifications::arm() {
    next_.reset();
    if (entries_.empty()) {
        return;
    }
    const qint64 soonest =
        std::min_element(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.at < b.at; })
            ->at;
    // With the soonest entry 5 minutes away the timer runs for 1 minute, then fire() finds nothing
    // due and arms again. A time already past gives 0, so the timer fires without delay.
    const auto wait = std::clamp(std::chrono::milliseconds(soonest - clock_()), std::chrono::milliseconds(0),
                                 kLongestWait);
    next_ = timers_->start(wait, [this] { fire(); });
}

void DesktopNotifications::fire() {
    const qint64 now = clock_();
    std::vector<Entry> due;
    std::vector<Entry> later;
    for (Entry& entry : entries_) {
        (entry.at <= now ? due : later).push_back(std::move(entry));
    }
    // Due entries leave the schedule whether they are shown or dropped, so once the file is
    // written a restart does not repeat them.
    entries_ = std::move(later);
    if (!due.empty()) {
        save();
    }
    std::sort(due.begin(), due.end(), [](const Entry& a, const Entry& b) { return a.at < b.at; });
    for (const Entry& entry : due) {
        // An entry due 10 minutes ago is 600000 ms late and is shown; one due 20 minutes ago is
        // 1200000 ms late, above the limit of 900000, and is dropped.
        if (now - entry.at <= kOverdueLimitMs) {
            show(entry);
        }
    }
    arm();
}

void DesktopNotifications::show(const Entry& entry) {
    if (!bus_.isConnected()) {
        return;
    }
    QDBusMessage call = notificationCall(QStringLiteral("Notify"));
    // D-Bus arguments are typed by their C++ type, hence uint(0) and int(-1). The 0 asks for a new
    // notification instead of replacing one, -1 leaves the display time to the service, and the
    // action list holds pairs of key and label.
    call << QStringLiteral("Verdane") << uint(0) << QString() << entry.title << entry.body
         << QStringList{QStringLiteral("default"), entry.title} << QVariantMap{} << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    // The payload is copied because entry belongs to fire() and is gone when the reply comes. A
    // failed call stores nothing.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, payload = entry.payload](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<uint> reply = *w;
        if (!reply.isError()) {
            shown_.insert(reply.value(), payload);
        }
        w->deleteLater();
    });
}

void DesktopNotifications::actionInvoked(uint notificationId, const QString& action) {
    if (action != QLatin1String("default") || !shown_.contains(notificationId)) {
        return;
    }
    const QString payload = shown_.take(notificationId);
    if (onTap_) {
        onTap_(payload);
    }
}

void DesktopNotifications::notificationClosed(uint notificationId, uint) { shown_.remove(notificationId); }

}  // namespace verdane
