/*
 * Checks that the texts of shared views follow the text scale and the bold setting while the views
 * are alive. A table pairs a function that builds a view with one that reads the font of a text in
 * it; one test runs every row through scale 1, scale 1.5 and bold by publishing new media data on
 * the window. A second test follows a single chip more closely, down to its line height, total
 * height and cut text. New values are published on the window and never set on the view, so a view
 * passes only if it picks up the change itself.
 */
#include "core/error/platform_errors.h"
#include "core/widgets/controls/app_adaptive_controls.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/controls/app_adaptive_input_decoration.h"
#include "core/theme/app_media_data.h"
#include "core/widgets/controls/app_association_chip.h"
#include "core/widgets/diagnostics/app_form_error_banner.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "core/widgets/controls/app_validated_field.h"
#include "core/widgets/controls/settings_action_tile.h"
#include "tests/support/widget_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <functional>

namespace verdane {
namespace {

using test::ThemedWindow;

// Sets only the scale and the bold flag; the other fields keep their defaults.
AppMediaData scaled(double scale, bool bold = false) {
    AppMediaData data;
    data.textScale = scale;
    data.boldText = bold;
    return data;
}

// A text of a shared view: how to make the view and find the text in it.
struct StyledText {
    // Shown in the failure trace, so that a failing row can be told from the others.
    const char* name;
    std::function<QWidget*(QWidget* parent)> make;
    // Called again after each change, so it must look the text up in the view and not keep an
    // earlier font.
    std::function<QFont(QWidget* view)> font;
    int pixelSize;  // at text scale 1
    // The weight without bold text; with bold text the test raises it to at least Bold.
    int weight;
    // The view grows with its text (the app bar keeps its height; the banner
    // scrolls within its own).
    bool grows = true;
};

QWidget* found(QWidget* view, const char* objectName) {
    auto* child = view->findChild<QWidget*>(QLatin1String(objectName));
    // Not an ASSERT, because a fatal assertion needs a function that returns void. The failure is
    // recorded, and returning the view itself lets the caller go on to font() without a null
    // pointer.
    EXPECT_NE(child, nullptr) << objectName;
    return child ? child : view;
}

// The font functions cast without a check, so each may only be given a view made by the same row.
std::vector<StyledText> styledTexts() {
    return {
        {"settings tile title",
         [](QWidget* p) {
             return new SettingsActionTile(
                 {0xE894}, QStringLiteral("Language"), QStringLiteral("English"), [] {}, p);
         },
         [](QWidget* v) { return static_cast<SettingsActionTile*>(v)->titleLabel()->font(); }, 16, QFont::Medium},
        {"settings tile subtitle",
         [](QWidget* p) {
             return new SettingsActionTile(
                 {0xE894}, QStringLiteral("Language"), QStringLiteral("English"), [] {}, p);
         },
         [](QWidget* v) { return static_cast<SettingsActionTile*>(v)->subtitleLabel()->font(); }, 14, QFont::Normal},
        {"dense chip",
         [](QWidget* p) {
             return new AppAssociationChip(QStringLiteral("Patience"), AppColorSwatch::green(), true, {}, p);
         },
         [](QWidget* v) { return AppAssociationChip::labelStyle(v, true); }, 11, QFont::Medium},
        {"chip",
         [](QWidget* p) {
             // Unlike the dense row this one has a maximum width of 180, and both read the font
             // from the static labelStyle with the view as context.
             return new AppAssociationChip(QStringLiteral("Patience"), AppColorSwatch::green(), false, 180, p);
         },
         [](QWidget* v) { return AppAssociationChip::labelStyle(v, false); }, 12, QFont::Medium},
        {"glass field label",
         [](QWidget* p) { return new AppAdaptiveFieldLabel(QStringLiteral("Title"), new QLineEdit, true, p); },
         [](QWidget* v) { return static_cast<AppAdaptiveFieldLabel*>(v)->label()->font(); }, 14, QFont::DemiBold},
        {"dialog title",
         [](QWidget* p) { return new AppAdaptiveAlertDialog({.title = QStringLiteral("Delete this goal?")}, p); },
         [](QWidget* v) { return found(v, "app-adaptive-dialog-title")->font(); }, 22, QFont::DemiBold},
        {"app bar title", [](QWidget* p) { return new AppRefreshAppBar({.title = QStringLiteral("Practice")}, p); },
         [](QWidget* v) { return found(v, "app-refresh-app-bar-title")->font(); }, 22, QFont::DemiBold, false},
        {"field error", [](QWidget* p) { return new AppFieldError(QStringLiteral("Required"), p); },
         [](QWidget* v) { return v->font(); }, 12, QFont::Normal},
        {"form error banner",
         [](QWidget* p) {
             // The banner takes an exception pointer, so the error is wrapped without being
             // thrown.
             return new AppFormErrorBanner(std::make_exception_ptr(StateError(QStringLiteral("busy"))),
                                           QStringLiteral("Could not save."), p);
         },
         [](QWidget* v) { return found(v, "app-form-error-text")->font(); }, 12, QFont::Normal, false},
        {"decorated field error",
         [](QWidget* p) {
             AppInputDecoration d;
             d.errorText = QStringLiteral("Required");
             return new AppInputDecorator(new QLineEdit, d, p);
         },
         [](QWidget* v) { return static_cast<AppInputDecorator*>(v)->error()->font(); }, 12, QFont::Normal},
    };
}

TEST(ThemeTextStylesTest, SharedViewsFollowTheTextScaleAndBoldTextLive) {
    for (const StyledText& c : styledTexts()) {
        SCOPED_TRACE(c.name);
        ThemedWindow window(AppThemePreset::liquidGlassLight);
        // Published before the view is made, so the first font already rests on a known scale.
        AppMediaData::publish(&window.widget, scaled(1.0));
        auto* layout = new QVBoxLayout(&window.widget);
        QWidget* view = c.make(&window.widget);
        layout->addWidget(view);
        view->show();
        EXPECT_EQ(c.font(view).pixelSize(), c.pixelSize);
        EXPECT_EQ(c.font(view).weight(), c.weight);
        const int heightBefore = view->sizeHint().height();

        AppMediaData::publish(&window.widget, scaled(1.5));
        test::runPendingEvents();  // layouts settle
        // The scaled size is rounded to whole pixels, with halves going up: the dense chip's 11
        // becomes 16.5 and then 17, while 14 becomes exactly 21.
        EXPECT_EQ(c.font(view).pixelSize(), int(std::lround(c.pixelSize * 1.5)));
        if (c.grows) {
            EXPECT_GT(view->sizeHint().height(), heightBefore) << "the view makes room for the larger text";
        }

        // Going back to 1.0 must restore the exact base size, which would fail if a view scaled
        // its current font instead of the original one.
        AppMediaData::publish(&window.widget, scaled(1.0, true));
        EXPECT_EQ(c.font(view).pixelSize(), c.pixelSize);
        // Medium and DemiBold both become Bold; a weight already above Bold would be kept, not
        // lowered.
        EXPECT_EQ(c.font(view).weight(), std::max(c.weight, int(QFont::Bold)));
    }
}

TEST(ThemeTextStylesTest, ChipLinesAndElisionFollowTheScaledText) {
    ThemedWindow window(AppThemePreset::classicLight);
    AppMediaData::publish(&window.widget, scaled(1.0));
    auto* layout = new QVBoxLayout(&window.widget);
    const QString name = QStringLiteral("A seed with a rather long name that needs cutting");
    auto* chip = new AppAssociationChip(name, AppColorSwatch::blue(), false, 180, &window.widget);
    layout->addWidget(chip);
    // The stretch takes up the spare height, so the chip keeps its own height, which is checked
    // exactly below.
    layout->addStretch();
    test::runPendingEvents();
    const QString shownBefore = chip->shownText();
    EXPECT_DOUBLE_EQ(AppAssociationChip::labelLineHeight(chip, false), 12 * 1.3);

    AppMediaData::publish(&window.widget, scaled(1.8));
    test::runPendingEvents();
    // The font size is rounded before the line height is taken: 12 * 1.8 = 21.6 becomes 22, and 22
    // * 1.3 = 28.6.
    EXPECT_DOUBLE_EQ(AppAssociationChip::labelLineHeight(chip, false), 22 * 1.3);
    // Padding of 4 above and below plus the line height rounded up: 4 + 4 + 29 = 37.
    EXPECT_EQ(chip->height(), 4 + 4 + int(std::ceil(22 * 1.3)));
    // Larger text in the same maximum width: less of the name fits.
    EXPECT_LT(chip->shownText().size(), shownBefore.size());
    EXPECT_TRUE(chip->shownText().endsWith(QChar(0x2026)));
    EXPECT_LE(chip->width(), 180);
}

}  // namespace
}  // namespace verdane
