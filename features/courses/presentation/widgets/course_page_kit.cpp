/*
 * Builds the shared pieces of the course pages: a scrolling column, tappable cards, single lines
 * of text and holders whose content can be swapped. The card builders share one pattern: they lay
 * out icon, texts and end mark in a plain content widget, then wrap it in a practice card surface
 * that takes the tap. Colours come from the theme and text styles from the app's typography, both
 * read while the widget is built. Optional parts such as a subtitle, note or trailing value get no
 * label when their text is empty. The functions return widgets without a parent, which the caller
 * puts into a layout.
 */
#include "features/courses/presentation/widgets/course_page_kit.h"

#include "core/localization/app_localizations.h"
#include "core/localization/course_time.h"
#include "core/messages/feature_error.h"
#include "core/network/snapshots/cache_first.h"
#include "core/theme/app_theme.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "core/widgets/refresh/app_pull_to_refresh.h"
#include "core/theme/app_typography.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "features/practice/presentation/widgets/practice_card_surface.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace verdane {
namespace {

QLabel* courseGlyphLabel(char32_t glyph, const QColor& color, int size) {
    auto* icon = new QLabel;
    // The pixmap is asked for at the label's fixed size, so the glyph fills the label and the row
    // cannot stretch it.
    icon->setPixmap(verdaneGlyphIcon(glyph, color, size).pixmap(size, size));
    icon->setFixedSize(size, size);
    return icon;
}

char32_t courseEndGlyph(CourseTileEnd end) {
    switch (end) {
    case CourseTileEnd::chevron:
        return courseGlyph::chevron;
    case CourseTileEnd::padlock:
        return courseGlyph::padlock;
    case CourseTileEnd::refresh:
        return courseGlyph::refresh;
    case CourseTileEnd::none:
        break;
    }
    // Zero stands for no end mark; the tile builders test for it and then add no label.
    return 0;
}

}  // namespace

CoursePageColumn::CoursePageColumn(int maxWidth, std::function<QCoro::Task<>()> pullRefresh, QWidget* parent)
    : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = scroll_ = new QScrollArea;
    // Makes the holder follow the viewport's width. Without it the holder would keep a size of its
    // own, and neither the centring nor the word wrap would adapt to the window.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setObjectName(QStringLiteral("course-page-scroll"));
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(16, 12, 16, 24);
    auto* content = new QWidget;
    content->setMaximumWidth(maxWidth);
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(12);
    // The stretches share what is left beyond the maximum width, which centres the column.
    row->addStretch(1);
    // With a maximum of 720 in a viewport 1000 wide, the side margins leave 968, the content takes
    // 720 and each stretch gets 124. In a narrower viewport the factor of 1000 against 1 gives the
    // content nearly the whole width.
    row->addWidget(content, 1000);
    row->addStretch(1);
    scroll->setWidget(holder);
    outer->addWidget(scroll);
    if (pullRefresh) {
        new AppPullToRefresh(scroll, std::move(pullRefresh));
    }
}

