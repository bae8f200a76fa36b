/*
 * Shows a group of slots as painted cards in a list view, with a model for the rows and a delegate
 * for the drawing in place of one widget per card. The strip measures card width and row height
 * while it is built, and the delegate reads them back for each cell. Through its roles the model
 * tells which row is the trailing mark and which rows react to a tap, and both painting and clicks
 * branch on those roles. Clicks and scrolling end in the caller's callbacks; the strip does not
 * change its loading or failed state itself.
 */
#include "features/practice/presentation/widgets/calendar_schedule_strip.h"

#include "core/localization/app_inline_text.h"
#include "core/theme/app_media_data.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "features/practice/domain/practice_json_fields.h"
#include "features/practice/domain/practice_time.h"
#include "features/practice/presentation/widgets/calendar_text.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace verdane {
namespace {

// Paints both kinds of row. It reads sizes, fonts and theme from the strip, which outlives it: the
// delegate belongs to the list view, and the view to the strip.
class CalendarStripDelegate : public QStyledItemDelegate {
public:
    CalendarStripDelegate(const CalendarScheduleStrip* strip, QObject* parent)
        : QStyledItemDelegate(parent), strip_(strip) {}

    // The extra 8 is the gap between cards, which paint leaves blank at the right of the cell. At
    // a text scale of 1 a slot's cell is 174 + 8 = 182 wide.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const bool trailing = index.data(CalendarStripModel::trailingRole).toBool();
        return {trailing ? 64 : strip_->cardWidth() + 8, strip_->rowHeight()};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto theme = AppTheme::of(strip_);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect cell = option.rect;
        // The trailing row ends here, so this branch has to restore the painter itself before it
        // returns.
        if (index.data(CalendarStripModel::trailingRole).toBool()) {
            // The cast relies on the view using CalendarStripModel directly; a proxy model in
            // between would break it.
            const auto& trailing = static_cast<const CalendarStripModel*>(index.model())->trailing();
            painter->setPen(QPen(trailing.failed ? theme->scheme.primary : theme->scheme.onSurfaceVariant, 2));
            const QRect mark(cell.center() - QPoint(9, 9), QSize(18, 18));
            // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock.
            // A failure draws 300 degrees starting at 60 and a load 270 starting at 90, so both
            // leave their gap at the upper right. Failure is tested first and wins when both flags
            // are set.
            if (trailing.failed) {
                painter->drawArc(mark, 60 * 16, 300 * 16);
            } else if (trailing.loading) {
                painter->drawArc(mark, 90 * 16, 270 * 16);
            } else {
                // Two strokes that meet at the right form an arrowhead pointing towards further
                // cards.
                painter->drawLine(mark.center() + QPoint(-3, -6), mark.center() + QPoint(3, 0));
                painter->drawLine(mark.center() + QPoint(3, 0), mark.center() + QPoint(-3, 6));
            }
            painter->restore();
            return;
        }
        // The half pixels centre the one-pixel outline on whole pixels, which keeps it sharp. A
        // cell of 182 by 64 gives a card of 173 by 55, with the gap on its right.
        const QRectF card = QRectF(cell).adjusted(0.5, 4.5, -8.5, -4.5);
        QPainterPath shape;
        shape.addRoundedRect(card, 16, 16);
        painter->fillPath(shape, theme->scheme.surfaceContainerHigh);
        painter->setPen(QPen(theme->scheme.outlineVariant, 1));
        painter->drawPath(shape);
        const QRect text = card.toRect().adjusted(12, 10, -12, -10);
        const QFont title = appTextFont(strip_, AppTextStyle::labelLarge);
        const QFont time = appTextFont(strip_, AppTextStyle::bodySmall);
        painter->setFont(title);
        painter->setPen(theme->scheme.onSurface);
        const QFontMetrics titleMetrics(title);
        // The title hangs from the top and the time sits on the bottom of the same area. Each is
        // cut to one line with an ellipsis, because the row height allows for one line of each.
        painter->drawText(text.adjusted(0, 0, 0, -text.height() / 2), Qt::AlignLeft | Qt::AlignTop,
                          titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                  text.width()));
        painter->setFont(time);
        painter->setPen(theme->scheme.onSurfaceVariant);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignBottom,
                          QFontMetrics(time).elidedText(index.data(Qt::UserRole).toString(), Qt::ElideRight,
                                                        text.width()));
        painter->restore();
    }

private:
    const CalendarScheduleStrip* strip_;
};

qint64 stripScheduledAt(const CalendarSlot& slot) {
    return practice_json::optionalInteger(slot.json(), "scheduledAt").value_or(0);
}

}  // namespace

CalendarStripModel::CalendarStripModel(QObject* parent) : QAbstractListModel(parent) {}

