/*
 * Runs the voice worker as a child process and turns its line-by-line output into replies that
 * callers can await. A request waits for the worker's "ready" line, takes the next id, leaves a
 * completion in pending_ under that id and writes one JSON array. readReplies takes the completion
 * out again when a line with the same id arrives. A worker that cannot start or has ended goes
 * through fail, which keeps the first failure and ends the waiting requests; requests after that
 * throw it. closed_ is separate from failure: it turns away new prepare and generate calls once
 * close has begun.
 */
#include "features/read_aloud/infrastructure/voice_worker_client.h"

#include "core/error/platform_errors.h"
#include "core/network/snapshots/read_await.h"
#include "core/platform/settled.h"
#include "features/read_aloud/domain/speech_error.h"

#include <QCoreApplication>
#include <QProcess>

namespace verdane {

QString VoiceWorkerClient::defaultProgram() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/verdane_voice_worker");
}

// Connects the handlers before starting the process, so that an early start failure is not missed.
// Only FailedToStart is handled as an error, because Qt sends no finished signal in that case; a
// crash does arrive through finished.
VoiceWorkerClient::VoiceWorkerClient(QString program) : process_(std::make_unique<QProcess>()) {
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(process_.get(), &QProcess::readyReadStandardOutput, [this] { readReplies(); });
    QObject::connect(process_.get(), &QProcess::errorOccurred, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            fail(std::make_exception_ptr(SpeechError(speech_error_codes::synthesisFailed,
                                                     QStringLiteral("The voice worker did not start: ") +
                                                         process_->errorString())));
        }
    });
    QObject::connect(process_.get(), &QProcess::finished, [this] {
        // Output still in the pipe is read first, so that replies written just before the exit
        // reach their callers instead of the failure.
        readReplies();
        fail(std::make_exception_ptr(
            SpeechError(speech_error_codes::synthesisFailed, QStringLiteral("The voice worker ended"))));
    });
    process_->start(program, {});
}

VoiceWorkerClient::~VoiceWorkerClient() {
    // Must come before the kill: the handlers capture this, and the finished handler would
    // otherwise run during destruction.
    QObject::disconnect(process_.get(), nullptr, nullptr, nullptr);
    if (process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(1000);
    }
    fail(std::make_exception_ptr(StateError(QStringLiteral("Voice worker closed"))));
}

// The first failure stays in failure_ for later requests. The map is emptied by the exchange
// before anything is settled, so code that resumes and touches pending_ cannot disturb the loop.
void VoiceWorkerClient::fail(std::exception_ptr failure) {
    if (!failure_) {
        failure_ = failure;
    }
    ready_->fail(failure);
    for (auto& [id, completion] : std::exchange(pending_, {})) {
        completion->settle(std::nullopt, failure);
    }
}

// Output comes in arbitrary pieces, so an incomplete line stays in buffer_ until its newline
// arrives. After "[3,true,1200]\n[4,tr" request 3 is settled and "[4,tr" waits.
void VoiceWorkerClient::readReplies() {
    buffer_ += process_->readAllStandardOutput();
    for (qsizetype end = buffer_.indexOf('\n'); end >= 0; end = buffer_.indexOf('\n')) {
        const QByteArray line = buffer_.left(end);
        buffer_.remove(0, end + 1);
        // With exceptions turned off, a malformed line becomes a discarded value, which is neither
        // string nor array and is therefore skipped below.
        const auto message = nlohmann::json::parse(line.constData(), line.constData() + line.size(), nullptr, false);
        if (message.is_string() && message.get<std::string>() == "ready") {
            ready_->complete();
            continue;
        }
        if (!message.is_array() || message.size() != 3 || !message[0].is_number_integer()) {
            continue;
        }
        const auto found = pending_.find(message[0].get<qint64>());
        if (found == pending_.end()) {
            continue;
        }
        // Held here because the erase destroys the map's own pointer. With the entry gone, a
        // second reply with this id is ignored.
        const auto completion = found->second;
        pending_.erase(found);
        if (message[1] == true) {
            completion->settle(message[2], nullptr);
        } else {
            const QString text = message[2].is_string() ? QString::fromStdString(message[2].get<std::string>())
                                                        : QStringLiteral("Voice synthesis failed");
            completion->settle(std::nullopt,
                               std::make_exception_ptr(SpeechError(speech_error_codes::synthesisFailed, text)));
        }
    }
}

// Must be called on an object owned by a shared_ptr, since shared_from_this throws otherwise. The
// id goes in front of the elements: a first prepare is written as [0,"prepare",...].
QCoro::Task<nlohmann::json> VoiceWorkerClient::send(nlohmann::json elements) {
    const auto self = shared_from_this();
    auto ready = firstOf({ready_});
    co_await std::move(ready);
    // Checked after the wait, as the worker may have ended in the meantime.
    if (failure_) {
        std::rethrow_exception(failure_);
    }
    const qint64 id = nextId_++;
    auto completion = std::make_shared<detail::Completion<nlohmann::json>>();
    pending_[id] = completion;
    nlohmann::json request = nlohmann::json::array({id});
    for (auto& element : elements) {
        request.push_back(std::move(element));
    }
    // The JSON dump escapes line breaks inside strings, so a multi-line text still makes one line.
    const QByteArray line = QByteArray::fromStdString(request.dump()) + '\n';
    process_->write(line);
    auto waiting = completion->wait();
    co_await waiting;
    co_return completion->take();
}

QCoro::Task<> VoiceWorkerClient::prepare(QString modelFolder, QString packId, int speaker, QString runtimeFolder) {
    if (closed_) {
        throw StateError(QStringLiteral("Voice worker closed"));
    }
    auto sending = send(nlohmann::json::array({"prepare", modelFolder.toStdString(), packId.toStdString(), speaker,
                                               runtimeFolder.toStdString()}));
    co_await std::move(sending);
}

QCoro::Task<qint64> VoiceWorkerClient::generate(QString modelFolder, QString packId, int speaker, QString text,
                                                QString wavePath, double speed, QString markerPath,
                                                QString runtimeFolder) {
    if (closed_) {
        throw StateError(QStringLiteral("Voice worker closed"));
    }
    // The worker reads by position, and this order differs from the parameters: speed comes after
    // both paths.
    auto sending = send(nlohmann::json::array({"generate", modelFolder.toStdString(), packId.toStdString(), speaker,
                                               text.toStdString(), wavePath.toStdString(), markerPath.toStdString(),
                                               speed, runtimeFolder.toStdString()}));
    const nlohmann::json result = co_await std::move(sending);
    co_return result.is_number_integer() ? result.get<qint64>() : 0;
}

QCoro::Task<> VoiceWorkerClient::close() {
    if (closed_) {
        co_return;
    }
    // Set before the first suspension, so later calls are refused while this one waits. The
    // closing request itself passes because send does not look at closed_.
    closed_ = true;
    // The error is held back so that the worker's input is closed in either case, and is rethrown
    // afterwards.
    auto sending = settled(send(nlohmann::json::array({"close"})));
    const Settled<nlohmann::json> sent = co_await std::move(sending);
    process_->closeWriteChannel();
    if (sent.error) {
        std::rethrow_exception(sent.error);
    }
}

}  // namespace verdane
