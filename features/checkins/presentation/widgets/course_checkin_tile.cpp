/*
 * Presents one check-in as a rounded, clickable card. The constructor works out the subtitle lines
 * from the definition, keeps them in lines_ and lays out icon, name, lines and chevron from them.
 * The texts are computed once, so a changed definition needs a new tile, while the card's
 * background and outline take their colours from the theme at each paint. A left click goes
 * through the nearest RouterView to the check-in's own route.
 */
#include "features/checkins/presentation/widgets/course_checkin_tile.h"

#include "core/icons/verdane_icons.h"
#include "core/localization/app_localizations.h"
#include "core/localization/date_formatting.h"
#include "core/localization/topic_texts.h"
#include "core/navigation/app_router.h"
#include "core/navigation/router_view.h"
#include "core/theme/app_theme.h"
#include "core/widgets/text/plain_text_label.h"
#include "features/checkins/domain/checkin_availability.h"
#include "features/tavix/domain/tavix_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace verdane {
namespace {

class TileGlyph : public QWidget {
public:
    TileGlyph(VerdaneIcon icon, std::optional<QColor> color, QWidget* parent) : QWidget(parent), icon_(icon), color_(color) {
        setFixedSize(36, 36);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Draws a 26 pixel icon in the 36 pixel box. Without a colour of its own the glyph asks
        // the theme at each paint and so follows a theme change; a given colour stays fixed.
        paintVerdaneIcon(painter, QRectF(rect()), icon_, 26, color_.value_or(AppTheme::of(this)->scheme.primary));
    }

private:
    VerdaneIcon icon_;
    std::optional<QColor> color_;
};

}  // namespace

CourseCheckinTile::CourseCheckinTile(TavixCheckin definition, std::function<QString(const QDateTime&)> formatTime, QWidget* parent)
    : QWidget(parent), definition_(std::move(definition)) {
    setObjectName(QStringLiteral("course-checkin-tile"));
    setCursor(Qt::PointingHandCursor);
    // The parameter has been moved from by now, so everything below must read the member.
    const TavixCheckin& checkin = definition_;
    const AppLocalizations texts = AppLocalizations::of(this);
    // An empty function would throw when called, so the default is put in before the first time is
    // written. It captures the texts by value and depends on nothing else.
    if (!formatTime) {
        formatTime = [texts](const QDateTime& time) { return formatLocalizedDateTime(texts, time); };
    }
    // The scope and remaining line is always there and the other three depend on the definition: a
    // check-in that accepts submissions and has just a closing time gives two lines, one that is
    // closed and has both times gives four.
    lines_.append(checkinScopeLabel(texts, checkin.scope) + QStringLiteral(" · ") + tavixCheckinRemainingText(texts, checkin));
    if (!checkin.acceptsNewSubmission()) {
        lines_.append(checkinAvailabilityMessage(texts, checkin));
    }
    if (checkin.nextOpenAt) {
        lines_.append(v149Text(texts, QStringLiteral("opensAt"), {formatTime(*checkin.nextOpenAt)}));
    }
    if (checkin.accessCloseAt) {
        lines_.append(v149Text(texts, QStringLiteral("closesAt"), {formatTime(*checkin.accessCloseAt)}));
    }

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 12, 12);
    row->setSpacing(14);
    row->addWidget(new TileGlyph(resolveVerdaneIcon(checkin.iconKey), configuredIconColor(checkin.iconColor), this), 0,
                   Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    auto* title = new PlainTextLabel(checkin.checkinName, this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setWordWrap(true);
    column->addWidget(title);
    for (const QString& line : lines_) {
        auto* label = new QLabel(line, this);
        label->setWordWrap(true);
        label->setObjectName(QStringLiteral("course-checkin-tile-line"));
        QPalette muted = label->palette();
        muted.setColor(QPalette::WindowText, AppTheme::of(this)->scheme.onSurfaceVariant);
        label->setPalette(muted);
        column->addWidget(label);
    }
    row->addLayout(column, 1);
    auto* chevron = new TileGlyph(VerdaneIcon{0xE5CC}, AppTheme::of(this)->scheme.onSurfaceVariant, this);
    row->addWidget(chevron, 0, Qt::AlignVCenter);
}

void CourseCheckinTile::mouseReleaseEvent(QMouseEvent* event) {
    // The release counts only inside the tile, so dragging off before letting go cancels the
    // click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        // Outside a RouterView the click does nothing. Inside one, check-in 42 opens
        // "/practice/checkins/42".
        if (RouterView* view = RouterView::of(this)) {
            view->router().push(QStringLiteral("/practice/checkins/") +
                                QString::number(definition_.checkinId));
        }
    }
    QWidget::mouseReleaseEvent(event);
}

void CourseCheckinTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half pixel inset centres the 1 pixel outline inside the edge: on a 300 pixel wide tile
    // the path runs from 0.5 to 299.5 and the pen covers 0 to 300, so no side is clipped.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    const AppColorScheme& scheme = AppTheme::of(this)->scheme;
    painter.fillPath(path, scheme.surfaceContainerLow);
    painter.setPen(QPen(scheme.outlineVariant, 1));
    painter.drawPath(path);
}

}  // namespace verdane
