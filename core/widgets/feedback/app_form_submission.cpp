/*
 * Keeps a process-wide table of failure receivers, grouped by root window, then by key, in order
 * of registration. A running submission holds one entry from add() to remove(), and report()
 * climbs from a widget to its root window and hands the error to the newest entry there. The table
 * has no lock, so its users must stay on one thread.
 */
#include "core/widgets/feedback/app_form_submission.h"

#include <QHash>
#include <QList>

namespace verdane {
namespace {

struct RegisteredReceiver {
    quint64 id;
    AppFormSubmission::Receiver receive;
};

using ReceiversByKey = QHash<const void*, QList<RegisteredReceiver>>;

// Entries leave with their window, so the map never keeps one alive.
QHash<const QObject*, ReceiversByKey>& receivers() {
    static QHash<const QObject*, ReceiversByKey> map;
    return map;
}

}  // namespace

quint64 AppFormSubmission::add(QObject* navigator, const void* key, Receiver receiver) {
    static quint64 nextId = 0;
    auto& map = receivers();
    if (!map.contains(navigator)) {
        QObject::connect(navigator, &QObject::destroyed, [navigator] { receivers().remove(navigator); });
    }
    map[navigator][key].append({++nextId, std::move(receiver)});
    return nextId;
}

void AppFormSubmission::remove(const Guard<QObject>& navigator, const void* key, quint64 id) {
    if (!navigator) {
        return;
    }
    auto& map = receivers();
    const auto byNavigator = map.find(navigator.get());
    if (byNavigator == map.end()) {
        return;
    }
    const auto byKey = byNavigator->find(key);
    if (byKey == byNavigator->end()) {
        return;
    }
    // Matching by id lets overlapping submissions under one key end in any order without taking
    // each other's receiver.
    byKey->removeIf([id](const RegisteredReceiver& r) { return r.id == id; });
    if (byKey->isEmpty()) {
        byNavigator->erase(byKey);
    }
}

bool AppFormSubmission::report(const QWidget* context, const void* key, std::exception_ptr error) {
    const auto& map = receivers();
    const auto byNavigator = map.constFind(rootNavigatorOf(context));
    if (byNavigator == map.constEnd()) {
        return false;
    }
    const auto byKey = byNavigator->constFind(key);
    if (byKey == byNavigator->constEnd() || byKey->isEmpty()) {
        return false;
    }
    // Calls a copy, because the receiver may end its own submission and so change the list it was
    // read from.
    const Receiver receive = byKey->last().receive;
    receive(std::move(error));
    return true;
}

QWidget* AppFormSubmission::rootNavigatorOf(const QWidget* context) {
    QWidget* window = context->window();
    // A dialog opened from another dialog climbs once per owner.
    while (QWidget* owner = window->parentWidget()) {
        window = owner->window();
    }
    return window;
}

}  // namespace verdane
