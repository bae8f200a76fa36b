#pragma once
// A page title that gains an offline mark while the client is offline, and the
// watcher of the online state that it shares with the quiet placeholder.
#include "core/network/api/network_availability.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace verdane {

// Follows `networkAvailabilityProvider` of the container reachable from a
// view. The view is looked up again whenever it moves or a scope changes;
// without a container the client counts as online.
class NetworkOnlineWatch : public QObject {
    Q_OBJECT
public:
    // `changed` runs after every later change of `online()`, never from this
    // constructor, so an owner may build the watch before its other members.
    NetworkOnlineWatch(QWidget* view, std::function<void()> changed);

    bool hasContainer() const { return availability_ != nullptr; }
    bool online() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void resolve();
    void attach();
    void notifyIfChanged();

    QWidget* view_ = nullptr;
    std::function<void()> changed_;
    QPointer<NetworkAvailability> availability_;
    QMetaObject::Connection connection_;
    bool lastOnline_ = true;
};

class NetworkStatusTitle : public QWidget {
    Q_OBJECT
public:
    explicit NetworkStatusTitle(QWidget* title, QWidget* parent = nullptr);

    QWidget* title() const { return title_; }
    // The offline mark, shown only while offline.
    QWidget* offlineMark() const { return mark_; }
    // Not shown: the title stands alone even while offline.
    void setMarkShown(bool shown);

private:
    void sync();

    QWidget* title_ = nullptr;
    QWidget* mark_ = nullptr;
    NetworkOnlineWatch* watch_ = nullptr;
    bool markShown_ = true;
};

}  // namespace verdane
