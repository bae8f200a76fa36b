// A submit button that is not ready looks like a disabled button of its role in
// every preset, also when pressed: its label never sits muted on the full accent
// fill. Checked on rendered pixels against a really disabled button.
#include "core/widgets/feedback/app_form_feedback.h"
#include "tests/support/surface_fixture.h"

#include <QHBoxLayout>
#include <QPushButton>

#include <algorithm>
#include <map>

namespace verdane {
namespace {

using test::allPresets;
using test::colourDistance;
using test::shotOf;
using test::ThemedWindow;

struct LookCase {
    const char* role;  // empty: the plain text button
    bool pressed;
};

void setRole(QPushButton* button, const char* role) {
    if (*role) {
        button->setProperty("buttonRole", QString::fromLatin1(role));
    }
}

// The colour most pixels of `image` have: a button's fill.
QColor dominantColour(const QImage& image) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    return QColor(std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                      return a.second < b.second;
                  })->first);
}

int differingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) {
        return a.width() * a.height();
    }
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

// The fill a button of `role` has when it is enabled and idle.
QColor accentFill(const AppColorScheme& s, const char* role) {
    if (QLatin1String(role) == QLatin1String("filled")) {
        return s.primary;
    }
    if (QLatin1String(role) == QLatin1String("elevated")) {
        return s.primaryContainer;
    }
    return {};
}

TEST(SubmitButtonLookTest, NotReadyLooksLikeADisabledButtonOfItsRole) {
    const LookCase cases[] = {{"", false}, {"filled", false}, {"filled", true},
                              {"elevated", false}, {"outlined", false}};
    for (AppThemePreset preset : allPresets) {
        for (const LookCase& c : cases) {
            SCOPED_TRACE(storageValue(preset).toStdString() + " role '" + c.role + (c.pressed ? "' pressed" : "'"));
            ThemedWindow window(preset, {420, 120});
            auto* layout = new QHBoxLayout(&window.widget);
            auto* submit = new AppFormSubmitButton(QStringLiteral("Save entry"), {.ready = false});
            setRole(submit, c.role);
            auto* disabled = new QPushButton(QStringLiteral("Save entry"));
            setRole(disabled, c.role);
            disabled->setEnabled(false);
            for (QPushButton* b : {static_cast<QPushButton*>(submit), disabled}) {
                b->setFixedSize(160, 48);
                b->setFocusPolicy(Qt::NoFocus);
                layout->addWidget(b);
                b->show();
            }
            submit->setDown(c.pressed);
            ASSERT_TRUE(submit->isEnabled());

            const QImage muted = shotOf(submit);
            EXPECT_EQ(differingPixels(muted, shotOf(disabled)), 0);
            const QColor accent = accentFill(AppTheme::of(submit)->scheme, c.role);
            if (!accent.isValid()) {
                continue;
            }
            // The disabled fill: on-surface at 12 % over the page, not the accent.
            const QColor page = window.widget.grab().toImage().pixelColor(1, 1);
            const QColor expected = compositeOver(withAlpha(AppTheme::of(submit)->scheme.onSurface, 0.12), page);
            EXPECT_LE(colourDistance(dominantColour(muted), expected), 3) << dominantColour(muted).name().toStdString();

            // Ready, the button takes its accent fill back.
            submit->setReady(true);
            submit->setDown(false);
            EXPECT_EQ(dominantColour(shotOf(submit)).rgb(), accent.rgb());
        }
    }
}

}  // namespace
}  // namespace verdane
