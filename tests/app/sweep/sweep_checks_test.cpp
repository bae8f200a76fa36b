// The page sweep's checks on small windows made for them: each finds the
// fault it is for and lets the right form of the same widget pass.
#include "core/widgets/feedback/app_placeholder_page.h"
#include "core/widgets/feedback/app_progress_ring.h"
#include "tests/app/sweep/sweep_checks.h"
#include "tests/support/widget_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace verdane::sweep {
namespace {

// A 400 x 300 window with the app's classic light theme. windows() runs the pending events first,
// because a widget added through a layout to a shown window is shown and placed by events that are
// still queued then.
struct Window {
    test::ThemedWindow themed{AppThemePreset::classicLight, QSize(400, 300)};
    QWidget* widget() { return &themed.widget; }
    QList<QWidget*> windows() {
        test::runPendingEvents();
        return {&themed.widget};
    }
};

// Without the app's theme: the style's own check box is the one that draws its tick.
struct PlainWindow {
    QWidget widget;
    // Waits until the window is on screen, so that the widgets a test shows in it count as shown.
    // A failed wait is recorded as a failure but does not end the test.
    PlainWindow() {
        widget.resize(400, 300);
        widget.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
    }
    QList<QWidget*> windows() {
        test::runPendingEvents();
        return {&widget};
    }
};

// Two check boxes that differ in their style sheet alone: the check has to report the styled one
// and leave the plain one out.
TEST(SweepChecksTest, ACheckBoxWhoseIndicatorIsStyledAwayHasNoCheckedLook) {
    PlainWindow window;
    auto* plain = new QCheckBox(QStringLiteral("Plain"), &window.widget);
    plain->setObjectName(QStringLiteral("plain"));
    plain->move(10, 10);
    auto* styled = new QCheckBox(QStringLiteral("Styled"), &window.widget);
    styled->setObjectName(QStringLiteral("styled"));
    // The rule styles the indicator but has no :checked form, so the box is drawn alike in both
    // states.
    styled->setStyleSheet(QStringLiteral("QCheckBox::indicator { border-radius: 4px; }"));
    styled->move(10, 60);
    // A child added to a window that is already shown stays hidden until it is shown itself.
    plain->show();
    styled->show();
    const QStringList faults = checkablesWithoutCheckedLook(window.windows());
    ASSERT_EQ(faults.size(), 1) << faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(faults[0].contains(QLatin1String("#styled")));
    // The check flips each box to compare its two looks, so it must also put the old state back.
    EXPECT_FALSE(plain->isChecked());
    EXPECT_FALSE(styled->isChecked());
}

TEST(SweepChecksTest, AButtonOutsideTheWindowIsOutOfReachUnlessAScrollAreaCanBringIt) {
    Window window;
    auto* outside = new QPushButton(QStringLiteral("Outside"), window.widget());
    outside->setObjectName(QStringLiteral("outside"));
    // Reaches from x = 350 to 450 in a window 400 wide, and no scroll area holds it.
    outside->setGeometry(350, 10, 100, 30);
    outside->show();

    auto* scrolling = new QScrollArea(window.widget());
    scrolling->setGeometry(0, 100, 200, 80);
    auto* content = new QWidget;
    content->resize(200, 400);
    auto* below = new QPushButton(QStringLiteral("Below"), content);
    below->setObjectName(QStringLiteral("below"));
    // Ends at y = 330 in content 400 high: outside the 80 pixels the area shows at first, but
    // scrolling brings it into view.
    below->setGeometry(10, 300, 100, 30);
    scrolling->setWidget(content);
    scrolling->show();

    // Scrolling shows all of the content, but the button lies beyond the content's own edge.
    auto* cut = new QScrollArea(window.widget());
    cut->setGeometry(210, 100, 150, 80);
    auto* shortContent = new QWidget;
    shortContent->resize(150, 200);
    auto* hidden = new QPushButton(QStringLiteral("Hidden"), shortContent);
    hidden->setObjectName(QStringLiteral("hidden"));
    // The same place in content only 200 high, so even the lowest scroll position does not show
    // it.
    hidden->setGeometry(10, 300, 100, 30);
    cut->setWidget(shortContent);
    cut->show();

    const QStringList faults = controlsOutOfReach(window.windows());
    ASSERT_EQ(faults.size(), 2) << faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(faults.filter(QStringLiteral("#outside")).size() == 1);
    EXPECT_TRUE(faults.filter(QStringLiteral("#hidden")).size() == 1);
}

// The first label keeps QLabel's default format, which guesses from the text and takes the tags
// for rich text. The second is set to plain text and shows its tags as characters, which is no
// fault.
TEST(SweepChecksTest, ALabelThatRendersTheServicesMarkupIsFound) {
    Window window;
    auto* rich = new QLabel(QStringLiteral("<b>Bold</b> title"), window.widget());
    rich->setObjectName(QStringLiteral("rich"));
    auto* plain = new QLabel(QStringLiteral("<h1>x</h1> heading"), window.widget());
    plain->setObjectName(QStringLiteral("plain"));
    plain->setTextFormat(Qt::PlainText);
    plain->move(0, 50);
    rich->show();
    plain->show();
    const QStringList faults = markupRenderedAsRichText(window.windows());
    ASSERT_EQ(faults.size(), 1) << faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(faults[0].contains(QLatin1String("#rich")));
}

// One set of labels is checked against both languages. A text passes when the service sent it or
// when nothing in the wrong language is left once the allowed entries are taken out.
TEST(SweepChecksTest, TextsInTheOtherLanguageAreFoundUnlessServiceDataOrAllowed) {
    const LanguageAllowList allowed =
        LanguageAllowList::parse(QStringLiteral("Verdane\tthe product's name\n# a comment\n/https?://\\S+/\taddresses\n"));
    const QString service = QStringLiteral("Morning walk\n欢迎");
    Window window;
    auto* column = new QVBoxLayout(window.widget());
    for (const char* text : {"保存", "欢迎", "Save", "Verdane 设置", "Morning walk", "见 https://example.org"}) {
        column->addWidget(new QLabel(QString::fromUtf8(text)));
    }
    const QStringList english = textsInTheWrongLanguage(
        window.windows(), {.language = UiLanguage::english, .allowList = &allowed, .serviceTexts = &service});
    // Taking out "Verdane" or the address still leaves Chinese characters, so those texts are
    // faults, and the report quotes them whole. The welcome text passes because the service sent
    // it.
    EXPECT_EQ(english, QStringList({QStringLiteral("language: English UI shows \"保存\""),
                                    QStringLiteral("language: English UI shows \"Verdane 设置\""),
                                    QStringLiteral("language: English UI shows \"见 https://example.org\"")}));
    const QStringList chinese = textsInTheWrongLanguage(
        window.windows(), {.language = UiLanguage::simplifiedChinese, .allowList = &allowed, .serviceTexts = &service});
    // The allowed name and address leave Chinese behind here, and "Morning walk" came from the
    // service, so "Save" alone remains.
    EXPECT_EQ(chinese, QStringList({QStringLiteral("language: Chinese UI shows \"Save\"")}));
}

TEST(SweepChecksTest, AnAllowListEntryNeedsAReason) {
    EXPECT_THROW(LanguageAllowList::parse(QStringLiteral("Verdane\n")), std::runtime_error);
    // A reason made of blanks counts as none.
    EXPECT_THROW(LanguageAllowList::parse(QStringLiteral("Verdane\t \n")), std::runtime_error);
    EXPECT_NO_THROW(LanguageAllowList::parse(QStringLiteral("Verdane\tthe name\n")));
}

TEST(SweepChecksTest, ATurningRingOrASavingTextIsBusyAndThePlaceholderPageIsFound) {
    Window window;
    auto* column = new QVBoxLayout(window.widget());
    auto* quiet = new QLabel(QStringLiteral("Saved"));
    column->addWidget(quiet);
    // "Saved" must not be taken for a running save, so a settled page gives no fault before the
    // busy widgets are added.
    EXPECT_TRUE(busyIndicators(window.windows()).isEmpty());
    EXPECT_TRUE(placeholderPages(window.windows()).isEmpty());
    column->addWidget(new AppProgressRing(16, 2));
    column->addWidget(new QLabel(QStringLiteral("Saving…")));
    column->addWidget(new AppPlaceholderPage(false));
    // The ring and the "Saving…" label make two; the placeholder page adds nothing to this count.
    EXPECT_EQ(busyIndicators(window.windows()).size(), 2);
    EXPECT_EQ(placeholderPages(window.windows()).size(), 1);
}

}  // namespace
}  // namespace verdane::sweep
