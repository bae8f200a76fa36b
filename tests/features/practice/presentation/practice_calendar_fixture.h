#pragma once
// The calendar pages of "u1" against the local test service: the practice
// clock and the calendar timers moved by the test, the service's calendar
// clock set to the same time, and helpers to seed a calendar and open pages.
#include "features/practice/application/practice_calendar_page_controller.h"
#include "core/widgets/dialogs/app_page_route.h"
#include "features/practice/presentation/pages/practice_calendar_page.h"
#include "tests/features/practice/presentation/practice_views_fixture.h"
#include "tests/support/manual_timers.h"

#include <QPushButton>

namespace verdane::test {

class PracticeCalendarTest : public PracticeViewsTest {
protected:
    std::shared_ptr<ManualTimers> calendarTimers = std::make_shared<ManualTimers>();

    std::vector<ProviderOverride> extraOverrides() override {
        return {practiceCalendarTimersProvider.overrideWithValue(std::static_pointer_cast<OneShotTimers>(calendarTimers))};
    }
    void SetUp() override {
        PracticeViewsTest::SetUp();
        setServiceClock(now);
    }
    void setServiceClock(qint64 at) { service().setState("practice_clock", Json{{"now", at}}); }

    static Json calendarPlan(const char* id, const char* name, const char* type = "STANDARD",
                             const char* status = "ACTIVE") {
        Json itemOrder = Json::array();
        for (int seed = 1; seed <= 10; ++seed) {
            itemOrder.push_back(std::to_string(seed));
        }
        return Json{{"planId", id},         {"name", name},   {"type", type},       {"status", status},
                    {"version", 1},         {"createdAt", 1}, {"itemOrder", itemOrder}, {"calendarManaged", true}};
    }
    // A calendar of the service; `extra` keys replace the defaults.
    void serveCalendar(Json extra = Json::object(), Json practice = Json::object()) {
        Json calendar{{"enabled", false}, {"version", 1}, {"plans", Json::array()}};
        for (const auto& [key, value] : extra.items()) {
            calendar[key] = value;
        }
        practice["calendar"] = calendar;
        servePractice(practice);
    }

    PracticeCalendarPage* openCalendarPage() {
        auto* page = place(new PracticeCalendarPage(container()));
        spinUntil([&] { return page->controller().state().calendar.has_value(); });
        viewsSettled();
        return page;
    }
    template <typename T = QAbstractButton>
    static T* find(const QWidget* root, const QString& key) {
        return root->findChild<T*>(key);
    }
    // The visible widget named `key` (the page rebuilds: older ones wait for deletion).
    template <typename T = QWidget>
    static T* shown(const QWidget* root, const QString& key) {
        for (T* each : root->findChildren<T*>(key)) {
            if (each->isVisibleTo(root)) {
                return each;
            }
        }
        return nullptr;
    }
    // Confirms the shown question dialog.
    static void answerDialog(const QString& key, bool yes) {
        AppDialogRoute* route = waitForRoute(key);
        ASSERT_NE(route, nullptr) << key.toStdString();
        auto* button = route->page()->findChild<QPushButton*>(yes ? QStringLiteral("calendar-dialog-confirm")
                                                                   : QStringLiteral("calendar-dialog-cancel"));
        ASSERT_NE(button, nullptr);
        button->click();
        viewsSettled();
    }
};

}  // namespace verdane::test
