// The modal layer as a user meets it in a real window: every outside close
// request goes through the page's close guard, the layer follows a page that
// grows, and without blended windows the scrim lies over an opaque copy of the
// window instead of a black hole.
#include "core/theme/app_theme.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/dialogs/app_window_compositing.h"
#include "tests/support/widget_fixture.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace verdane {
namespace {

using test::ThemedWindow;

// A form with one field and Cancel; the guard lets it close while the field is empty.
struct GuardedForm {
    // Both pointers stay null until build has run, which happens when the dialog calls its
    // builder. The widgets belong to the dialog's tree, so read them only while the route is open.
    QLineEdit* field = nullptr;
    AppDialogCloseGuard* guard = nullptr;

    QWidget* build() {
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        field = new QLineEdit;
        field->setObjectName(QStringLiteral("field"));
        layout->addWidget(field);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"));
        cancel->setObjectName(QStringLiteral("cancel"));
        auto* dialog = new AppAdaptiveAlertDialog({.title = QStringLiteral("Form"), .content = content, .actions = {cancel}});
        // Cancel uses dismissAppDialog where the outside requests use reject or close. The first
        // test relies on this difference: Cancel must close a form whose guard has just refused.
        QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dismissAppDialog(dialog); });
        // The predicate captures a copy of the field pointer instead of this, so it does not
        // depend on where the GuardedForm object lives.
        QLineEdit* typed = field;
        guard = new AppDialogCloseGuard(dialog, [typed] { return typed->text().isEmpty(); });
        return dialog;
    }
};

// A way of asking the dialog to close from outside the page. Each takes the route and the field,
// and uses whichever it acts on.
struct OutsideRequest {
    const char* name;
    std::function<void(AppDialogRoute*, QLineEdit*)> send;
};

TEST(AppDialogRouteTest, EveryOutsideRequestGoesThroughTheCloseGuardAndCancelStillCloses) {
    // The requests enter at different points: a key event in the field, a direct reject, a mouse
    // press and a window close. The press is at (3, 3), close enough to the corner to miss the
    // page in the middle and hit the barrier.
    const OutsideRequest requests[] = {
        {"Escape in the focused field", [](AppDialogRoute*, QLineEdit* field) { QTest::keyClick(field, Qt::Key_Escape); }},
        {"the back step", [](AppDialogRoute* route, QLineEdit*) { route->reject(); }},
        {"a press on the barrier",
         [](AppDialogRoute* route, QLineEdit*) { QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(3, 3)); }},
        {"a window close", [](AppDialogRoute* route, QLineEdit*) { route->close(); }},
    };
    // Every request gets its own window and form, because Cancel closes the form at the end of
    // each round.
    for (const OutsideRequest& request : requests) {
        SCOPED_TRACE(request.name);
        ThemedWindow window(AppThemePreset::classicLight);
        GuardedForm form;
        const auto answer = test::runDialog<QVariant>(
            showAppAnchoredDialog(&window.widget, [&form] { return form.build(); }),
            [&](AppDialogRoute* route) {
                form.field->setFocus();
                // Typed text makes the guard's predicate false, so from here on the guard should
                // refuse.
                QTest::keyClicks(form.field, QStringLiteral("Walked to work"));
                request.send(route, form.field);
                // A short turn of the event loop lets a close that was only queued take effect
                // before the route is checked.
                QTest::qWait(10);
                EXPECT_TRUE(route->isVisible());
                EXPECT_FALSE(route->closing());
                // Exactly one refusal is expected: 0 would mean that the request bypassed the
                // guard, and 2 that it was asked twice for one request.
                EXPECT_EQ(form.guard->refused(), 1);
                EXPECT_EQ(form.field->text(), QStringLiteral("Walked to work"));
                QTest::mouseClick(route->findChild<QPushButton*>(QStringLiteral("cancel")), Qt::LeftButton);
            });
        // A cancelled form ends without an answer, which keeps it distinct from one that returned
        // a value.
        EXPECT_FALSE(answer.has_value());
    }
}

