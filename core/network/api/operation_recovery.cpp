/*
 * Turns a caught failure into advice for the user. The error is rethrown to learn its type, then
 * the parts are read from the failure's data, each with its own kind check, so one missing or odd
 * part does not cost the others.
 */
#include "core/network/api/operation_recovery.h"

#include "core/network/api/user_api_exception.h"

#include <array>
#include <utility>

namespace verdane {
namespace {

// Codes are compared exactly, case included. The value unknown has no entry, being the result for
// a code not listed here.
constexpr std::array<std::pair<const char*, OperationRecovery>, 8> kWireCodes{{
    {"EDIT_INPUT", OperationRecovery::editInput},
    {"REFRESH_STATE", OperationRecovery::refreshState},
    {"CONTACT_ADMIN", OperationRecovery::contactAdmin},
    {"REAUTHENTICATE", OperationRecovery::reauthenticate},
    {"REVIEW_COST", OperationRecovery::reviewCost},
    {"RETRY_READ", OperationRecovery::retryRead},
    {"RECOVER_ORIGINAL", OperationRecovery::recoverOriginal},
    {"UPDATE_CLIENT", OperationRecovery::updateClient},
}};

OperationRecovery recoveryOf(const Json& data) {
    auto it = data.find("recovery");
    if (it == data.end() || !it->is_string()) {
        return OperationRecovery::unknown;
    }
    const std::string& code = it->get_ref<const std::string&>();
    for (const auto& [wire, value] : kWireCodes) {
        if (code == wire) {
            return value;
        }
    }
    return OperationRecovery::unknown;
}

}  // namespace

QString operationRecoveryText(OperationRecovery recovery) {
    // Indexed by the enum's number, so the names must keep the enum's order: recoverOriginal is 6
    // and finds names[6]. A value added to the enum needs its name at the same place here.
    static const char* const names[] = {"editInput", "refreshState",    "contactAdmin", "reauthenticate", "reviewCost",
                                        "retryRead", "recoverOriginal", "updateClient", "unknown"};
    return QStringLiteral("OperationRecovery.") + QString::fromLatin1(names[static_cast<int>(recovery)]);
}

OperationFailureDetails OperationFailureDetails::fromError(const std::exception_ptr& error) {
    const Json* data = nullptr;
    try {
        // A null error must not be rethrown; it skips the handlers and gets the empty details at
        // the end.
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const UserApiException& e) {
        if (e.data() && e.data()->is_object()) {
            data = &*e.data();
        }
        if (data == nullptr) {
            return {};
        }
        OperationFailureDetails details;
        details.recovery = recoveryOf(*data);
        if (auto it = data->find("requestId"); it != data->end() && it->is_string()) {
            details.requestId = QString::fromStdString(it->get<std::string>());
        }
        if (auto it = data->find("fieldErrors"); it != data->end() && it->is_array()) {
            // Entries that are no object or have no text field are skipped: [{"field":"title"}, 3,
            // {"field":null}] gives just "title".
            for (const Json& item : *it) {
                if (!item.is_object()) {
                    continue;
                }
                auto field = item.find("field");
                if (field != item.end() && field->is_string()) {
                    details.fieldErrors << QString::fromStdString(field->get<std::string>());
                }
            }
        }
        return details;
    } catch (...) {
    }
    return {};
}

}  // namespace verdane
