/*
 * Turns an error into a diagnostic event with its exported report, or into nothing when it has no
 * details to show. Errors are first wrapped, and two process-wide registries, each under its own
 * mutex, give a living error the same holder and the same local event each time. The sources are
 * then tried in a fixed order: an event passed directly, an id at the end of the message, a
 * recorded HTTP failure, and last a new local event that goes into the store. Whatever is found
 * ends in fromEvent, which makes the report.
 */
#include "core/widgets/diagnostics/error_details_snapshot.h"

#include "core/network/diagnostics/diagnostic_interceptor.h"
#include "core/diagnostics/diagnostic_sanitizers.h"
#include "core/diagnostics/diagnostic_store.h"
#include "core/error/app_exceptions.h"
#include "core/network/http/http_client_exception.h"
#include "core/network/api/user_api_exception.h"
#include "core/platform/local_time.h"

#include <QRegularExpression>

#include <cxxabi.h>

#include <cstdlib>
#include <mutex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace verdane {
namespace {

// The holders some ErrorObject currently holds, so that the same object
// converted again gets the same holder. Weak references only: views keep the
// objects alive, never this registry.
class ErrorIdentities {
public:
    static ErrorIdentities& shared() {
        static ErrorIdentities identities;
        return identities;
    }

    // Looks the object up by address, so two exception_ptrs to one thrown object end in one
    // holder. Expired entries go first, since a freed address can be used again. A new address
    // gives an empty slot whose lock() fails, and the holder passed in is stored there.
    std::shared_ptr<const std::exception> exception(std::shared_ptr<const std::exception> made) {
        const std::lock_guard lock(mutex_);
        std::erase_if(exceptions_, [](const auto& entry) { return entry.second.expired(); });
        auto& slot = exceptions_[made.get()];
        if (auto held = slot.lock()) {
            return held;
        }
        slot = made;
        return made;
    }

    // Failures are values without an identity of their own, so they are compared by content: equal
    // ones share a holder while it lives, and through it a local event. Search and insertion
    // happen under one lock, so two threads cannot add two holders for equal failures.
    std::shared_ptr<const Failure> failure(const Failure& value) {
        const std::lock_guard lock(mutex_);
        std::erase_if(failures_, [](const auto& weak) { return weak.expired(); });
        for (const auto& weak : failures_) {
            // `held` keeps the failure alive between the comparison and the return.
            if (auto held = weak.lock(); held && *held == value) {
                return held;
            }
        }
        auto made = std::make_shared<const Failure>(value);
        failures_.push_back(made);
        return made;
    }

private:
    std::mutex mutex_;
    std::unordered_map<const void*, std::weak_ptr<const std::exception>> exceptions_;
    std::vector<std::weak_ptr<const Failure>> failures_;
};

// Error object -> the local event made for it, for as long as the object lives.
class LocalEventAssociation {
public:
    static LocalEventAssociation& shared() {
        static LocalEventAssociation association;
        return association;
    }

    // A live entry at the same address is the same object: two live objects
    // never share an address.
    std::optional<NetworkDiagnostic> find(const std::shared_ptr<const void>& key) {
        const std::lock_guard lock(mutex_);
        const auto found = entries_.find(key.get());
        // An expired key means that the object is gone and its address may now belong to another
        // one, so the entry does not count. It stays in the map until remember() clears it out.
        if (found == entries_.end() || found->second.key.expired()) {
            return std::nullopt;
        }
        return found->second.event;
    }

