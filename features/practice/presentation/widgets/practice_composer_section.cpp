/*
 * Builds a collapsible card for one composer section and draws the icon font's glyphs as pixmaps.
 * The section does not decide on its own whether it is open: a press on the header or the toggle
 * button only runs the toggle callback, and the owner then passes the new state to sync(), which
 * shows or hides the body and the summary. The glyph pixmaps go through Qt's global pixmap cache,
 * so repeated syncs redraw little.
 */
#include "features/practice/presentation/widgets/practice_composer_section.h"

#include "core/icons/verdane_icons.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "features/practice/presentation/widgets/practice_card_surface.h"
#include "features/verdane/presentation/widgets/action_association_selector.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPainter>
#include <QPixmapCache>
#include <QToolButton>
#include <QVBoxLayout>

namespace verdane {

namespace {

constexpr char32_t sectionCloseGlyph = 0xE5CD;     // close
constexpr char32_t sectionExpandGlyph = 0xE5CF;    // expand_more
constexpr char32_t sectionCollapseGlyph = 0xE5CE;  // expand_less

// Gives the remove and toggle buttons one size. The icon is left out because it depends on the
// theme and the expanded state, which sync() knows.
QToolButton* sectionIconButton(const char* key) {
    auto* button = new QToolButton;
    button->setObjectName(QString::fromLatin1(key));
    button->setAutoRaise(true);
    button->setIconSize(QSize(20, 20));
    button->setFixedSize(40, 40);
    return button;
}

// The header row: a press and release on it (outside its buttons) runs `tapped`.
class PracticeSectionHeader : public QWidget {
public:
    explicit PracticeSectionHeader(std::function<void()> tapped) : tapped_(std::move(tapped)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // A press with another button clears the mark, so left followed by right cancels the tap.
    // Accepting the event keeps it from going on to the parent widgets.
    void mousePressEvent(QMouseEvent* event) override {
        pressed_ = event->button() == Qt::LeftButton;
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Letting go outside the row cancels the tap, as with a normal button.
        if (pressed_ && rect().contains(event->position().toPoint()) && tapped_) {
            tapped_();
        }
        pressed_ = false;
    }

private:
    std::function<void()> tapped_;
    bool pressed_ = false;
};

}  // namespace

void practiceFitLines(QPlainTextEdit* edit, int minLines) {
    const auto fit = [edit, minLines] {
        const int least = edit->fontMetrics().lineSpacing() * minLines + 46;
        edit->setFixedHeight(std::max(edit->height() + 16, least));
    };
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, fit);
    fit();
}

// Returns a pixmap of `size` logical pixels, drawn at twice that for sharp high-density screens.
// At size 20 the bitmap is 40 by 40 and its device pixel ratio is 2. Glyph, colour with alpha, and
// size are all in the cache key; for glyph 0xE157 in opaque 0x2196F3 at size 18 it is
// "practice-glyph-e157-ff2196f3-18".
QPixmap practiceGlyphPixmap(char32_t glyph, const QColor& color, int size) {
    // The same few glyphs are asked for by every card and menu a page builds: each is drawn once.
    const QString key = QStringLiteral("practice-glyph-%1-%2-%3")
                            .arg(uint(glyph), 0, 16)
                            .arg(color.rgba(), 8, 16, QLatin1Char('0'))
                            .arg(size);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap)) {
        return pixmap;
    }
    // A new pixmap has undefined contents, so it is made transparent before the glyph is painted.
    pixmap = QPixmap(size * 2, size * 2);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        paintVerdaneIcon(painter, QRectF(0, 0, size * 2, size * 2), VerdaneIcon{glyph}, size * 2, color);
    }
    // Set after painting, so the painter above worked in real pixels. The block around the painter
    // ends it before the pixmap is copied into the cache.
    pixmap.setDevicePixelRatio(2);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

