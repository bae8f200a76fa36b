/*
 * Builds the parts a seed selector is assembled from: a header with an icon and a title that
 * shrinks to fit, a height-limited box around the grid, and the two buttons. The header and body
 * come back without a parent, so the caller has to place them in a layout or delete them. The
 * object names are fixed, which lets other code find the title and the buttons.
 */
#include "features/goals/presentation/widgets/seed_selector_frame.h"

#include "core/localization/app_inline_text.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/icons/verdane_glyph_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

// A one-line title that shrinks its font instead of wrapping or cutting.
class SeedSelectorTitle : public QLabel {
public:
    explicit SeedSelectorTitle(const QString& text) : QLabel(text) {
        setAppTextStyle(this, AppTextStyle::titleLarge, {.weight = 600});
        // With an ignored horizontal policy the layout may make the label narrower than its text;
        // otherwise the text's own width would become the minimum and nothing would ever need to
        // shrink.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // Starts from the full-size font on each resize, so a title that was shrunk grows back
        // when the label widens.
        QFont shrunk = appTextFont(this, AppTextStyle::titleLarge, {.weight = 600});
        // Takes off one pixel at a time and stops at 10, even if the text is still too wide there.
        while (QFontMetrics(shrunk).horizontalAdvance(text()) > width() && shrunk.pixelSize() > 10) {
            shrunk.setPixelSize(shrunk.pixelSize() - 1);
        }
        // Setting a font lays the label out again, so an unchanged one is left alone.
        if (shrunk != font()) {
            setFont(shrunk);
        }
    }
};

}  // namespace

QWidget* seedSelectorHeader(const QWidget* context, char32_t glyph, const QString& title) {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* icon = new QLabel;
    icon->setPixmap(verdaneGlyphIcon(glyph, appThemeAccentColor(context), 24).pixmap(24, 24));
    row->addWidget(icon);
    auto* text = new SeedSelectorTitle(title);
    text->setObjectName(QStringLiteral("seed-selector-title"));
    // The stretch gives the title all the width the icon leaves.
    row->addWidget(text, 1);
    return header;
}

QWidget* seedSelectorBody(QWidget* grid) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    // The layout makes the grid a child of the body, which then owns it.
    column->addWidget(grid);
    body->setMaximumHeight(600);
    return body;
}

QPushButton* seedSelectorCancelButton(const QWidget* context) {
    auto* cancel = new QPushButton(appInlineText(context, "取消", "取消", "Cancel"));
    cancel->setObjectName(QStringLiteral("seed-selector-cancel"));
    cancel->setFlat(true);
    return cancel;
}

QPushButton* seedSelectorConfirmButton(const QWidget* context) {
    auto* confirm = new QPushButton(AppLocalizations::of(context).text(u"common_confirm"));
    confirm->setObjectName(QStringLiteral("seed-selector-confirm"));
    // Enter presses this button in a dialog.
    confirm->setDefault(true);
    return confirm;
}

}  // namespace verdane