    void remember(const std::shared_ptr<const void>& key, NetworkDiagnostic event) {
        const std::lock_guard lock(mutex_);
        // Clearing on each insertion keeps events of dead objects from piling up.
        std::erase_if(entries_, [](const auto& entry) { return entry.second.key.expired(); });
        entries_.insert_or_assign(key.get(), Entry{key, std::move(event)});
    }

private:
    struct Entry {
        // Tells whether the address used as map key still belongs to the same object, without
        // keeping that object alive.
        std::weak_ptr<const void> key;
        NetworkDiagnostic event;
    };
    std::mutex mutex_;
    std::unordered_map<const void*, Entry> entries_;
};

// Keeps the thrown object alive through a holder pointing at it.
std::shared_ptr<const std::exception> holderOf(const std::exception_ptr& error) {
    if (!error) {
        return nullptr;
    }
    auto kept = std::make_shared<const std::exception_ptr>(error);
    try {
        // Rethrowing is the way to reach the object inside an exception_ptr. Under this ABI it
        // does not copy, so the address is the same each time and can serve as identity.
        std::rethrow_exception(*kept);
    } catch (const std::exception& object) {
        // The holder points at the exception but shares ownership of `kept`, whose exception_ptr
        // keeps the thrown object alive.
        return ErrorIdentities::shared().exception(std::shared_ptr<const std::exception>(kept, &object));
    } catch (...) {
    }
    // Reached for thrown objects that are not derived from std::exception.
    return nullptr;
}

// Gives the bare class name: "std::runtime_error" becomes "runtime_error". The marker of an
// anonymous namespace is removed separately, because its brackets and space do not fit the
// qualifier pattern.
QString typeName(const std::exception& error) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(error).name(), nullptr, nullptr, &status);
    // If demangling fails, the raw name is used.
    QString name = QString::fromLatin1(status == 0 && demangled != nullptr ? demangled : typeid(error).name());
    // The demangler allocates with malloc, and free accepts null after a failure.
    std::free(demangled);
    static const QRegularExpression qualifier(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*::"));
    return name.remove(QStringLiteral("(anonymous namespace)::")).remove(qualifier);
}

QString typeName(const Failure& failure) {
    if (failure.is<ServerFailure>())
        return QStringLiteral("ServerFailure");
    if (failure.is<CacheFailure>())
        return QStringLiteral("CacheFailure");
    if (failure.is<NetworkFailure>())
        return QStringLiteral("NetworkFailure");
    // Stands for every kind not tested above.
    return QStringLiteral("UnexpectedFailure");
}

// Gives the text in which a reference may stand. The casts accept a null exception, so errors of
// another kind fall through. Events and other exceptions give an empty text; what() is not read.
QString messageOf(const ErrorObject& error) {
    if (const Failure* failure = error.failure()) {
        return failure->message();
    }
    if (const auto* app = dynamic_cast<const AppException*>(error.exception())) {
        return app->message();
    }
    if (const auto* api = dynamic_cast<const UserApiException*>(error.exception())) {
        return api->message();
    }
    if (const QString* text = error.text()) {
        return *text;
    }
    return {};
}

// nullopt: no reference at the end; an empty optional inside: a malformed one.
std::optional<std::optional<std::pair<QString, QString>>> referenceAtEnd(const QString& message) {
    // Matches a last line such as "[NET_UNKNOWN · id]", where the id is 36 characters of 0-9, a-f
    // and hyphens. \z demands the very end, so even a newline after the bracket means no
    // reference.
    static const QRegularExpression shape(QStringLiteral("\\n\\[([A-Z_]+) \u00B7 ([0-9a-f-]{36})\\]\\z"));
    const QRegularExpressionMatch match = shape.match(message);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const std::optional<QString> code = safeCode(match.captured(1));
    const std::optional<QString> id = validId(match.captured(2));
    if (!code || !id) {
        // The type is spelled out because a plain std::nullopt would empty the outer optional and
        // mean "no reference".
        return std::optional<std::pair<QString, QString>>();
    }
    return std::optional(std::pair(*code, *id));
}

// fromError treats exceptions outside these two families as local errors; those inside need a more
// specific type to get details.
bool isApplicationException(const std::exception& error) {
    return dynamic_cast<const AppException*>(&error) != nullptr ||
           dynamic_cast<const UserApiException*>(&error) != nullptr;
}

// What a local event is made for: the wrapped exception, or the failure value.
struct Target {
    std::shared_ptr<const std::exception> exception;
    std::shared_ptr<const Failure> failure;
};

// An UnexpectedFailure that wraps an exception is replaced by that exception, so failure and cause
// share one key and one local event. Texts, events and empty errors leave both fields null.
Target targetOf(const ErrorObject& error) {
    if (const auto* holder = error.failureHolder()) {
        if (const auto* unexpected = (*holder)->as<UnexpectedFailure>()) {
            if (const auto* cause = std::get_if<std::shared_ptr<const std::exception>>(&unexpected->exception);
                cause && *cause) {
                return {*cause, nullptr};
            }
        }
        return {nullptr, *holder};
    }
    if (const auto* holder = error.exceptionHolder()) {
        return {*holder, nullptr};
    }
    return {};
}

