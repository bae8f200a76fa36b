/*
 * Turns operation states into their stored names and back, and parses an operation's stored
 * payload and projection texts into JSON objects.
 */
#include "features/offline_records/domain/offline_operation.h"

#include "core/error/platform_errors.h"

namespace verdane {
namespace {

// Text that does not parse and valid JSON of another type raise the same error: [] is refused, {}
// passes.
Json offlineOperationObject(const QString& text) {
    std::optional<Json> value = json::parse(text);
    if (!value || !value->is_object()) {
        throw FormatException(QStringLiteral("Offline operation JSON is not an object"));
    }
    return std::move(*value);
}

}  // namespace

QString storedName(OfflineOperationState state) {
    switch (state) {
        case OfflineOperationState::queued:
            return QStringLiteral("QUEUED");
        case OfflineOperationState::frozen:
            return QStringLiteral("FROZEN");
        case OfflineOperationState::blocked:
            return QStringLiteral("BLOCKED");
    }
    return {};
}

OfflineOperationState parseOfflineOperationState(const QString& text) {
    // A state added to the enum must join this list too, or its stored name cannot be read back.
    for (const auto state :
         {OfflineOperationState::queued, OfflineOperationState::frozen, OfflineOperationState::blocked}) {
        if (storedName(state) == text) {
            return state;
        }
    }
    throw StateError(QStringLiteral("Unknown offline operation state"));
}

// Parses the text anew on each call; changing the result leaves payloadJson as it was.
Json OfflineOperation::payload() const { return offlineOperationObject(payloadJson); }

Json OfflineOperation::projection() const { return offlineOperationObject(projectionJson); }

}  // namespace verdane