// Puts `body` under the header inside a card, whose layout makes it a child of this section: the
// body is destroyed together with the section. Icon, texts and visibility stay unset until the
// first sync().
PracticeComposerSection::PracticeComposerSection(QString sectionId, QWidget* body, Actions actions, QWidget* parent)
    : QWidget(parent), sectionId_(std::move(sectionId)), actions_(std::move(actions)), body_(body) {
    setObjectName(QStringLiteral("practice-section-") + sectionId_);
    // The remove and toggle buttons take their own clicks, so a press on them does not also toggle
    // through the header.
    header_ = new PracticeSectionHeader([this] {
        actionClearFocus(this);
        if (actions_.toggle) {
            actions_.toggle();
        }
    });
    header_->setObjectName(QStringLiteral("practice-section-header"));
    auto* headerLine = new QHBoxLayout(header_);
    headerLine->setContentsMargins(0, 0, 0, 0);
    headerLine->setSpacing(10);
    icon_ = new QLabel;
    icon_->setFixedSize(22, 22);
    headerLine->addWidget(icon_, 0, Qt::AlignVCenter);
    auto* texts = new QWidget;
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    label_ = new QLabel;
    label_->setObjectName(QStringLiteral("practice-section-label"));
    setAppTextStyle(label_, AppTextStyle::titleSmall, {.weight = QFont::Bold});
    summary_ = new QLabel;
    summary_->setObjectName(QStringLiteral("practice-section-summary"));
    summary_->setWordWrap(true);
    setAppTextStyle(summary_, AppTextStyle::bodySmall);
    column->addWidget(label_);
    column->addWidget(summary_);
    headerLine->addWidget(texts, 1);
    remove_ = sectionIconButton("practice-section-remove");
    toggle_ = sectionIconButton("practice-section-toggle");
    headerLine->addWidget(remove_, 0, Qt::AlignVCenter);
    headerLine->addWidget(toggle_, 0, Qt::AlignVCenter);
    connect(remove_, &QToolButton::clicked, this, [this] {
        if (actions_.remove) {
            actions_.remove();
        }
    });
    connect(toggle_, &QToolButton::clicked, this, [this] {
        actionClearFocus(this);
        if (actions_.toggle) {
            actions_.toggle();
        }
    });

    auto* inner = new QWidget;
    auto* innerColumn = new QVBoxLayout(inner);
    innerColumn->setContentsMargins(0, 0, 0, 0);
    innerColumn->setSpacing(12);
    innerColumn->addWidget(header_);
    innerColumn->addWidget(body_);
    PracticeCardSurface::Params look;
    look.padding = QMargins(14, 12, 14, 14);
    auto* surface = new PracticeCardSurface(inner, look);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(surface);
}

// Goes by actual visibility, so it is also empty while the section or a widget around it is
// hidden.
QString PracticeComposerSection::summaryText() const { return summary_->isVisible() ? summary_->text() : QString(); }

void PracticeComposerSection::sync(const Look& look, bool expanded, const QString& summary, bool enabled) {
    expanded_ = expanded;
    // The pixmap is replaced only when glyph or colour changes. Before the first sync the stored
    // glyph is 0 and the stored colour invalid, so a real look differs and gets drawn.
    if (look.glyph != shownGlyph_ || look.color != shownColor_) {
        shownGlyph_ = look.glyph;
        shownColor_ = look.color;
        icon_->setPixmap(practiceGlyphPixmap(look.glyph, look.color, 22));
    }
    label_->setText(look.label);
    // Text of only spaces or line breaks counts as no summary; other text is kept untrimmed.
    const QString summaryLines = summary.trimmed().isEmpty() ? QString() : summary;
    summary_->setText(summaryLines);
    // Room for two lines: with a line spacing of 16 the limit is 34 pixels, and longer summaries
    // are cut off.
    summary_->setMaximumHeight(summary_->fontMetrics().lineSpacing() * 2 + 2);
    summary_->setVisible(!expanded && !summaryLines.isEmpty());
    remove_->setToolTip(look.removeTooltip);
    // The button shows only an icon, so screen readers need the tooltip's words as its name.
    remove_->setAccessibleName(look.removeTooltip);
    remove_->setEnabled(enabled);
    // Read from the theme on each sync, so the button icons take on a changed theme the next time
    // the section is synced.
    const QColor muted = AppTheme::of(this)->scheme.onSurfaceVariant;
    remove_->setIcon(QIcon(practiceGlyphPixmap(sectionCloseGlyph, muted, 20)));
    toggle_->setIcon(QIcon(practiceGlyphPixmap(expanded ? sectionCollapseGlyph : sectionExpandGlyph, muted, 20)));
    body_->setVisible(expanded);
}

}  // namespace verdane
