/*
 * Checks how a text field's label, hint, border and error line behave in the classic and glass
 * presets. `Form` puts a decorated field and a plain one into a themed window; moving the focus
 * between them, or changing the text, drives the label between its resting place (progress 0) and
 * the top border (progress 1). The decoration is adapted from the window's theme, so the theme
 * must be applied before a form is built. Label moves may be animated, so tests wait for the final
 * progress or turn motion off before they measure. Further tests check the adapted decoration
 * itself and the cutting of long errors.
 */
#include "core/widgets/controls/app_adaptive_controls.h"
#include "core/widgets/controls/app_adaptive_input_decoration.h"
#include "core/theme/app_motion.h"
#include "tests/support/widget_fixture.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/dialogs/app_adaptive_dialog_entrance.h"
#include "core/widgets/menus/app_adaptive_popup_menu.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_theme_surface.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QPointingDevice>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabletEvent>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <functional>

namespace verdane {
namespace {

using test::ThemedWindow;

// A form of two decorated fields under their field labels; the second one
// takes the focus away from the first.
struct Form {
    // The window owns these widgets through Qt's parent chain, and the form only points at them.
    // Declare the window before the form so that it outlives it.
    AppAdaptiveFieldLabel* titleLabel;
    AppInputDecorator* title;
    QLineEdit* other;

    // The decorator is made first because the field label wraps it. `window` must already carry
    // its theme, which `appAdaptiveInputDecoration` reads here.
    Form(QWidget* window, QWidget* field, AppInputDecoration decoration) {
        auto* layout = new QVBoxLayout(window);
        title = new AppInputDecorator(field, appAdaptiveInputDecoration(window, decoration), window);
        titleLabel = new AppAdaptiveFieldLabel(QStringLiteral("Title"), title, true, window);
        other = new QLineEdit(window);
        layout->addWidget(titleLabel);
        layout->addWidget(other);
        layout->addStretch();
        // An activated window may hand its focus to the first field. Moving it to the second one
        // makes each test start with the decorated field unfocused.
        other->setFocus();
        // Lets the event loop deliver pending layout and focus events before positions are read.
        QTest::qWait(20);
    }

