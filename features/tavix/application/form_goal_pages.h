#pragma once
// The goal picker's pages: the user's goals in progress, read straight from
// the service's goal list ("/goals/all", 30 a page) with the picker's own
// client. A page is accepted only whole: its number, its page count and every
// goal (a text id and title, and no other user's id) must be as asked.
#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace verdane {

class UserApi;

struct FormGoalOption {
    QString goalId;
    QString title;
    std::optional<QString> description;
};

struct FormGoalPage {
    // Not deleted and exactly "IN_PROGRESS", in the service's order.
    QList<FormGoalOption> goals;
    bool last = true;
};

inline constexpr int kFormGoalPageSize = 30;

// Page `page` (from 1); a FormatException "Invalid goal selection response" for a page of the wrong shape.
QCoro::Task<FormGoalPage> loadFormGoalPage(std::shared_ptr<const UserApi> api, int page);
// The user the client reads for.
QString formGoalsUserId(const std::shared_ptr<const UserApi>& api);

}  // namespace verdane