// The kept texts are emptied and resized together with the slots, since textsAt uses one index for
// both; texts left from earlier slots would otherwise show on the new rows. The reset calls make
// the view drop its old indexes.
void CalendarStripModel::setSlots(std::vector<CalendarSlot> slots, Wording wording, Trailing trailing) {
    beginResetModel();
    slots_ = std::move(slots);
    wording_ = std::move(wording);
    texts_.assign(slots_.size(), std::nullopt);
    trailing_ = trailing;
    endResetModel();
}

// The row must be a slot row, not the trailing one. The reference holds until the next setSlots.
// Wording is set by then, because there are no slot rows before setSlots has run.
const CalendarStripModel::Texts& CalendarStripModel::textsAt(size_t row) const {
    std::optional<Texts>& kept = texts_[row];
    if (!kept) {
        const CalendarSlot& slot = slots_[row];
        const QString item = calendarItemText(wording_->texts, slot);
        const QString time = practiceScheduledTime(wording_->texts, stripScheduledAt(slot), wording_->now);
        const auto plan = wording_->planNames.find(slot.planId().value_or(QString()));
        // The tooltip keeps three lines: a plan without a name leaves the middle one blank.
        // Tappable is fixed here too, judged by the wording's moment and not by the time of the
        // tap.
        kept = Texts{.title = item,
                     .time = time,
                     .tooltip = item + QLatin1Char('\n') +
                                (plan != wording_->planNames.end() ? plan->second : QString()) + QLatin1Char('\n') +
                                time,
                     .tappable = slot.canRecord(wording_->now) || slot.hasLearning()};
    }
    return *kept;
}

// The list is flat, so a valid parent has no rows. Three slots with a trailing entry give 4 rows.
int CalendarStripModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(slots_.size()) + (trailing_.shown ? 1 : 0);
}

QVariant CalendarStripModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    // With three slots, row 3 is the trailing one. It answers trailingRole and nothing else, and
    // must return before the switch, which would read past the end of the slots.
    const bool trailing = index.row() >= int(slots_.size());
    if (role == trailingRole) {
        return trailing;
    }
    if (trailing) {
        return {};
    }
    const auto row = size_t(index.row());
    switch (role) {
        case Qt::DisplayRole:
            return textsAt(row).title;
        case Qt::UserRole:
            return textsAt(row).time;
        case Qt::ToolTipRole:
        case Qt::AccessibleTextRole:
            return textsAt(row).tooltip;
        // Reads the slot directly, so asking for an id does not build the row's texts.
        case slotRole:
            return slots_[row].id();
        case recordableRole:
            return textsAt(row).tappable;
        default:
            return {};
    }
}

