/*
 * Turns a caught exception into a Failure value that can be copied, compared, hashed and printed
 * after the catch block has ended. Failure::from picks the case from the exception's type and, for
 * unexpected errors derived from std::exception, attaches the exception itself. The text helpers
 * serve both toString and hash.
 */
#include "core/error/failure.h"

#include "core/error/app_exceptions.h"
#include "core/error/platform_errors.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace verdane {
namespace {

QString optionalText(const std::optional<QString>& value) { return value ? *value : QStringLiteral("null"); }

QString variantText(const QVariant& value) {
    if (!value.isValid() || value.isNull()) {
        return QStringLiteral("null");
    }
    // Lists and maps are kept out of this branch so that they are written as compact JSON below.
    if (value.canConvert<QString>() && value.typeId() != QMetaType::QVariantList &&
        value.typeId() != QMetaType::QVariantMap) {
        return value.toString();
    }
    const QJsonValue json = QJsonValue::fromVariant(value);
    if (json.isArray()) {
        return QString::fromUtf8(QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact));
    }
    if (json.isObject()) {
        return QString::fromUtf8(QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact));
    }
    return value.toString();
}

QString causeText(const FailureCause& cause) {
    if (const auto* data = std::get_if<QVariant>(&cause)) {
        return variantText(*data);
    }
    if (const auto* error = std::get_if<std::shared_ptr<const std::exception>>(&cause)) {
        return *error ? errorText(**error) : QStringLiteral("null");
    }
    return QStringLiteral("null");
}

size_t causeHash(const FailureCause& cause) {
    if (const auto* data = std::get_if<QVariant>(&cause)) {
        return qHash(variantText(*data)) ^ 0x9e3779b9u;
    }
    if (const auto* error = std::get_if<std::shared_ptr<const std::exception>>(&cause)) {
        // Hashes the address, in step with operator==, which compares the shared pointers and not
        // the exceptions' texts.
        return std::hash<const void*>{}(error->get());
    }
    return 0;
}

// Keeps the thrown object alive as the failure's attached exception.
std::shared_ptr<const std::exception> keepException(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception&) {
        auto holder = std::make_shared<std::exception_ptr>(error);
        try {
            std::rethrow_exception(*holder);
        } catch (const std::exception& kept) {
            // The returned pointer shares ownership of holder but points to the exception inside
            // it. The exception_ptr therefore lives as long as any copy of the result, and the
            // reference stays valid outside the catch block.
            return std::shared_ptr<const std::exception>(holder, &kept);
        }
    } catch (...) {
    }
    return nullptr;
}

}  // namespace

bool UnexpectedFailure::operator==(const UnexpectedFailure& other) const {
    return message == other.message && exception == other.exception;
}

Failure Failure::from(const std::exception_ptr& error) {
    try {
        // The order of the handlers matters: ServerException and NetworkException derive from
        // AppException, which derives from std::exception, so an earlier base handler would
        // swallow them.
        std::rethrow_exception(error);
    } catch (const ServerException& e) {
        std::optional<QString> code;
        if (e.code()) {
            // A code of 404 becomes the text "404"; without a code the optional stays empty.
            code = QString::number(*e.code());
        }
        return ServerFailure{e.message(), code};
    } catch (const NetworkException& e) {
        return NetworkFailure{e.message()};
    } catch (const AppException& e) {
        // Uses the bare message, without the "AppException: " prefix that errorText would add.
        return UnexpectedFailure{e.message(), keepException(error)};
    } catch (const std::exception& e) {
        return UnexpectedFailure{errorText(e), keepException(error)};
    } catch (...) {
        return UnexpectedFailure{QStringLiteral("Unknown error"), {}};
    }
}

QString Failure::message() const {
    // Works for every case because each struct has a field called message; a new case needs one
    // too.
    return std::visit([](const auto& c) { return c.message; }, value_);
}

QString Failure::toString() const {
    if (const auto* f = as<ServerFailure>()) {
        // Passing both texts to one arg call fills the places in a single pass, so a "%2" inside
        // the message stays as it is.
        return QStringLiteral("Failure.serverFailure(message: %1, code: %2)").arg(f->message, optionalText(f->code));
    }
    if (const auto* f = as<CacheFailure>()) {
        return QStringLiteral("Failure.cacheFailure(message: %1)").arg(f->message);
    }
    if (const auto* f = as<NetworkFailure>()) {
        return QStringLiteral("Failure.networkFailure(message: %1)").arg(f->message);
    }
    const auto& f = std::get<UnexpectedFailure>(value_);
    return QStringLiteral("Failure.unexpectedFailure(message: %1, exception: %2)")
        .arg(f.message, causeText(f.exception));
}

size_t Failure::hash() const {
    // The case index enters the seed, so equal messages in different cases start apart: 1000003
    // for a cache failure, 2000006 for a network failure.
    size_t seed = value_.index() * 1000003u;
    seed ^= qHash(message());
    if (const auto* f = as<ServerFailure>()) {
        // The shift keeps a code equal to the message from cancelling the message's hash out.
        seed ^= qHash(optionalText(f->code)) << 1;
    } else if (const auto* f = as<UnexpectedFailure>()) {
        seed ^= causeHash(f->exception) << 1;
    }
    return seed;
}

}  // namespace verdane
