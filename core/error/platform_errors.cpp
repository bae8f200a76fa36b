/*
 * Gives any caught error one text form for embedding in messages. The two exception families of
 * the application have no common base with toString, so each is tried by dynamic_cast before
 * falling back to what(), read as UTF-8.
 */
#include "core/error/platform_errors.h"

#include "core/error/app_exceptions.h"

namespace verdane {

// Filled on the first call; the pointer stays valid while the exception lives.
const char* TextFormError::what() const noexcept {
    if (what_.empty()) {
        what_ = toString().toStdString();
    }
    return what_.c_str();
}

QString errorText(const std::exception& error) {
    if (const auto* app = dynamic_cast<const AppException*>(&error)) {
        return app->toString();
    }
    if (const auto* text = dynamic_cast<const TextFormError*>(&error)) {
        return text->toString();
    }
    return QString::fromUtf8(error.what());
}

QString errorText(const std::exception_ptr& error) {
    if (!error) {
        return QStringLiteral("null");
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return errorText(e);
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

}  // namespace verdane
