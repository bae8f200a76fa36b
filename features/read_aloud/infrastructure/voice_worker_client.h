#pragma once
// The app's side of the voice worker: starts the worker program, numbers the
// requests and matches the replies (JSON arrays, one a line, over its
// standard input and output). When the worker ends unexpectedly every
// pending request fails with "VOICE_SYNTHESIS_FAILED"; the worker is then
// spent, and its owner starts a new one.
#include "features/read_aloud/domain/one_shot_signal.h"

#include <QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <map>
#include <memory>

class QProcess;

namespace verdane::detail {
template <typename T>
class Completion;
}

namespace verdane {

// Made as a shared object: a request in flight keeps its client alive.
class VoiceWorkerClient : public std::enable_shared_from_this<VoiceWorkerClient> {
public:
    // The worker program beside the app.
    static QString defaultProgram();

    explicit VoiceWorkerClient(QString program = defaultProgram());
    ~VoiceWorkerClient();
    VoiceWorkerClient(const VoiceWorkerClient&) = delete;
    VoiceWorkerClient& operator=(const VoiceWorkerClient&) = delete;

    QCoro::Task<> prepare(QString modelFolder, QString packId, int speaker, QString runtimeFolder);
    // The length of the written audio in milliseconds; 0 for a cancelled rendering.
    QCoro::Task<qint64> generate(QString modelFolder, QString packId, int speaker, QString text, QString wavePath,
                                 double speed, QString markerPath, QString runtimeFolder);
    // Asks the worker to end and waits for its answer.
    QCoro::Task<> close();
    // The worker has ended or could not start: every request fails.
    bool spent() const { return failure_ != nullptr; }

private:
    QCoro::Task<nlohmann::json> send(nlohmann::json elements);
    void readReplies();
    void fail(std::exception_ptr failure);

    std::unique_ptr<QProcess> process_;
    std::shared_ptr<OneShotSignal> ready_ = std::make_shared<OneShotSignal>();
    std::map<qint64, std::shared_ptr<detail::Completion<nlohmann::json>>> pending_;
    std::exception_ptr failure_;
    QByteArray buffer_;
    qint64 nextId_ = 0;
    bool closed_ = false;
};

}  // namespace verdane