    // `QRect::center()` gives a whole pixel row, and 0.5 moves to the middle of that row: 21 rows
    // starting at 0 have centre row 10 and give 10.5. With an even height the result is half a
    // pixel off, which the tests' tolerance of 1 covers.
    double labelCentreY() const { return title->label()->geometry().center().y() + 0.5; }
    QRect fieldBox() const { return title->field()->geometry(); }
    // An exact comparison is intended: the progress must end on 0 or 1 itself, so a wait on this
    // does not stop halfway through an animation.
    bool settled(double progress) const { return title->labelProgress() == progress; }
};

// Label and hint differ in text, so a placeholder tells which of the two it came from.
AppInputDecoration titled() {
    AppInputDecoration d;
    d.labelText = QStringLiteral("Title");
    d.hintText = QStringLiteral("Name your goal");
    return d;
}

// The three editors share no base class that has `placeholderText()`, so the type is tried in
// turn. The last cast is unchecked: `field` must be a QTextEdit if it is neither of the others.
QString placeholderOf(QWidget* field) {
    if (auto* line = qobject_cast<QLineEdit*>(field))
        return line->placeholderText();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
        return plain->placeholderText();
    return static_cast<QTextEdit*>(field)->placeholderText();
}

// Changes the text from code, which emits `textChanged` but not a line edit's `textEdited`; a
// label that followed only typed edits would not move. The last cast has the same precondition as
// in `placeholderOf`.
void typeInto(QWidget* field, const QString& text) {
    if (auto* line = qobject_cast<QLineEdit*>(field))
        line->setText(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
        plain->setPlainText(text);
    else
        static_cast<QTextEdit*>(field)->setPlainText(text);
}

// Holds a maker instead of a widget because each themed window destroys the field it was given, so
// every use needs a new one.
struct FieldKind {
    const char* name;
    std::function<QWidget*()> make;
};

std::vector<FieldKind> fieldKinds() {
    return {
        {"line edit", [] { return new QLineEdit; }},
        {"plain text edit",
         [] {
             auto* plain = new QPlainTextEdit;
             // The fixed height keeps a multi-line editor from taking the form's spare height.
             plain->setFixedHeight(96);
             return plain;
         }},
        {"text edit",
         [] {
             auto* rich = new QTextEdit;
             rich->setProperty("inputField", true);
             rich->setFixedHeight(96);
             return rich;
         }},
    };
}

// Takes one field through the whole cycle for each editor type: at rest, focused, left empty,
// filled without focus, and emptied again.
TEST(AppInputDecoratorLabelTest, ClassicLabelRestsInsideTheEmptyFieldAndFloatsOntoTheTopBorder) {
    for (const FieldKind& kind : fieldKinds()) {
        SCOPED_TRACE(kind.name);
        ThemedWindow window(AppThemePreset::classicLight);
        Form form(&window.widget, kind.make(), titled());
        QLabel* label = form.title->label();
        // The field label leaves the label to the field's own decoration.
        EXPECT_FALSE(form.titleLabel->label()->isVisible());
        ASSERT_TRUE(label->isVisible());
        EXPECT_EQ(label->text(), QStringLiteral("Title"));

        // Empty and unfocused: inside the field, at the resting size, no hint.
        EXPECT_FALSE(form.title->labelFloats());
        EXPECT_EQ(form.title->labelProgress(), 0);
        EXPECT_NEAR(form.labelCentreY(), form.fieldBox().center().y() + 0.5, 1.0);
        EXPECT_TRUE(form.fieldBox().contains(label->geometry()));
        EXPECT_EQ(label->font().pixelSize(), 16);
        EXPECT_TRUE(placeholderOf(form.title->field()).isEmpty());

        // Focused: it floats up, centred on the top border, smaller; the hint shows.
        form.title->field()->setFocus();
        // `labelFloats()` tells where the label is heading and changes with the focus at once,
        // while `labelProgress()` follows over time.
        EXPECT_TRUE(form.title->labelFloats());
        // An assert, because the position and font size below mean nothing while the label is
        // still moving.
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.settled(1); }, 1000));
        EXPECT_NEAR(form.labelCentreY(), form.fieldBox().top(), 1.0);
        EXPECT_GE(label->y(), 0) << "the decorator keeps room for the floating label";
        EXPECT_EQ(label->font().pixelSize(), 12);
        EXPECT_EQ(placeholderOf(form.title->field()), QStringLiteral("Name your goal"));

        // Focus leaves the empty field: back inside.
        form.other->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.settled(0); }, 1000));
        EXPECT_NEAR(form.labelCentreY(), form.fieldBox().center().y() + 0.5, 1.0);

        // Text keeps it floating without focus.
        typeInto(form.title->field(), QStringLiteral("Walk daily"));
        // The other field still has the focus, so only the text can have raised the label.
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.settled(1); }, 1000));
        typeInto(form.title->field(), QString());
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.settled(0); }, 1000));
    }
}

