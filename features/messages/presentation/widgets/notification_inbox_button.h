#pragma once
// The envelope button of the app bars: a dot while anything is unread (the
// number is never shown), the inbox when pressed. It re-reads the count every
// 40 s while the app is in front and at once when the app returns to it. The
// inbox is what `openInbox` (from the wiring) opens over the button's window,
// completing once it is closed.
#include "core/platform/owned_tasks.h"

#include <QCoroTask>
#include <QToolButton>

#include <functional>
#include <memory>

namespace verdane {

class ProviderContainer;
class RepeatingTimer;

class NotificationInboxButton : public QToolButton {
    Q_OBJECT
public:
    // `alwaysVisible` false: the button takes no room while nothing is unread.
    using OpenInbox = std::function<QCoro::Task<>(QWidget* from)>;
    NotificationInboxButton(ProviderContainer& container, bool alwaysVisible, OpenInbox openInbox,
                            QWidget* parent = nullptr);
    ~NotificationInboxButton() override;

    qint64 shownCount() const { return count_; }

private:
    void follow();
    void sync();
    // Draws the envelope (and the dot) in the current theme's colours.
    void paintIcon();
    void openInbox();

    ProviderContainer& container_;
    bool alwaysVisible_;
    OpenInbox openInbox_;
    qint64 count_ = 0;
    std::unique_ptr<RepeatingTimer> poll_;
    QMetaObject::Connection following_;
    OwnedTasks tasks_;
};

}  // namespace verdane