std::optional<ErrorDetailsSnapshot> fromClientFailure(const HttpClientException& shown,
                                                      const std::shared_ptr<DiagnosticStore>& store) {
    // Recording writes the event into the failure's request, as the chain does;
    // the exception object itself was never made const.
    auto& failure = const_cast<HttpClientException&>(shown);
    DiagnosticInterceptor(store).ensureErrorRecorded(failure);
    const std::optional<NetworkDiagnostic> event = recordedDiagnostic(failure.requestOptions());
    // A missing event, or one that did not fail, gives no details.
    if (!event || !event->failed()) {
        return std::nullopt;
    }
    return ErrorDetailsSnapshot::fromEvent(*event, *store);
}

// Needs a target with an exception or a failure, as the failure is dereferenced when there is no
// exception; fromError has made sure of that. The event gets the type's name but not the error's
// message.
NetworkDiagnostic localEvent(const Target& target, bool network, const ErrorDetailsOptions& options) {
    const std::exception* exception = target.exception.get();
    const bool format = dynamic_cast<const FormatException*>(exception) != nullptr;
    const auto* unreadable = dynamic_cast<const DataFormatException*>(exception);
    NetworkDiagnostic event = NetworkDiagnostic::local(
        network ? QStringLiteral("NET_UNKNOWN") : QStringLiteral("CLIENT_LOCAL_ERROR"),
        format ? QStringLiteral("FormatException") : exception ? typeName(*exception) : typeName(*target.failure));
    // The operation named by the exception itself goes before the one from the options.
    event.localOperation = unreadable ? std::optional(unreadable->operation()) : options.operation;
    event.displaySection = options.displaySection;
    // Here the caller's trace goes first, and the exception's own is the fallback. Both pass
    // through safeStackLocations.
    if (options.stackTrace) {
        event.frames = safeStackLocations(*options.stackTrace);
    } else if (unreadable) {
        event.frames = safeStackLocations(unreadable->stackTrace().join(QLatin1Char('\n')));
    }
    event.cause = format ? QStringLiteral("format") : QStringLiteral("other");
    return event;
}

}  // namespace

ErrorObject::ErrorObject(std::exception_ptr error) {
    // A null pointer, or a thrown object that is not a std::exception, leaves value_ as
    // default-constructed.
    if (auto holder = holderOf(error)) {
        value_ = std::move(holder);
    }
}

ErrorObject::ErrorObject(std::shared_ptr<const std::exception> error) {
    if (error) {
        // Goes through the registry, so wrapping the same object again gives the same holder.
        value_ = ErrorIdentities::shared().exception(std::move(error));
    }
}

ErrorObject::ErrorObject(const Failure& failure) : value_(ErrorIdentities::shared().failure(failure)) {}

ErrorObject::ErrorObject(QString text) : value_(std::move(text)) {}

ErrorObject::ErrorObject(NetworkDiagnostic event) : value_(std::move(event)) {}

// Returns null for another kind of error. The pointer leads into value_, so it is valid only while
// this ErrorObject lives unchanged.
const std::shared_ptr<const std::exception>* ErrorObject::exceptionHolder() const {
    return std::get_if<std::shared_ptr<const std::exception>>(&value_);
}

const std::exception* ErrorObject::exception() const {
    const auto* holder = exceptionHolder();
    return holder ? holder->get() : nullptr;
}

const std::shared_ptr<const Failure>* ErrorObject::failureHolder() const {
    return std::get_if<std::shared_ptr<const Failure>>(&value_);
}

const Failure* ErrorObject::failure() const {
    const auto* holder = failureHolder();
    return holder ? holder->get() : nullptr;
}

const QString* ErrorObject::text() const { return std::get_if<QString>(&value_); }

const NetworkDiagnostic* ErrorObject::event() const { return std::get_if<NetworkDiagnostic>(&value_); }

