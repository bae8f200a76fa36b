#pragma once
// What the learning page of one item version or seed shows: the copy stored
// on this device at once, then the service's document. Only the latest read
// may set what is shown; a read for an account that is no longer signed in
// changes nothing.
#include "core/di/state_notifier.h"
#include "core/json/json.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <optional>

namespace verdane {

class ProviderContainer;

// The learning document's subject: the item version wins where both are given.
struct PracticeLearningSubject {
    std::optional<QString> itemVersionId;
    std::optional<qint64> seedId;

    // The item version id, else "seed-" and the seed number.
    QString documentKey() const;
    bool operator==(const PracticeLearningSubject&) const = default;
};

struct PracticeLearningState {
    enum class Failure {
        none,
        notPublished,  // the service has no such document (404)
        unavailable,   // any other failure, with nothing stored on this device
    };
    PracticeLearningSubject subject;
    std::optional<Json> cached;    // the stored copy, read when the read began
    std::optional<Json> document;  // the latest read's answer
    bool reading = false;
    Failure failure = Failure::none;
    std::exception_ptr error;

    // The document to show: the read's answer, or while there is none, the stored copy.
    const Json* shown() const;
};

class PracticeLearningController : public StateNotifier<PracticeLearningState> {
public:
    PracticeLearningController(ProviderContainer& container, PracticeLearningSubject subject);

    // Starts a read of the current subject; completes when it has settled. Never fails.
    QCoro::Task<> read();
    // Drops the stored copy and reads the new subject.
    QCoro::Task<> setSubject(PracticeLearningSubject subject);

private:
    ProviderContainer& container_;
    QString owner_;
    int readNumber_ = 0;
};

// The heading, summary and body of a learning document (each none when absent or blank).
struct PracticeLearningText {
    std::optional<QString> heading;
    std::optional<QString> summary;
    std::optional<QString> body;

    static PracticeLearningText of(const Json& document);
};

}  // namespace verdane
