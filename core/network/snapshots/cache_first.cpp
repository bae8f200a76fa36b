/*
 * Keeps a failed read's error with its text, taken from error_ because the argument is moved by
 * then.
 */
#include "core/network/snapshots/cache_first.h"

namespace verdane {

UncachedAccountReadFailure::UncachedAccountReadFailure(std::exception_ptr error)
    : error_(std::move(error)), what_(errorText(error_).toStdString()) {}

}  // namespace verdane