TEST(AppDialogRouteTest, AnOutsideRequestClosesAnUntouchedForm) {
    for (const OutsideRequest& request :
         {OutsideRequest{"Escape", [](AppDialogRoute*, QLineEdit* field) { QTest::keyClick(field, Qt::Key_Escape); }},
          OutsideRequest{"the back step", [](AppDialogRoute* route, QLineEdit*) { route->reject(); }}}) {
        SCOPED_TRACE(request.name);
        ThemedWindow window(AppThemePreset::classicDark);
        GuardedForm form;
        bool closed = false;
        test::runDialog<QVariant>(showAppAnchoredDialog(&window.widget, [&form] { return form.build(); }),
                                  [&](AppDialogRoute* route) {
                                      // The field is focused but left empty, so the predicate
                                      // holds and the same kind of request must now go through,
                                      // with no refusal counted.
                                      form.field->setFocus();
                                      request.send(route, form.field);
                                      // The closing flag is read here because it is set as soon as
                                      // the request is accepted, whether or not the route is still
                                      // fading out.
                                      closed = route->closing();
                                  });
        EXPECT_TRUE(closed);
        EXPECT_EQ(form.guard->refused(), 0);
    }
}

TEST(AppDialogRouteTest, TheLayerGrowsWithItsPageUpToTheWindow) {
    ThemedWindow window(AppThemePreset::classicLight, {900, 600});
    QLabel* details = nullptr;
    AppAdaptiveAlertDialog* dialog = nullptr;
    test::runDialog<QVariant>(
        showAppAnchoredDialog(&window.widget,
                              [&] {
                                  auto* content = new QWidget;
                                  auto* layout = new QVBoxLayout(content);
                                  layout->addWidget(new QLabel(QStringLiteral("Something went wrong.")));
                                  // Trimming drops the last newline, which leaves twelve lines of
                                  // text without an empty one below. A hidden widget takes no room
                                  // in its layout, so the dialog first opens at its short height.
                                  details = new QLabel(QStringLiteral("line\n").repeated(12).trimmed());
                                  details->hide();
                                  layout->addWidget(details);
                                  dialog = new AppAdaptiveAlertDialog(
                                      {.title = QStringLiteral("Details"), .content = content, .scrollable = true});
                                  return dialog;
                              }),
        [&](AppDialogRoute* route) {
            // The first layout has to settle before the height is taken, since it is the base for
            // the growth measured next.
            QTest::qWait(10);
            const int closedHeight = dialog->panel()->height();
            details->show();
            // Growth arrives through later layout events, so it is polled for up to a second. The
            // margin of 100 pixels rules out a small relayout and asks for the room that twelve
            // lines need.
            ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->panel()->height() > closedHeight + 100; }, 1000))
                << closedHeight << " -> " << dialog->panel()->height();
            EXPECT_LE(dialog->height(), route->height());
            // Twelve more lines than fit: the panel stops at the window's height.
            details->setText(QStringLiteral("line\n").repeated(200).trimmed());
            // With 200 lines the dialog should fill the route to within a pixel. The check after
            // it sets the upper limit, so together they pin the height between the route's height
            // less 1 and the route's height.
            ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->height() >= route->height() - 1; }, 1000));
            EXPECT_LE(dialog->height(), route->height());
            route->reject();
        });
}

// A window does not inherit its parent's palette, so a route that kept Qt's
// stock one drew dark text on a dark theme's panel.
class AppDialogRouteColoursTest : public ::testing::TestWithParam<AppThemePreset> {};

// The body label is given no colours of its own, so its palette shows what reaches the page
// through the route. The checks run inside the callback because the label belongs to the open
// dialog.
TEST_P(AppDialogRouteColoursTest, ThePageTakesTheWindowsColoursAndFollowsAThemeChange) {
    ThemedWindow window(GetParam(), {600, 400});
    QLabel* body = nullptr;
    test::runDialog<QVariant>(
        showAppAnchoredDialog(&window.widget,
                              [&] {
                                  body = new QLabel(QStringLiteral("Body"));
                                  return new AppAdaptiveAlertDialog({.title = QStringLiteral("Title"), .content = body});
                              }),
        [&](AppDialogRoute* route) {
            const QPalette expected = AppTheme::of(&window.widget)->palette();
            for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text})
                EXPECT_EQ(body->palette().color(role), expected.color(role)) << int(role);
            // The theme changes while the dialog is open: its texts follow.
            const AppThemePreset other =
                GetParam() == AppThemePreset::classicDark ? AppThemePreset::classicLight : AppThemePreset::classicDark;
            // The new theme is applied to the window alone, not to the route, so the label can
            // change only if the open route picks it up from there.
            AppTheme::apply(&window.widget, AppThemeFactory::build(other));
            // The expected colour comes from a freshly built theme instead of the window's, so it
            // does not depend on the change under test. Both glass presets switch to classic dark,
            // as classic light does.
            const QColor otherText = AppThemeFactory::build(other)->palette().color(QPalette::WindowText);
            EXPECT_TRUE(QTest::qWaitFor([&] { return body->palette().color(QPalette::WindowText) == otherText; }, 1000))
                << body->palette().color(QPalette::WindowText).name().toStdString();
            route->reject();
        });
}

