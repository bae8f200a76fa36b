/*
 * Builds the text once, keeping what()'s pointer valid after the call.
 */
#include "core/error/app_exceptions.h"

namespace verdane {

const char* AppException::what() const noexcept {
    if (what_.empty()) {
        what_ = toString().toStdString();
    }
    return what_.c_str();
}

}  // namespace verdane
