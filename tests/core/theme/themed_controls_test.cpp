// The standard controls as the theme's style sheet draws them, in every
// preset: check boxes with a visible box and tick, checkable buttons with a
// selected look, filled buttons, and glyph icons that follow a theme change.
#include "core/theme/app_theme.h"
#include "core/widgets/icons/verdane_glyph_icon.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace verdane {
namespace {

const AppThemePreset kPresets[] = {AppThemePreset::classicLight, AppThemePreset::classicDark,
                                   AppThemePreset::liquidGlassLight, AppThemePreset::liquidGlassDark};

std::string nameOf(AppThemePreset preset) { return storageValue(preset).toStdString(); }

int distance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// Pixels of `image` that stand out from `background`.
int pixelsApartFrom(const QImage& image, const QColor& background) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += distance(image.pixelColor(x, y), background) > 60 ? 1 : 0;
        }
    }
    return count;
}

int pixelsNear(const QImage& image, const QColor& colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += distance(image.pixelColor(x, y), colour) < 40 ? 1 : 0;
        }
    }
    return count;
}

// WCAG contrast ratio of two opaque colours.
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class ThemedControlsTest : public ::testing::Test {
protected:
    void show(AppThemePreset preset) {
        theme_ = AppThemeFactory::build(preset);
        AppTheme::apply(&root_, theme_);
        root_.setAutoFillBackground(true);
        root_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&root_));
    }
    QImage grab(QWidget* widget) const { return widget->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    QColor background() const { return theme_->palette().color(QPalette::Window); }

    QWidget root_;
    QHBoxLayout* row_ = new QHBoxLayout(&root_);
    std::shared_ptr<const AppTheme> theme_;
};

TEST_F(ThemedControlsTest, CheckBoxesShowAnEmptyBoxAndATickedOneInEveryPreset) {
    for (const AppThemePreset preset : kPresets) {
        SCOPED_TRACE(nameOf(preset));
        QWidget holder;
        row_->addWidget(&holder);
        auto* clear = new QCheckBox(&holder);
        auto* ticked = new QCheckBox(&holder);
        ticked->setChecked(true);
        show(preset);
        const QColor primary = theme_->scheme.primary;

        const QImage empty = grab(clear);
        const QImage full = grab(ticked);
        EXPECT_NE(empty, full);
        // An outline, not a blank square.
        EXPECT_GT(pixelsApartFrom(empty, background()), 20);
        EXPECT_EQ(pixelsNear(empty, primary), 0);
        // A filled box with a tick in a colour that reads on the fill.
        EXPECT_GT(pixelsNear(full, primary), 60);
        EXPECT_GT(pixelsNear(full, theme_->scheme.onPrimary), 8);
        row_->removeWidget(&holder);
    }
}

TEST_F(ThemedControlsTest, CheckableButtonsShowTheirSelectionAndFilledButtonsTheirFill) {
    for (const AppThemePreset preset : kPresets) {
        SCOPED_TRACE(nameOf(preset));
        QWidget holder;
        row_->addWidget(&holder);
        auto* chip = new QPushButton(QStringLiteral("本机收藏"), &holder);
        chip->setCheckable(true);
        auto* tool = new QToolButton(&holder);
        tool->setText(QStringLiteral("Mon"));
        tool->setCheckable(true);
        auto* filled = new QPushButton(QStringLiteral("Save"), &holder);
        filled->setProperty("buttonRole", QStringLiteral("filled"));
        filled->move(0, 60);
        show(preset);

        for (QAbstractButton* button : {static_cast<QAbstractButton*>(chip), static_cast<QAbstractButton*>(tool)}) {
            const QImage off = grab(button);
            button->setChecked(true);
            const QImage on = grab(button);
            EXPECT_NE(off, on);
            EXPECT_GT(pixelsNear(on, theme_->scheme.secondaryContainer), on.width() * on.height() / 3);
        }

        const QImage enabled = grab(filled);
        EXPECT_GT(pixelsNear(enabled, theme_->scheme.primary), enabled.width() * enabled.height() / 2);
        filled->setEnabled(false);
        const QImage disabled = grab(filled);
        EXPECT_EQ(pixelsNear(disabled, theme_->scheme.primary), 0);
        row_->removeWidget(&holder);
    }
}

// Qt's file dialog opened over a themed window reads in every preset: its
// background is the theme's, not the toolkit's light grey under light texts.
TEST_F(ThemedControlsTest, TheFileDialogTakesTheThemesBackground) {
    for (const AppThemePreset preset : kPresets) {
        SCOPED_TRACE(nameOf(preset));
        show(preset);
        auto* dialog = new QFileDialog(&root_);
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->resize(480, 320);
        dialog->show();
        const QImage image = grab(dialog);
        EXPECT_LT(distance(image.pixelColor(3, image.height() / 2), theme_->scheme.surfaceContainerLowest), 30);
        delete dialog;
    }
}

// The first fully opaque pixel of a button's icon.
QColor inkOf(const QAbstractButton* button) {
    const QImage icon = button->icon().pixmap(24, 24).toImage();
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            if (icon.pixelColor(x, y).alpha() == 255) {
                return icon.pixelColor(x, y);
            }
        }
    }
    return {};
}

TEST_F(ThemedControlsTest, ThemedGlyphIconsTakeTheForegroundOfEachNewTheme) {
    show(AppThemePreset::classicLight);
    auto* button = new QToolButton;
    row_->addWidget(button);
    setThemedGlyphIcon(button, settingsCodePoint, 24);
    for (const AppThemePreset preset : kPresets) {
        SCOPED_TRACE(nameOf(preset));
        show(preset);
        ASSERT_TRUE(inkOf(button).isValid());
        EXPECT_GT(contrast(inkOf(button), theme_->scheme.surface), 7.0);
    }
}

// A page the window keeps aside while the theme changes (a section not shown)
// gets the new colours when it comes back.
TEST_F(ThemedControlsTest, ThemedGlyphIconsCatchUpWithAThemeChangedWhileTheirPageWasAway) {
    show(AppThemePreset::classicLight);
    auto* page = new QWidget;
    auto* button = new QToolButton(page);
    setThemedGlyphIcon(button, settingsCodePoint, 24);
    row_->addWidget(page);
    page->show();
    const QColor light = inkOf(button);

    page->setParent(nullptr);
    show(AppThemePreset::classicDark);
    row_->addWidget(page);
    page->show();
    EXPECT_NE(inkOf(button), light);
    EXPECT_GT(contrast(inkOf(button), theme_->scheme.surface), 7.0);
}

}  // namespace
}  // namespace verdane