INSTANTIATE_TEST_SUITE_P(EveryPreset, AppDialogRouteColoursTest,
                         ::testing::Values(AppThemePreset::classicLight, AppThemePreset::classicDark,
                                           AppThemePreset::liquidGlassLight, AppThemePreset::liquidGlassDark));

// Fixture for the tests that force the blending answer instead of taking it from the platform.
class AppDialogBackdropTest : public ::testing::Test {
protected:
    // Clearing the override here, and not at the end of each test, means that it is also removed
    // when an ASSERT leaves the test early, so later tests do not inherit it.
    void TearDown() override { setAppWindowsBlendForTesting(std::nullopt); }
};

TEST_F(AppDialogBackdropTest, WithoutBlendingTheScrimCoversAnOpaqueCopyOfTheWindow) {
    // The override comes before the window and the route, so that it is already in force when the
    // route chooses between translucency and a copy.
    setAppWindowsBlendForTesting(false);
    ThemedWindow window(AppThemePreset::classicLight, {600, 400});
    window.widget.setAutoFillBackground(true);
    QPalette palette = window.widget.palette();
    palette.setColor(QPalette::Window, QColor(200, 40, 40));
    window.widget.setPalette(palette);
    // A blue child on a red window gives two known colours, which shows that the copy holds the
    // window's children as well as its background.
    auto* marker = new QWidget(&window.widget);
    marker->setAutoFillBackground(true);
    QPalette markerPalette = marker->palette();
    markerPalette.setColor(QPalette::Window, QColor(20, 20, 220));
    marker->setPalette(markerPalette);
    marker->setGeometry(0, 0, 40, 40);
    marker->show();
    test::runDialog<QVariant>(showAppAnchoredDialog(&window.widget, [] { return new QLabel(QStringLiteral("x")); }),
                              [&](AppDialogRoute* route) {
                                  EXPECT_FALSE(route->testAttribute(Qt::WA_TranslucentBackground));
                                  ASSERT_FALSE(route->backdrop().isNull());
                                  const QImage shown = route->grab().toImage();
                                  const QColor barrier = AppTheme::of(route)->dialogBarrierColor;
                                  // Ordinary source-over blending per channel, with 0.5 added so
                                  // that the cast to int rounds. For example, a black barrier at
                                  // alpha 0.5 over a red of 200 gives 200 * 0.5 + 0.5 = 100.5,
                                  // which becomes 100.
                                  const auto expected = [&](QColor below) {
                                      const double a = barrier.alphaF();
                                      return QColor(int(below.red() * (1 - a) + barrier.red() * a + 0.5),
                                                    int(below.green() * (1 - a) + barrier.green() * a + 0.5),
                                                    int(below.blue() * (1 - a) + barrier.blue() * a + 0.5));
                                  };
                                  // The point (10, 10) lies inside the 40 by 40 marker, while
                                  // (590, 390) is in the far corner of the 600 by 400 window, away
                                  // from both the marker and the dialog's small page.
                                  for (const auto& [at, below] : {std::pair{QPoint(10, 10), QColor(20, 20, 220)},
                                                                  std::pair{QPoint(590, 390), QColor(200, 40, 40)}}) {
                                      const QColor pixel = shown.pixelColor(at);
                                      // Full alpha tells an opaque copy from a see-through layer;
                                      // the colours then allow a difference of 2 for rounding in
                                      // the painting.
                                      EXPECT_EQ(pixel.alpha(), 255);
                                      EXPECT_NEAR(pixel.red(), expected(below).red(), 2);
                                      EXPECT_NEAR(pixel.green(), expected(below).green(), 2);
                                      EXPECT_NEAR(pixel.blue(), expected(below).blue(), 2);
                                  }
                                  route->reject();
                              });
}

// The counterpart of the test above: when windows blend, what lies below shows through the
// translucent route, so the backdrop must stay null.
TEST_F(AppDialogBackdropTest, WithBlendingTheRouteIsTranslucentAndKeepsNoCopy) {
    setAppWindowsBlendForTesting(true);
    ThemedWindow window(AppThemePreset::classicLight, {600, 400});
    test::runDialog<QVariant>(showAppAnchoredDialog(&window.widget, [] { return new QLabel(QStringLiteral("x")); }),
                              [&](AppDialogRoute* route) {
                                  EXPECT_TRUE(route->testAttribute(Qt::WA_TranslucentBackground));
                                  EXPECT_TRUE(route->backdrop().isNull());
                                  route->reject();
                              });
}

}  // namespace
}  // namespace verdane
