// Renders the home page to <build>/gallery/verdane-home-*.png for a reviewer:
// one column and two, light and dark, with current commitments and a few days
// of actions.
#include "core/theme/app_theme_surface.h"
#include "tests/features/verdane/presentation/verdane_page_fixture.h"
#include "tests/support/gallery.h"

#include <QListView>
#include <QScrollBar>

namespace verdane::test {
namespace {

class VerdanePageGalleryTest : public VerdanePageTest {
protected:
    // Records around the real clock, so the day headers read "今天", "昨天", ...
    void seedAroundNow() {
        const QDateTime now = QDateTime::currentDateTime();
        // Counts backwards from now in minutes and gives milliseconds since the epoch; a negative
        // count lies in the future.
        const auto at = [&](qint64 minutesAgo) { return now.addSecs(-60 * minutesAgo).toMSecsSinceEpoch(); };
        struct Seed {
            const char* id;
            const char* title;
            const char* type;
            qint64 minutesAgo;
        };
        // The ages spread the rows over several days: 30 to 200 minutes, then 26 and 27 hours,
        // then 60 * 24 * 4 minutes, which is four days.
        const Seed seeds[] = {
            {"g1", "早上主动帮邻居搬了东西", "POSITIVE", 30}, {"g2", "开会时打断了同事的发言", "NEGATIVE", 90},
            {"g3", "午休时读了二十页书", "NEUTRAL", 200},     {"g4", "给父母打电话问候", "POSITIVE", 60 * 26},
            {"g5", "排队时有些不耐烦", "NEGATIVE", 60 * 27},  {"g6", "整理了办公桌", "POSITIVE", 60 * 24 * 4},
        };
        Json actions = Json::object();
        for (const Seed& seed : seeds) {
            actions[seed.id] = Json{{"actionId", seed.id},
                                    {"userId", "u1"},
                                    {"title", seed.title},
                                    {"description", nullptr},
                                    {"timestamp", at(seed.minutesAgo)},
                                    {"createdAt", at(seed.minutesAgo)},
                                    {"type", seed.type},
                                    {"seedIds", Json::array()}};
        }
        // Filed under u1, the user the controller fixture signs in.
        service().setState(QStringLiteral("actions"), Json{{"u1", actions}});
        // actionId is a Json so that a call can pass either an action's id or null for a
        // commitment that stands alone.
        const auto commitment = [&](const char* id, const char* content, Json actionId, qint64 deadlineMinutes) {
            return Json{{"commitmentId", id},
                        {"actionId", actionId},
                        {"userId", "u1"},
                        {"content", content},
                        {"timestamp", at(120)},
                        {"createdAt", at(120)},
                        {"deadline", at(-deadlineMinutes)},
                        {"timeFrame", 60},
                        {"status", "PENDING"}};
        };
        // Deadlines in 10 hours, 45 minutes and 30 hours; k1 alone is tied to an action, g2.
        seedCommitments({commitment("k1", "下次开会先听完再发言", "g2", 600),
                         commitment("k2", "今晚十一点前睡觉", Json(), 45),
                         commitment("k3", "周末陪家人散步", Json(), 60 * 30)});
    }
    void render(QSize size, AppThemePreset preset, const QString& name) {
        VerdanePage* page = showPage(size, preset);
        settle();
        // Either sign shows that the rows have arrived: the oldest card is there, or the list is
        // already longer than its view. In a low window the card of g6 may lie too far down to be
        // looked for.
        ASSERT_TRUE(spinUntil([&] {
            return shows(QStringLiteral("verdane-action-g6")) || page->list()->verticalScrollBar()->maximum() > 0;
        }));
        EXPECT_TRUE(viewsSettled());
        // save() answers false when the file can't be written, so a missing picture fails the
        // test.
        EXPECT_TRUE(window_->grab().toImage().save(galleryFolder() + QStringLiteral("/verdane-home-") + name +
                                                   QStringLiteral(".png")));
    }
};

// The records go in before the container opens, and all four pictures share that container; each
// render() replaces the window of the one before. A failed wait inside render() ends that picture
// only, and the next is still tried.
TEST_F(VerdanePageGalleryTest, RendersTheHomePage) {
    ASSERT_FALSE(galleryFolder().isEmpty());
    seedAroundNow();
    openContainer();
    render({480, 900}, AppThemePreset::classicLight, QStringLiteral("one-column-light"));
    render({480, 900}, AppThemePreset::classicDark, QStringLiteral("one-column-dark"));
    render({1280, 860}, AppThemePreset::classicLight, QStringLiteral("two-columns-light"));
    render({1280, 860}, AppThemePreset::liquidGlassDark, QStringLiteral("two-columns-glass-dark"));
}

}  // namespace
}  // namespace verdane::test
