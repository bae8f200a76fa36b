// Text drawn by views that do not colour themselves must follow the theme:
// readable on the page in every preset and after a live preset change.
#include "core/theme/app_label_color.h"
#include "core/theme/app_theme.h"
#include "core/widgets/feedback/app_form_feedback.h"
#include "core/widgets/markdown/app_markdown_body.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPainter>
#include <QScrollArea>
#include <QStyleOptionButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace verdane {
namespace {

// A page as the app's pages draw it: the theme's page background.
class Page : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), appThemePageBackground(this)); }
};

double luma(QRgb c) { return 0.2126 * qRed(c) + 0.7152 * qGreen(c) + 0.0722 * qBlue(c); }

// Colours read back from a style sheet may round the alpha by one step.
void expectColour(const QColor& actual, const QColor& expected) {
    EXPECT_EQ(actual.rgb(), expected.rgb()) << actual.name(QColor::HexArgb).toStdString();
    EXPECT_NEAR(actual.alpha(), expected.alpha(), 1);
}

// One view with text on the page and where, in page coordinates, its text lies.
struct TextView {
    QString name;
    QWidget* widget;
    std::function<QRect()> textRect;
};

struct ThemedPage {
    Page page;
    std::vector<TextView> views;

    explicit ThemedPage(AppThemePreset preset) {
        AppTheme::apply(&page, AppThemeFactory::build(preset));
        auto* layout = new QVBoxLayout(&page);
        const QString sample = QStringLiteral("Readable text MMMM");

        auto* label = new QLabel(sample);
        add(layout, QStringLiteral("label"), label, [this, label] { return inPage(label, label->contentsRect()); });

        auto* check = new QCheckBox(sample);
        add(layout, QStringLiteral("check box"), check, [this, check] {
            QStyleOptionButton option;
            option.initFrom(check);
            return inPage(check, check->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, check));
        });

        auto* tool = new QToolButton;
        tool->setText(QStringLiteral("MMM"));
        add(layout, QStringLiteral("tool button"), tool, [this, tool] { return inPage(tool, tool->rect()); });

        auto* list = new QListWidget;
        list->addItem(sample);
        list->setFixedHeight(60);
        add(layout, QStringLiteral("list view"), list,
            [this, list] { return inPage(list->viewport(), list->visualItemRect(list->item(0))); });

        auto* scroll = new QScrollArea;
        auto* inside = new QLabel(sample);
        scroll->setWidget(inside);
        scroll->setWidgetResizable(true);
        scroll->setFixedHeight(60);
        add(layout, QStringLiteral("scroll area"), scroll, [this, inside] { return inPage(inside, inside->rect()); });

        auto* body = new AppMarkdownBody({.content = sample});
        body->setFixedHeight(60);
        add(layout, QStringLiteral("markdown body"), body,
            [this, body] { return inPage(body->viewport(), body->viewport()->rect()); });

        page.resize(420, 420);
        page.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&page));
    }

    void add(QVBoxLayout* layout, const QString& name, QWidget* widget, std::function<QRect()> textRect) {
        layout->addWidget(widget);
        views.push_back({name, widget, std::move(textRect)});
    }

    QRect inPage(const QWidget* widget, const QRect& rect) const {
        return QRect(widget->mapTo(&page, rect.topLeft()), rect.size());
    }

    void switchTo(AppThemePreset preset) {
        AppTheme::apply(&page, AppThemeFactory::build(preset));
        QTest::qWait(10);
    }

    // Each view shows the page through its empty part and draws its text in a
    // colour well apart from the page background.
    void expectReadable(const std::string& context) {
        const QImage shot = page.grab().toImage();
        const QRgb background = appThemePageBackground(&page).rgb();
        for (const TextView& view : views) {
            SCOPED_TRACE(context + ", " + view.name.toStdString());
            const QRect text = view.textRect() & shot.rect();
            ASSERT_FALSE(text.isEmpty());
            // The text is short: the right end of its line is empty.
            EXPECT_EQ(shot.pixel(text.right() - 4, text.center().y()), background);
            double margin = 0;
            for (int y = text.top(); y <= text.bottom(); ++y) {
                for (int x = text.left(); x <= text.right(); ++x) {
                    margin = std::max(margin, std::abs(luma(shot.pixel(x, y)) - luma(background)));
                }
            }
            EXPECT_GT(margin, 120.0);
        }
    }
};

