#pragma once
// Cancels requests: whoever starts a request owns its token and may cancel it
// at any point; every request that carries the token then fails as cancelled.
#include <QObject>
#include <QString>

namespace verdane {

class CancelToken : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Idempotent; only the first reason is kept.
    void cancel(QString reason = {});
    bool isCancelled() const { return cancelled_; }
    const QString& reason() const { return reason_; }

Q_SIGNALS:
    void cancelled();

private:
    bool cancelled_ = false;
    QString reason_;
};

}  // namespace verdane