void CoursePageColumn::clear() {
    while (QLayoutItem* item = column_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Hidden at once so that old and new content never show together, since deleteLater
            // waits for the event loop. The delay also lets a view whose own signal led here
            // finish its handler.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

QWidget* courseTile(CourseTileParams params) {
    auto* content = new QWidget;
    const auto theme = AppTheme::of(content);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    const QColor iconColor = params.enabled ? theme->scheme.primary : theme->scheme.onSurfaceVariant;
    // A glyph of 0 leaves the icon out, and the texts then start at the card's left edge.
    if (params.glyph) {
        row->addWidget(courseGlyphLabel(params.glyph, iconColor, 24), 0, Qt::AlignVCenter);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(params.title);
    title->setObjectName(QStringLiteral("course-tile-title"));
    title->setWordWrap(true);
    setAppTextStyle(title, AppTextStyle::titleMedium, AppTextStyleChange{.weight = 600});
    texts->addWidget(title);
    if (!params.subtitle.isEmpty()) {
        auto* subtitle = new QLabel(params.subtitle);
        subtitle->setObjectName(QStringLiteral("course-tile-subtitle"));
        subtitle->setWordWrap(true);
        setAppTextStyle(subtitle, AppTextStyle::bodyMedium);
        texts->addWidget(subtitle);
    }
    // The texts take all the spare width, which pushes the trailing value and the end mark to the
    // right edge.
    row->addLayout(texts, 1);
    if (!params.trailing.isEmpty()) {
        auto* trailing = new QLabel(params.trailing);
        trailing->setObjectName(QStringLiteral("course-tile-trailing"));
        setAppTextStyle(trailing, AppTextStyle::titleSmall, AppTextStyleChange{.weight = 600});
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    if (const char32_t end = courseEndGlyph(params.end)) {
        row->addWidget(courseGlyphLabel(end, theme->scheme.onSurfaceVariant, 20), 0, Qt::AlignVCenter);
    }
    PracticeCardSurface::Params surface{.fill = params.fill};
    // A disabled tile hands the surface no tap action at all, in addition to being disabled as a
    // widget below.
    if (params.enabled) {
        surface.onTap = std::move(params.onTap);
    }
    auto* card = new PracticeCardSurface(content, std::move(surface));
    card->setObjectName(params.objectName);
    card->setEnabled(params.enabled);
    return card;
}

// Stacks a header row over the caller's body and makes a tap anywhere on the card's surface action
// flip the body's visibility. The body is hidden and shown rather than made again, so what it
// holds survives closing. The owner learns of a change only through onToggle; the initial state is
// not reported.
QWidget* courseExpandingCard(CourseExpandingCardParams params) {
    auto* content = new QWidget;
    const auto theme = AppTheme::of(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    if (params.glyph) {
        row->addWidget(courseGlyphLabel(params.glyph, params.glyphColor.value_or(theme->scheme.primary), 24), 0,
                       Qt::AlignVCenter);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(params.title);
    title->setObjectName(QStringLiteral("course-tile-title"));
    title->setWordWrap(true);
    setAppTextStyle(title, AppTextStyle::titleMedium, AppTextStyleChange{.weight = 600});
    if (params.titleLines > 0) {
        // Limits the label's height instead of shortening the text. With a line spacing of 24 and
        // two lines the limit is 24 * 2 + 2 = 50 pixels, and further lines get no room. Measured
        // after the text style is applied, so that the spacing is that of the styled font.
        title->setMaximumHeight(title->fontMetrics().lineSpacing() * params.titleLines + 2);
    }
    texts->addWidget(title);
    if (!params.subtitle.isEmpty()) {
        auto* subtitle = new QLabel(params.subtitle);
        subtitle->setObjectName(QStringLiteral("course-tile-subtitle"));
        subtitle->setWordWrap(true);
        setAppTextStyle(subtitle, AppTextStyle::bodyMedium);
        texts->addWidget(subtitle);
    }
    row->addLayout(texts, 1);
    if (!params.trailing.isEmpty()) {
        auto* trailing = new QLabel(params.trailing);
        trailing->setObjectName(QStringLiteral("course-tile-trailing"));
        setAppTextStyle(trailing, AppTextStyle::titleMedium, AppTextStyleChange{.weight = 700});
        if (params.trailingColor) {
            // Changes only the role a label draws its text with and keeps the rest of the palette.
            // It comes after the text style so that this colour has the last word.
            QPalette palette = trailing->palette();
            palette.setColor(QPalette::WindowText, *params.trailingColor);
            trailing->setPalette(palette);
        }
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    auto* arrow = courseGlyphLabel(params.expanded ? courseGlyph::expandLess : courseGlyph::expandMore,
                                   theme->scheme.onSurfaceVariant, 20);
    row->addWidget(arrow, 0, Qt::AlignVCenter);
    column->addLayout(row);
    QWidget* body = params.body;
    if (body) {
        // A body that already has a name keeps it, so pages can still find it under that name.
        body->setObjectName(body->objectName().isEmpty() ? QStringLiteral("course-card-body") : body->objectName());
        body->setVisible(params.expanded);
        column->addWidget(body);
    }
    const QColor arrowColor = theme->scheme.onSurfaceVariant;
    // Holds plain pointers to the body and the arrow, so neither may be deleted while the card can
    // still be tapped.
    auto toggle = [body, arrow, arrowColor, onToggle = std::move(params.onToggle)] {
        // Without a body there is nothing to open: the arrow stays as it was drawn and onToggle is
        // not called.
        if (!body) {
            return;
        }
        // The open state is read from the body itself and not kept in a second flag. On a card
        // that is on screen, isVisible is true exactly when the body has not been hidden.
        const bool open = !body->isVisible();
        body->setVisible(open);
        arrow->setPixmap(verdaneGlyphIcon(open ? courseGlyph::expandLess : courseGlyph::expandMore, arrowColor, 20)
                             .pixmap(20, 20));
        if (onToggle) {
            onToggle(open);
        }
    };
    auto* card = new PracticeCardSurface(content, {.onTap = std::move(toggle)});
    card->setObjectName(params.objectName);
    return card;
}

QWidget* courseValueTile(const QString& objectName, char32_t glyph, const QString& label, const QString& value,
                         CourseTileEnd end, std::function<void()> onTap, const QString& note) {
    auto* content = new QWidget;
    const auto theme = AppTheme::of(content);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(courseGlyphLabel(glyph, theme->scheme.primary, 26), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* small = new QLabel(label);
    small->setObjectName(QStringLiteral("course-value-label"));
    setAppTextStyle(small, AppTextStyle::labelMedium);
    auto* large = new QLabel(value);
    large->setObjectName(QStringLiteral("course-value"));
    setAppTextStyle(large, AppTextStyle::headlineSmall, AppTextStyleChange{.weight = 700});
    texts->addWidget(small);
    texts->addWidget(large);
    if (!note.isEmpty()) {
        auto* line = courseLine(note, QStringLiteral("course-value-note"));
        // Replaces the bodyMedium style that courseLine has just set; its word wrap stays.
        setAppTextStyle(line, AppTextStyle::bodySmall);
        texts->addWidget(line);
    }
    row->addLayout(texts, 1);
    if (const char32_t glyphAtEnd = courseEndGlyph(end)) {
        row->addWidget(courseGlyphLabel(glyphAtEnd, theme->scheme.onSurfaceVariant, 20), 0, Qt::AlignVCenter);
    }
    auto* card = new PracticeCardSurface(content, {.onTap = std::move(onTap)});
    card->setObjectName(objectName);
    return card;
}

QWidget* courseNoteCard(const QString& text, const QString& objectName) {
    auto* card = new PracticeCardSurface(courseLine(text, objectName), {});
    // The line keeps the given name and the card gets a suffix, so "empty" gives "empty" and
    // "empty-card" and each can be found on its own.
    card->setObjectName(objectName + QStringLiteral("-card"));
    return card;
}

QWidget* courseReadFailureView(QWidget* context, const std::exception_ptr& error) {
    return courseLine(featureError(AppLocalizations::of(context), error), QStringLiteral("course-list-error"));
}

QWidget* courseReadPlaceholder() { return new QuietReadPlaceholder; }

QWidget* courseListBox(QVBoxLayout*& list) {
    auto* box = new QWidget;
    // The layout handed back belongs to the box, so the caller's pointer is good only as long as
    // the box lives.
    list = new QVBoxLayout(box);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(12);
    return box;
}

QWidget* courseHolder(const QString& objectName) {
    auto* holder = new QWidget;
    holder->setObjectName(objectName);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    return holder;
}

// Expects a holder that already has a layout, as courseHolder makes it. The old view is deleted
// later, so it must not be used again after this call; a null new view leaves the holder empty.
void courseReplace(QWidget* holder, QWidget* shown) {
    QLayout* layout = holder->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    if (shown) {
        layout->addWidget(shown);
    }
}

QString courseTimeText(const QWidget* context, std::optional<qint64> epochMs) {
    // A missing time is passed on as a null value and not as 0. The test is on the optional, so an
    // epoch of 0 still counts as a real time.
    return formatCourseTime(AppLocalizations::of(context), epochMs ? Json(*epochMs) : Json());
}


QLabel* courseHeading(const QString& text) {
    auto* heading = new QLabel(text);
    heading->setObjectName(QStringLiteral("course-heading"));
    setAppTextStyle(heading, AppTextStyle::titleLarge, AppTextStyleChange{.weight = 700});
    return heading;
}

QLabel* courseLine(const QString& text, const QString& objectName) {
    auto* line = new QLabel(text);
    line->setObjectName(objectName);
    line->setWordWrap(true);
    setAppTextStyle(line, AppTextStyle::bodyMedium);
    return line;
}

}  // namespace verdane