CalendarScheduleStrip::CalendarScheduleStrip(Params params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)) {
    const auto theme = AppTheme::of(this);
    const AppLocalizations texts = AppLocalizations::of(this);
    model_ = new CalendarStripModel(this);
    // The trailing entry appears for any of the three states. A load in progress keeps it visible
    // even when no callback is given.
    model_->setSlots(params_.slots, {.texts = texts, .now = params_.now, .planNames = params_.planNames},
                     {bool(params_.loadMore) || params_.loading || params_.failed, params_.loading, params_.failed});

    // Read once, as the row height is: the delegate sizes every row with it.
    cardWidth_ = int(174 * AppMediaData::of(this).effectiveTextScale());
    // Row height: the card's two lines, or the side label's title and count, at least 64.
    const QFontMetrics titleMetrics(appTextFont(this, AppTextStyle::labelLarge));
    const QFontMetrics timeMetrics(appTextFont(this, AppTextStyle::bodySmall));
    const QFontMetrics countMetrics(appTextFont(this, AppTextStyle::labelSmall));
    int side = 0;
    if (!params_.headingAbove) {
        // Measures the title wrapped to the same width the side label gets below; the two must
        // stay equal or the title could outgrow the row. Room for the count is included even when
        // none is shown.
        side = titleMetrics.boundingRect(QRect(0, 0, sideLabelWidth(), 1000), Qt::TextWordWrap, params_.title).height() +
               countMetrics.height();
    }
    // The 30 covers the card's margins and text insets, 9 + 20, with one to spare. With a title
    // line of 20, a time line of 16 and a side label of 55, the candidates are 66, 67 and 64, so
    // the row is 67 high.
    rowHeight_ = std::max({titleMetrics.height() + 30 + timeMetrics.height(), side + 12, 64});

    list_ = new QListView;
    list_->setObjectName(params_.missed ? QStringLiteral("calendar-missed-strip")
                                        : QStringLiteral("calendar-upcoming-strip"));
    list_->setFlow(QListView::LeftToRight);
    list_->setWrapping(false);
    list_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Kept on so that the height reserved for the bar below is in use at any content width.
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setMouseTracking(true);
    list_->viewport()->setAutoFillBackground(false);
    // Width and height have to be set before this point, because the view asks the delegate for
    // sizes once it has a model.
    list_->setItemDelegate(new CalendarStripDelegate(this, list_));
    list_->setModel(model_);
    list_->setFixedHeight(rowHeight_ + list_->horizontalScrollBar()->sizeHint().height());
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) {
        // A click on the trailing entry counts as a retry after a failure. In its other states it
        // does nothing, as further pages are asked for by scrolling.
        if (index.data(CalendarStripModel::trailingRole).toBool()) {
            if (params_.failed && params_.loadMore) {
                params_.loadMore();
            }
            return;
        }
        // The role is also true for slots that just have learning material; the receiver decides
        // what opens. The trailing row has returned above, which matters because slotAt does not
        // check its bounds.
        if (index.data(CalendarStripModel::recordableRole).toBool() && params_.onOpen) {
            params_.onOpen(model_->slotAt(index.row()));
        }
    });
    connect(list_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { checkLoadMore(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    if (params_.headingAbove) {
        auto* heading = new QHBoxLayout;
        auto* title = new QLabel(params_.title);
        setAppTextStyle(title, AppTextStyle::titleMedium);
        auto* badge = new QLabel(QString::number(params_.slots.size()));
        badge->setObjectName(QStringLiteral("calendar-strip-count"));
        setAppTextStyle(badge, AppTextStyle::labelSmall);
        // The tint is written with its alpha part, since the plain colour name would drop it and
        // paint the badge solid.
        QColor tint = theme->scheme.primary;
        tint.setAlphaF(0.12);
        badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 2px 8px;")
                                 .arg(theme->scheme.primary.name(), tint.name(QColor::HexArgb)));
        heading->addWidget(title);
        heading->addWidget(badge, 0, Qt::AlignVCenter);
        heading->addStretch(1);
        // The layout becomes the action's owner. It is placed in this form only, so with a side
        // title an action would stay without a parent.
        if (params_.action) {
            heading->addWidget(params_.action);
        }
        layout->addLayout(heading);
        layout->addWidget(list_);
    } else {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* label = new QWidget;
        label->setFixedWidth(sideLabelWidth());
        auto* labelColumn = new QVBoxLayout(label);
        labelColumn->setContentsMargins(0, 0, 0, 0);
        auto* title = new QLabel(params_.title);
        title->setWordWrap(true);
        setAppTextStyle(title, AppTextStyle::labelLarge);
        labelColumn->addWidget(title);
        // Upcoming strips and empty ones give no count, and then no label is made.
        if (!sideCount().isEmpty()) {
            auto* count = new QLabel(sideCount());
            count->setObjectName(QStringLiteral("calendar-strip-count"));
            setAppTextStyle(count, AppTextStyle::labelSmall);
            count->setStyleSheet(QStringLiteral("color: %1;").arg(theme->scheme.onSurfaceVariant.name()));
            labelColumn->addWidget(count);
        }
        labelColumn->addStretch(1);
        row->addWidget(label);
        row->addWidget(list_, 1);
        layout->addLayout(row);
    }
}

// The plus says that the number may still grow. Three slots read "3", or "3+" while a load runs or
// a callback is set, which includes a retry after a failure.
QString CalendarScheduleStrip::sideCount() const {
    if (params_.headingAbove || !params_.missed || params_.slots.empty()) {
        return QString();
    }
    return QString::number(params_.slots.size()) +
           (params_.loadMore || params_.loading ? QStringLiteral("+") : QString());
}

// English gets a wider column. At a text scale of 1.25 the widths are 110 and 95.
int CalendarScheduleStrip::sideLabelWidth() const {
    const double scale = AppMediaData::of(this).effectiveTextScale();
    const bool english = AppLocalizations::of(this).locale().languageCode == QLatin1String("en");
    return int((english ? 88 : 76) * scale);
}

int CalendarScheduleStrip::cardWidth() const { return cardWidth_; }

// With a maximum of 1000, a position of 760 leaves 240 and asks for more, while 750 leaves exactly
// 250 and does not. The flags stay as given at construction, so further scrolling near the end
// calls again; the callback has to cope with repeated calls.
void CalendarScheduleStrip::checkLoadMore() {
    QScrollBar* bar = list_->horizontalScrollBar();
    const int remaining = std::max(0, bar->maximum() - bar->value());
    if (remaining < 250 && !params_.loading && !params_.failed && params_.loadMore) {
        params_.loadMore();
    }
}

}  // namespace verdane