// Each case compares the untouched field with its expected label, progress and placeholder. A
// floating label leaves room for the hint, so "always" shows it at rest, while an automatic label
// at rest hides it.
TEST(AppInputDecoratorLabelTest, FloatingBehaviourAndReducedMotion) {
    struct Case {
        const char* name;
        AppFloatingLabelBehavior behavior;
        bool motion;
        bool labelShown;
        double restingProgress;
        QString restingPlaceholder;
    };
    const std::vector<Case> cases{
        {"always floats", AppFloatingLabelBehavior::always, true, true, 1, QStringLiteral("Name your goal")},
        {"never floats: no label, the hint stays", AppFloatingLabelBehavior::never, true, false, 0,
         QStringLiteral("Name your goal")},
        {"reduced motion jumps", AppFloatingLabelBehavior::automatic, false, true, 0, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThemedWindow window(AppThemePreset::classicDark);
        // Published before the form is built, so the decorator meets the setting from its first
        // state on.
        AppElegantMotionScope::publish(&window.widget, c.motion);
        AppInputDecoration d = titled();
        d.floatingLabelBehavior = c.behavior;
        Form form(&window.widget, new QLineEdit, d);
        EXPECT_EQ(form.title->label()->isVisible(), c.labelShown);
        EXPECT_EQ(form.title->labelProgress(), c.restingProgress);
        EXPECT_EQ(placeholderOf(form.title->field()), c.restingPlaceholder);
        form.title->field()->setFocus();
        // No event loop runs between the focus change and this check, so a progress of 1 means the
        // label jumped. The cases with motion on are not checked here.
        if (!c.motion) {
            EXPECT_EQ(form.title->labelProgress(), 1) << "no animation";
        }
    }
    // A label that never floats and no hint: the label is the placeholder.
    ThemedWindow window(AppThemePreset::classicLight);
    AppInputDecoration d;
    d.labelText = QStringLiteral("Title");
    d.floatingLabelBehavior = AppFloatingLabelBehavior::never;
    Form form(&window.widget, new QLineEdit, d);
    // In the table above, the same behaviour with a hint kept the hint; the label serves as
    // placeholder only where there is none.
    EXPECT_EQ(placeholderOf(form.title->field()), QStringLiteral("Title"));
}

// The adapted decoration drops the label on glass, so the text appears once, in the field label
// above, and the field starts at the decorator's top edge.
TEST(AppInputDecoratorLabelTest, GlassShowsTheLabelAboveTheFieldOnly) {
    ThemedWindow window(AppThemePreset::liquidGlassDark);
    Form form(&window.widget, new QLineEdit, titled());
    EXPECT_TRUE(form.titleLabel->label()->isVisible());
    EXPECT_FALSE(form.title->label()->isVisible());
    EXPECT_EQ(placeholderOf(form.title->field()), QStringLiteral("Name your goal"));
    EXPECT_EQ(form.title->field()->y(), 0) << "no room kept for a floating label";
    form.title->field()->setFocus();
    // Nothing is expected to happen, so there is no condition to wait for; the pause gives a
    // wrongly started animation time to show the label.
    QTest::qWait(250);
    EXPECT_FALSE(form.title->label()->isVisible());
}

TEST(AppInputDecoratorLabelTest, FloatingLabelOpensAGapInTheVisibleBorder) {
    ThemedWindow window(AppThemePreset::classicLight);
    // With motion off the label is in its final place as soon as the field has the focus, and the
    // picture cannot catch it on the way.
    AppElegantMotionScope::publish(&window.widget, false);
    Form form(&window.widget, new QLineEdit, titled());
    form.title->field()->setFocus();
    QTest::qWait(50);
    const auto theme = AppTheme::of(&window.widget);
    const QImage shot = form.title->grab().toImage();
    const QRect label = form.title->label()->geometry();
    // The focused border is 2 wide, so the row below the box's top row still lies within it.
    const int borderRow = form.fieldBox().top() + 1;
    // Beside the label the focused border is primary; in the gap margin
    // before the label's text it is the field's focused fill.
    const QColor border = shot.pixelColor(label.right() + 12, borderRow);
    // One pixel in from the label's left edge is before the first letter, so neither text nor
    // border colour is expected there. The border sample above is taken 12 pixels to the right of
    // the label, clear of the gap.
    const QColor gap = shot.pixelColor(label.left() + 1, borderRow);
    EXPECT_EQ(border.rgb(), theme->scheme.primary.rgb());
    EXPECT_EQ(gap.rgb(), theme->inputFill(true).rgb());
}

using test::isGlass;

// Hands the same caller's decoration to several presets and checks which parts survive. Glass
// empties a given label and stops it from floating, classic keeps it, and an unset error line
// count becomes 3 while a caller's 1 or 5 stays.
TEST(AppAdaptiveInputDecorationTest, LabelErrorLinesAndBordersFollowTheFamilyAndTheTheme) {
    // Values that differ from the theme's expected borders, so a border taken over from the caller
    // would fail the comparison.
    const AppInputBorder callerBorder{3, {QColor(Qt::magenta), 5}};
    struct Case {
        const char* name;
        AppThemePreset preset;
        std::optional<QString> label;
        std::optional<int> errorMaxLines;
        // An empty string and `nullopt` are different results here: glass turns a given label into
        // an empty one, while a label that was never given stays unset.
        std::optional<QString> expectedLabel;
        AppFloatingLabelBehavior expectedFloating;
        int expectedLines;
    };
    const std::vector<Case> cases{
        {"glass with label", AppThemePreset::liquidGlassLight, QStringLiteral("Title"), std::nullopt, QString(),
         AppFloatingLabelBehavior::never, 3},
        {"glass, one error line", AppThemePreset::liquidGlassDark, QStringLiteral("Title"), 1, QString(),
         AppFloatingLabelBehavior::never, 1},
        {"glass without label", AppThemePreset::liquidGlassLight, std::nullopt, 5, std::nullopt,
         AppFloatingLabelBehavior::automatic, 5},
        {"classic keeps the label", AppThemePreset::classicLight, QStringLiteral("Title"), std::nullopt,
         QStringLiteral("Title"), AppFloatingLabelBehavior::automatic, 3},
        {"classic without label", AppThemePreset::classicDark, std::nullopt, 1, std::nullopt,
         AppFloatingLabelBehavior::automatic, 1},
    };
    for (const Case& c : cases) {
        ThemedWindow window(c.preset);
        const auto theme = AppTheme::of(&window.widget);
        AppInputDecoration given;
        given.labelText = c.label;
        given.errorMaxLines = c.errorMaxLines;
        given.focusedBorder = callerBorder;
        given.fillColor = QColor(Qt::yellow);
        given.hoverColor = QColor(Qt::cyan);
        const AppInputDecoration d = appAdaptiveInputDecoration(&window.widget, given);
        EXPECT_EQ(d.labelText, c.expectedLabel) << c.name;
        EXPECT_EQ(d.floatingLabelBehavior, c.expectedFloating) << c.name;
        EXPECT_EQ(d.errorMaxLines, c.expectedLines) << c.name;
        // The theme's fill and borders replace the caller's; hover stays the caller's.
        EXPECT_EQ(d.filled, true) << c.name;
        EXPECT_EQ(d.fillColor, theme->inputFill(false)) << c.name;
        EXPECT_EQ(d.focusedBorder, (AppInputBorder{16, {theme->scheme.primary, 2}})) << c.name;
        EXPECT_EQ(d.errorBorder, (AppInputBorder{16, {theme->scheme.error, 1}})) << c.name;
        EXPECT_EQ(d.focusedErrorBorder, (AppInputBorder{16, {theme->scheme.error, 2}})) << c.name;
        // Asserted before the border is read through the optional, since reading an empty one is
        // undefined behaviour.
        ASSERT_TRUE(d.enabledBorder.has_value());
        EXPECT_EQ(d.enabledBorder->side.width, 0) << c.name;
        EXPECT_EQ(d.hoverColor, QColor(Qt::cyan)) << c.name;
    }
}

// Lays the text out again with the label's own font and inner width, counting both wrapped lines
// and line breaks in the text. The height of 100000 is only there so as not to limit the layout.
// The label must already have its width, so call this after the decorator has been shown.
int wrappedLineCount(const QLabel* label) {
    const QFontMetrics metrics(label->font());
    const int width = label->contentsRect().width();
    return metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, label->text()).height() /
           metrics.lineSpacing();
}

