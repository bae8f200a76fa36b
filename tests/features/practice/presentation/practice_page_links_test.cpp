/*
 * Checks that the calendar page opens whatever page is registered in the practice page links, and
 * a placeholder where the entry is one. The fixture adds a registration to the container's wiring
 * that fills in the links, with a hub factory that records its arguments and returns a bare named
 * widget. The test then clicks the calendar's buttons and looks for the results in the window.
 */
#include "core/di/container_wiring.h"
#include "core/widgets/feedback/app_placeholder_page.h"
#include "features/practice/presentation/pages/practice_page_links.h"
#include "tests/features/practice/presentation/practice_calendar_fixture.h"

#include <gtest/gtest.h>

#include <QToolButton>

namespace verdane::test {
namespace {

// A feature registers its hub; the other pages stay the placeholder.
class PracticePageLinksTest : public PracticeCalendarTest {
protected:
    // Both lambdas capture the fixture, so the links may be used only while it is alive.
    void extraWiring(ContainerWiring& wiring) override {
        wiring.addRegistration(practicePageLinksProvider, QStringLiteral("hub"), std::function<void(PracticePageLinks&)>(
            [this](PracticePageLinks& links) {
                // The app fills the reminder entry; this suite keeps it unfilled.
                links.reminderSettings = PracticePageLinks::placeholderReminderSettings;
                links.hub = [this](ProviderContainer&, PracticeType type, bool management) {
                    openedHubs.push_back({type, management});
                    auto* page = new QWidget;
                    page->setObjectName(QStringLiteral("registered-hub"));
                    return page;
                };
            }));
    }
    // One entry per hub built, holding the practice type and the management flag.
    std::vector<std::pair<PracticeType, bool>> openedHubs;
};

TEST_F(PracticePageLinksTest, RegisteredPagesOpenAndTheOthersAreThePlaceholder) {
    serveCalendar({{"enabled", true}});
    PracticeCalendarPage* page = openCalendarPage();
    shown<QPushButton>(page, QStringLiteral("calendar-legacy-custom"))->click();
    viewsSettled();
    // Stops the test here if no hub was built, since the next line reads the first element.
    ASSERT_EQ(openedHubs.size(), 1u);
    EXPECT_EQ(openedHubs[0], std::make_pair(PracticeType::custom, true));
    EXPECT_NE(page->window()->findChild<QWidget*>(QStringLiteral("registered-hub")), nullptr);

    shown<QToolButton>(page, QStringLiteral("calendar-open-reminders"))->click();
    viewsSettled();
    EXPECT_NE(page->window()->findChild<AppPlaceholderPage*>(), nullptr);
}

}  // namespace
}  // namespace verdane::test