// Exceptions and failures are compared by address, which works because the registry gives equal
// living failures one holder. Texts are compared by content and events by their JSON.
bool ErrorObject::sameAs(const ErrorObject& other) const {
    // With equal kinds established here, the accessors of `other` can be dereferenced below.
    if (value_.index() != other.value_.index()) {
        return false;
    }
    if (exception() || other.exception()) {
        return exception() == other.exception();
    }
    if (failure() || other.failure()) {
        return failure() == other.failure();
    }
    if (text()) {
        return *text() == *other.text();
    }
    if (event()) {
        return event()->toJson() == other.event()->toJson();
    }
    // Both are empty.
    return true;
}

std::optional<ErrorDetailsSnapshot> ErrorDetailsSnapshot::fromError(const ErrorObject& error,
                                                                    ErrorDetailsOptions options,
                                                                    const std::shared_ptr<DiagnosticStore>& store) {
    if (!store || error.isNull()) {
        return std::nullopt;
    }
    if (const NetworkDiagnostic* event = error.event()) {
        return fromEvent(*event, *store, true, true);
    }
    // Comes before the tests by type, so an error that names a recorded event shows that event and
    // does not get a new one.
    if (const auto reference = referenceAtEnd(messageOf(error))) {
        // A malformed reference ends the search, even if a later step could have made an event.
        if (!*reference) {
            return std::nullopt;
        }
        const auto& [code, id] = **reference;
        if (const std::optional<NetworkDiagnostic> stored = store->findById(id)) {
            return fromEvent(*stored, *store);
        }
        // Method "OTHER", route "<other>", no frames, no cause and no source.
        NetworkDiagnostic placeholder;
        placeholder.id = id;
        // The original time is unknown, so the current one is used; the `false` below marks the
        // details as unavailable.
        placeholder.at = localTime::now();
        placeholder.code = code;
        return fromEvent(placeholder, *store, false);
    }
    if (const auto* failure = dynamic_cast<const HttpClientException*>(error.exception())) {
        return fromClientFailure(*failure, store);
    }

    const Target target = targetOf(error);
    const Failure* failure = error.failure();
    const std::exception* exception = target.exception.get();
    // Looks at the target's exception, so a NetworkException wrapped in an UnexpectedFailure
    // counts as network too. `local` is then true as well, but localEvent lets `network` decide
    // the code.
    const bool network =
        dynamic_cast<const NetworkException*>(exception) != nullptr || (failure && failure->is<NetworkFailure>());
    const bool local = (failure && (failure->is<UnexpectedFailure>() || failure->is<CacheFailure>())) ||
                       dynamic_cast<const ProcessingException*>(exception) != nullptr ||
                       dynamic_cast<const CacheException*>(exception) != nullptr ||
                       (exception && !isApplicationException(*exception));
    // A ServerFailure, for example, is neither: it is not among the failures listed, and its
    // target has no exception.
    if (!network && !local) {
        return std::nullopt;
    }
    const std::shared_ptr<const void> key =
        target.exception ? std::shared_ptr<const void>(target.exception) : std::shared_ptr<const void>(target.failure);
    LocalEventAssociation& association = LocalEventAssociation::shared();
    // Another look at the same error gives the event made the first time; the options of this call
    // are then not used.
    if (const std::optional<NetworkDiagnostic> known = association.find(key)) {
        return fromEvent(*known, *store);
    }
    const NetworkDiagnostic made = localEvent(target, network, options);
    store->add(made);
    // Reads the event back to show it as the store holds it, and falls back to `made` if the store
    // does not return it.
    const NetworkDiagnostic kept = store->findById(made.id).value_or(made);
    association.remember(key, kept);
    return fromEvent(kept, *store);
}

ErrorDetailsSnapshot ErrorDetailsSnapshot::fromEvent(const NetworkDiagnostic& event, DiagnosticStore& store,
                                                     bool available, bool retainedWithOperation) {
    NetworkDiagnostic copy = event.sanitized().value_or(event);
    // Must run before `copy` is moved from in the next statement.
    QString report = store.exportEvent(copy, available, retainedWithOperation);
    return ErrorDetailsSnapshot(std::move(copy), std::move(report), available);
}

// Replaces a failure by its message text and returns other kinds unchanged. Details should be
// derived from the original: a text without a reference at its end gives none in fromError.
ErrorObject ErrorDetailsSnapshot::displayError(const ErrorObject& error) {
    if (const Failure* failure = error.failure()) {
        return ErrorObject(failure->message());
    }
    return error;
}

}  // namespace verdane