// The error is longer than any of the line counts allow at this width, so each case has to cut it.
TEST(AppInputDecoratorTest, ErrorTextKeepsToItsLineCount) {
    const QString longError = QStringLiteral(
        "The name is already taken by another goal of yours, so choose a different name or rename the other goal "
        "first; names are compared without regard to case or spaces at either end.");
    struct Case {
        const char* name;
        AppThemePreset preset;
        std::optional<int> callerLines;
        bool adapted;
        int expectedLines;
    };
    // The first and last cases both leave the count unset: adapting the decoration supplies 3, and
    // the decorator on its own falls back to 1.
    const std::vector<Case> cases{
        {"adapted, unset: 3", AppThemePreset::liquidGlassLight, std::nullopt, true, 3},
        {"adapted, caller's 1", AppThemePreset::classicLight, 1, true, 1},
        {"adapted, caller's 2", AppThemePreset::classicDark, 2, true, 2},
        {"not adapted, unset: 1", AppThemePreset::classicLight, std::nullopt, false, 1},
    };
    for (const Case& c : cases) {
        ThemedWindow window(c.preset);
        AppInputDecoration d;
        d.labelText = QStringLiteral("Goal name");
        d.hintText = QStringLiteral("Name your goal");
        d.errorText = longError;
        d.errorMaxLines = c.callerLines;
        if (c.adapted)
            d = appAdaptiveInputDecoration(&window.widget, d);
        auto* field = new QLineEdit;
        auto* decorator = new AppInputDecorator(field, d, &window.widget);
        // No layout manages this decorator, so it is sized and shown by hand. The width of 240
        // decides where the error wraps.
        decorator->setGeometry(10, 10, 240, 200);
        decorator->show();
        QTest::qWait(10);
        QLabel* error = decorator->error();
        ASSERT_TRUE(error->isVisible()) << c.name;
        EXPECT_EQ(wrappedLineCount(error), c.expectedLines) << c.name;
        // The cut text ends in an ellipsis (U+2026). The label holds only the shortened text, so
        // the accessible name has to carry the whole message for screen readers.
        EXPECT_TRUE(error->text().endsWith(QChar(0x2026))) << c.name;
        EXPECT_EQ(error->accessibleName(), longError) << c.name;
        // On the glass family the label stands above the field elsewhere; on
        // the classic family it rests in the empty field, the hint hidden.
        const bool labelInside = !(c.adapted && isGlass(c.preset));
        EXPECT_EQ(decorator->label()->isVisible(), labelInside) << c.name;
        EXPECT_EQ(field->placeholderText(), labelInside ? QString() : QStringLiteral("Name your goal")) << c.name;
        // A short error is shown whole; none hides the line.
        d.errorText = QStringLiteral("Required");
        // The decorator is updated in place and `error` is still used afterwards, so
        // `setDecoration` has to keep the same label object.
        decorator->setDecoration(d);
        EXPECT_EQ(error->text(), QStringLiteral("Required")) << c.name;
        d.errorText.reset();
        decorator->setDecoration(d);
        EXPECT_FALSE(error->isVisible()) << c.name;
    }
}

TEST(AppTextWithinLinesTest, CutsOnlyWhatDoesNotFit) {
    QFont font;
    font.setPixelSize(12);
    const QString text = QStringLiteral("one two three four five six seven eight nine ten eleven twelve");
    // Measured from the font itself, so the first line has room for three words whichever font the
    // machine provides; the 2 pixels allow for rounding.
    const int width = QFontMetrics(font).horizontalAdvance(QStringLiteral("one two three")) + 2;
    // Text that fits comes back unchanged, with no line breaks or ellipsis added.
    EXPECT_EQ(appTextWithinLines(text, font, 10000, 1), text);
    EXPECT_EQ(appTextWithinLines(QStringLiteral("one"), font, width, 3), QStringLiteral("one"));
    const QString two = appTextWithinLines(text, font, width, 2);
    // The result carries its own line breaks, so the lines can be split and checked one by one.
    const QStringList lines = two.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("one two three"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("four")));
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026)));
    // The ellipsis counts towards the width: words must give way to it, not just to the line's
    // end.
    EXPECT_LE(QFontMetrics(font).horizontalAdvance(lines[1]), width);
}

}  // namespace
}  // namespace verdane
