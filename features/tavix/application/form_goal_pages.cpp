/*
 * Fetches one page of the goal list and turns the checked JSON into options for the picker. A
 * wrong shape throws and gives up the whole page, while a deleted goal or one with another status
 * is just left out. A page can therefore hold fewer goals than asked for, even none, without being
 * the last, so callers must go by `last` and not by the count.
 */
#include "features/tavix/application/form_goal_pages.h"

#include "core/error/platform_errors.h"
#include "core/json/json.h"
#include "core/network/api/user_api.h"

namespace verdane {
namespace {

[[noreturn]] void formGoalsInvalid() { throw FormatException(QStringLiteral("Invalid goal selection response")); }

// A number written as 1.0 or a text "1" is refused, even where its value would match.
bool formGoalIsInteger(const Json& value, qint64 expected) {
    return value.is_number_integer() && !value.is_number_float() && value.get<qint64>() == expected;
}

}  // namespace

// A null client gives an empty id here, whereas loadFormGoalPage needs a client.
QString formGoalsUserId(const std::shared_ptr<const UserApi>& api) { return api ? api->userId() : QString(); }

QCoro::Task<FormGoalPage> loadFormGoalPage(std::shared_ptr<const UserApi> api, int page) {
    // Read before the wait, so the owners are compared with the user for whom the request was
    // made.
    const QString userId = api->userId();
    auto reading = api->get(QStringLiteral("/goals/all"), {{QStringLiteral("page"), QString::number(page)},
                                                         {QStringLiteral("size"), QString::number(kFormGoalPageSize)},
                                                         {QStringLiteral("status"), QStringLiteral("IN_PROGRESS")}});
    const Json data = co_await std::move(reading);
    const Json body = objectJson(data);
    const std::vector<Json> items = objectList(body.contains("items") ? body.at("items") : Json());
    const Json currentPage = body.value("currentPage", Json());
    const Json totalPages = body.value("totalPages", Json());
    if (!formGoalIsInteger(currentPage, page) || !totalPages.is_number_integer()) {
        formGoalsInvalid();
    }
    FormGoalPage result;
    for (const Json& item : items) {
        const Json goalId = item.value("goalId", Json());
        const Json title = item.value("title", Json());
        const Json owner = item.value("userId", Json());
        // A missing or null owner is accepted. This check precedes the filter below, so a
        // malformed goal fails the page even if it would have been left out.
        if (!goalId.is_string() || !title.is_string() ||
            !(owner.is_null() || (owner.is_string() && json::toQt(owner.get<std::string>()) == userId))) {
            formGoalsInvalid();
        }
        // A goal without `deleted` counts as not deleted, but one without a status is left out.
        if (item.value("deleted", Json()) == true || item.value("status", Json()) != "IN_PROGRESS") {
            continue;
        }
        const Json description = item.value("description", Json());
        result.goals.append({json::toQt(goalId.get<std::string>()), json::toQt(title.get<std::string>()),
                             description.is_string() ? std::optional(json::toQt(description.get<std::string>()))
                                                     : std::nullopt});
    }
    // Page 1 of 3 is not the last and page 3 of 3 is; page 1 of 0, an empty list, is the last too.
    result.last = page >= totalPages.get<qint64>();
    co_return result;
}

}  // namespace verdane