const AppThemePreset allPresets[] = {AppThemePreset::classicLight, AppThemePreset::classicDark,
                                     AppThemePreset::liquidGlassLight, AppThemePreset::liquidGlassDark};

TEST(ThemeTextColoursTest, TextIsReadableOnThePageInEveryPreset) {
    for (AppThemePreset preset : allPresets) {
        ThemedPage themed(preset);
        themed.expectReadable(storageValue(preset).toStdString());
    }
}

TEST(ThemeTextColoursTest, LivePresetChangeRecoloursExistingViews) {
    const std::pair<AppThemePreset, AppThemePreset> switches[] = {
        {AppThemePreset::classicLight, AppThemePreset::liquidGlassDark},
        {AppThemePreset::classicLight, AppThemePreset::classicDark},
        {AppThemePreset::liquidGlassDark, AppThemePreset::classicLight},
        {AppThemePreset::classicDark, AppThemePreset::liquidGlassLight},
    };
    for (const auto& [from, to] : switches) {
        ThemedPage themed(from);
        themed.switchTo(to);
        themed.expectReadable(storageValue(from).toStdString() + " to " + storageValue(to).toStdString());
    }
}

// Roles the theme gives text that asks for them, tables' fills, and what a
// view's own colour keeps.
TEST(ThemeTextColoursTest, SecondaryDisabledSelectionAndOwnColours) {
    const QColor own(0xC6, 0x28, 0x28);
    for (AppThemePreset preset : allPresets) {
        SCOPED_TRACE(storageValue(preset).toStdString());
        Page page;
        AppTheme::apply(&page, AppThemeFactory::build(preset));
        auto* layout = new QVBoxLayout(&page);
        auto* secondary = new QLabel(QStringLiteral("secondary"));
        setAppSecondaryText(secondary);
        auto* disabled = new QCheckBox(QStringLiteral("disabled"));
        disabled->setEnabled(false);
        auto* coloured = new QLabel(QStringLiteral("own colour"));
        setAppLabelColor(coloured, own);
        auto* list = new QListWidget;
        auto* table = new QTableWidget(1, 1);
        for (QWidget* w : std::initializer_list<QWidget*>{secondary, disabled, coloured, list, table})
            layout->addWidget(w);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        const AppColorScheme& s = AppTheme::of(&page)->scheme;
        expectColour(secondary->palette().color(QPalette::WindowText), s.onSurfaceVariant);
        expectColour(disabled->palette().color(QPalette::Disabled, QPalette::WindowText), withAlpha(s.onSurface, 0.38));
        expectColour(coloured->palette().color(QPalette::WindowText), own);
        expectColour(list->palette().color(QPalette::Highlight), s.primary);
        expectColour(list->palette().color(QPalette::HighlightedText), s.onPrimary);
        // Tables fill their cells: with the theme's colours, text on them too.
        expectColour(table->palette().color(QPalette::Base), s.surfaceContainerLowest);
        expectColour(table->palette().color(QPalette::Text), s.onSurface);
        // A label asking for secondary text after it was shown follows too.
        auto* late = new QLabel(QStringLiteral("late"));
        layout->addWidget(late);
        late->show();
        setAppSecondaryText(late);
        expectColour(late->palette().color(QPalette::WindowText), s.onSurfaceVariant);
    }
}

// A view that colours itself from the theme reads it once it is on the page,
// also when it was put in a container before the container was placed.
TEST(ThemeTextColoursTest, ViewsBuiltBeforeTheirPageTakeItsTheme) {
    for (AppThemePreset preset : allPresets) {
        SCOPED_TRACE(storageValue(preset).toStdString());
        Page page;
        AppTheme::apply(&page, AppThemeFactory::build(preset));
        auto* container = new QWidget;
        auto* button = new AppFormSubmitButton(QStringLiteral("Save"), {.ready = false}, container);
        (new QVBoxLayout(&page))->addWidget(container);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        expectColour(button->palette().color(QPalette::ButtonText),
                     withAlpha(AppTheme::of(&page)->scheme.onSurface, 0.38));
    }
}

}  // namespace
}  // namespace verdane
