#pragma once
// The draft writes of one editor, run one after the other in the order they
// were asked for; a write runs after the earlier ones whatever their outcome,
// and a send waits for all of them before it reads the stored draft.
#include <QCoroTask>
#include <QObject>

#include <functional>

namespace verdane {

class SerialDraftWrites : public QObject {
    Q_OBJECT
public:
    using Write = std::function<QCoro::Task<>()>;

    // Runs `write` after the writes appended before it; its own failure is thrown.
    QCoro::Task<> append(Write write);
    // Completes once every write appended so far has ended.
    QCoro::Task<> settled();

Q_SIGNALS:
    void advanced();

private:
    quint64 issued_ = 0;
    quint64 served_ = 0;
};

}  // namespace verdane
