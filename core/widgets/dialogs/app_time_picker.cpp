/*
 * Lets the user pick a date or a time in an awaitable dialog. Each dialog builder creates a shared
 * selection that the calendar or the wheels write to and the OK button reads when clicked. For
 * times, a turned wheel reports to the picker, the picker to the dialog's callback, and the
 * callback hands the value back through setValue(). Awaiting the dialog yields that value, or
 * nothing when it closed without one.
 */
#include "core/widgets/dialogs/app_time_picker.h"
#include "core/theme/material_colors.h"

#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/localization/app_inline_text.h"
#include "core/theme/app_label_color.h"
#include "core/theme/app_media_data.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace verdane {
namespace {

// Gives the texts for 0 to count - 1; the number 7 becomes "07" with twoDigits and "7" without.
QStringList numbers(int count, bool twoDigits) {
    QStringList out;
    for (int i = 0; i < count; ++i) {
        out << (twoDigits ? QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')) : QString::number(i));
    }
    return out;
}

QLabel* headerLabel(const QWidget* context, const QString& text) {
    auto* label = new QLabel(text);
    setAppLabelColor(label, AppTheme::of(context)->scheme.onSurface);
    label->setAlignment(Qt::AlignCenter);
    label->setContentsMargins(8, 8, 8, 8);
    setAppTextStyle(label, AppTextStyle::labelLarge);
    return label;
}

// A 1-wide vertical line in the picker's border colour.
class WheelDivider : public QWidget {
public:
    WheelDivider() { setFixedWidth(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), appThemeNeutralBorderColor(this, kMaterialGrey300));
    }
};

struct PickerTexts {
    QString cancel, ok;
};

PickerTexts pickerTexts(const QWidget* w) {
    return {appInlineText(w, "取消", "取消", "Cancel"), appInlineText(w, "确定", "確定", "OK")};
}

// Cancel and OK; OK closes with what `value` gives at that moment.
QList<QAbstractButton*> cancelOk(QWidget* context, std::function<QVariant()> value) {
    const PickerTexts texts = pickerTexts(context);
    auto* cancel = new QPushButton(texts.cancel);
    cancel->setObjectName(QStringLiteral("app-picker-cancel"));
    auto* ok = new QPushButton(texts.ok);
    ok->setObjectName(QStringLiteral("app-picker-ok"));
    QObject::connect(cancel, &QPushButton::clicked, cancel, [cancel] { dismissAppDialog(cancel); });
    // value() runs on the click rather than when the button is made, so it returns the latest
    // selection. The button also tells closeAppDialog which dialog is meant.
    QObject::connect(ok, &QPushButton::clicked, ok, [ok, value = std::move(value)] { closeAppDialog(ok, value()); });
    return {cancel, ok};
}

}  // namespace

// A height of at least 1 keeps the divisions by itemHeight_ in painting and dragging valid.
AppWheel::AppWheel(QStringList items, int itemHeight, QWidget* parent)
    : QWidget(parent), items_(std::move(items)), itemHeight_(std::max(1, itemHeight)) {
    setFocusPolicy(Qt::WheelFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QSize AppWheel::sizeHint() const { return {80, itemHeight_ * 5}; }

// Wheel, drag, tap and keys all end here, so they may pass an index out of range. An empty list
// gives index 0. The signal is sent only on a real change, after current_ is updated, so a handler
// reading currentIndex() sees the new value.
void AppWheel::setCurrentIndex(int index) {
    index = std::clamp(index, 0, std::max(0, count() - 1));
    if (index == current_) {
        return;
    }
    current_ = index;
    update();
    Q_EMIT currentIndexChanged(current_);
}

void AppWheel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto theme = AppTheme::of(this);
    const double middle = height() / 2.0;
    // The band behind the selected item.
    const QRectF band(4, middle - itemHeight_ / 2.0, width() - 8, itemHeight_);
    p.fillPath(theme->cornerShape(band, 8), withAlpha(theme->scheme.primary, 0.10));
    QFont font = this->font();
    font.setPixelSize(std::max(1, int(std::lround(16 * AppMediaData::of(this).effectiveTextScale()))));
    p.setFont(font);
    // Counts the rows from the middle to an edge, plus one spare. A height of 144 with items of 32
    // gives ceil(72 / 32) + 1 = 4, so offsets -4 to 4 are tried and those outside the list are
    // skipped.
    const int visible = int(std::ceil(middle / itemHeight_)) + 1;
    for (int offset = -visible; offset <= visible; ++offset) {
        const int index = current_ + offset;
        if (index < 0 || index >= count())
            continue;
        const QRectF row(0, middle - itemHeight_ / 2.0 + offset * itemHeight_, width(), itemHeight_);
        // Items fade towards the wheel's edges.
        const double fade = std::max(0.15, 1.0 - std::abs(offset) * itemHeight_ / std::max(1.0, middle));
        // With a height of 144 and items of 32, the row next to the middle has fade 1 - 32 / 72 =
        // 0.56 and alpha 0.39. The second row would fall to 0.11, is held at 0.15 and gets alpha
        // 0.105. The selected row stays fully opaque.
        p.setPen(withAlpha(theme->scheme.onSurface, offset == 0 ? 1.0 : fade * 0.7));
        p.drawText(row, Qt::AlignCenter, items_[index]);
    }
}

void AppWheel::wheelEvent(QWheelEvent* event) {
    // A usual wheel notch is 120, while fine devices send less, so the rest is carried over: three
    // events of 50 make one step and leave 30. Division truncates towards zero, so the same holds
    // for negative turns. A positive delta moves to a lower index.
    wheelRemainder_ += event->angleDelta().y();
    const int steps = wheelRemainder_ / 120;
    wheelRemainder_ -= steps * 120;
    if (steps)
        setCurrentIndex(current_ - steps);
    event->accept();
}

// Keeps the pointer position and index at the press; whether this becomes a drag or a tap is
// decided by the later events.
void AppWheel::mousePressEvent(QMouseEvent* event) {
    dragStart_ = event->position().y();
    dragStartIndex_ = current_;
    dragged_ = false;
}

void AppWheel::mouseMoveEvent(QMouseEvent* event) {
    if (!dragStart_)
        return;
    const double delta = event->position().y() - *dragStart_;
    // Movement under 4 pixels still counts as a tap. Once set, the flag stays until the next
    // press, so dragging back to the start does not turn into a tap.
    if (std::abs(delta) >= 4)
        dragged_ = true;
    // Counted from the index at the press, not the current one, since delta covers the whole drag.
    // Moving up by 70 with items of 32 gives round(-2.19) = -2, so the index becomes the starting
    // one plus 2.
    if (dragged_)
        setCurrentIndex(dragStartIndex_ - int(std::lround(delta / itemHeight_)));
}

void AppWheel::mouseReleaseEvent(QMouseEvent* event) {
    if (dragStart_ && !dragged_) {
        // A tap on an item selects it.
        const double fromMiddle = event->position().y() - height() / 2.0;
        // A tap 40 pixels below the middle with items of 32 rounds to one row down. A tap on the
        // blank space past the last item is clamped to that item.
        setCurrentIndex(current_ + int(std::lround(fromMiddle / itemHeight_)));
    }
    dragStart_.reset();
}

void AppWheel::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Up:
            setCurrentIndex(current_ - 1);
            break;
        case Qt::Key_Down:
            setCurrentIndex(current_ + 1);
            break;
        case Qt::Key_PageUp:
            setCurrentIndex(current_ - 5);
            break;
        case Qt::Key_PageDown:
            setCurrentIndex(current_ + 5);
            break;
        case Qt::Key_Home:
            setCurrentIndex(0);
            break;
        case Qt::Key_End:
            setCurrentIndex(count() - 1);
            break;
        default:
            // Unused keys go to QWidget, which ignores them so that a parent can react.
            QWidget::keyPressEvent(event);
            return;
    }
}

// A text scale of 1.25 gives rows of 40.
int AppHourMinutePicker::itemHeightFor(double textScale) { return int(std::lround(32 * textScale)); }

// A height of 180 leaves 144 for items of 32. At text scale 2 the items are 64, and the minimum of
// 2.5 rows wins with 160.
int AppHourMinutePicker::wheelHeightFor(double height, int itemHeight) {
    return int(std::lround(std::max(height - 36, 2.5 * itemHeight)));
}

AppHourMinutePicker::AppHourMinutePicker(Params params, QWidget* parent)
    : QWidget(parent),
      hour_(std::clamp(params.hour, 0, std::max(0, params.maxHour))),
      minute_(std::clamp(params.minute, 0, 59)),
      onChanged_(std::move(params.onChanged)) {
    setObjectName(QStringLiteral("app-hour-minute-picker"));
    const int itemHeight = itemHeightFor(AppMediaData::of(parent).effectiveTextScale());
    hours_ = new AppWheel(numbers(std::max(0, params.maxHour) + 1, params.twoDigitHours), itemHeight);
    hours_->setObjectName(QStringLiteral("time-wheel-hours"));
    minutes_ = new AppWheel(numbers(60, true), itemHeight);
    minutes_->setObjectName(QStringLiteral("time-wheel-minutes"));
    // Set before the signals are connected below, so building the picker reports nothing to
    // onChanged_.
    hours_->setCurrentIndex(hour_);
    minutes_->setCurrentIndex(minute_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setSpacing(0);
    header->addWidget(headerLabel(parent, appInlineText(parent, "小时", "小時", "Hours")), 1);
    header->addWidget(headerLabel(parent, appInlineText(parent, "分钟", "分鐘", "Minutes")), 1);
    column->addLayout(header);
    auto* wheels = new QWidget;
    wheels->setFixedHeight(wheelHeightFor(params.height, itemHeight));
    auto* row = new QHBoxLayout(wheels);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(hours_, 1);
    row->addWidget(new WheelDivider);
    row->addWidget(minutes_, 1);
    column->addWidget(wheels);

    // Reports the new hour but leaves hour_ alone; only setValue() stores it. Turning 9:30 to hour
    // 10 calls onChanged_(10, 30), and an owner that does not pass this back would get hour 9
    // again with the next turn of the minutes.
    connect(hours_, &AppWheel::currentIndexChanged, this, [this](int i) {
        if (!syncing_ && onChanged_)
            onChanged_(i, minute_);
    });
    connect(minutes_, &AppWheel::currentIndexChanged, this, [this](int m) {
        if (!syncing_ && onChanged_)
            onChanged_(hour_, m);
    });
}

void AppHourMinutePicker::setValue(int hour, int minute) {
    hour_ = std::clamp(hour, 0, hours_->count() - 1);
    minute_ = std::clamp(minute, 0, 59);
    // Moving the wheels emits their change signals at once, inside these calls. The flag keeps
    // them from reaching onChanged_, which would otherwise call the owner back while it is setting
    // the value.
    syncing_ = true;
    hours_->setCurrentIndex(hour_);
    minutes_->setCurrentIndex(minute_);
    syncing_ = false;
}

void AppHourMinutePicker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(appThemeNeutralBorderColor(this, kMaterialGrey300), 1));
    // The half-pixel inset puts the 1-wide pen on pixel centres, inside the widget's edge.
    p.drawPath(circularRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AppCornerRadii::all(8)));
}

QCoro::Task<std::optional<QDate>> showAppAdaptiveDatePicker(QWidget* context, QDate first, QDate initial, QDate last) {
    // std::clamp below needs its bounds in order. A reversed range shrinks to the single day
    // `first`.
    if (last < first)
        last = first;
    // An invalid initial date starts at `first`; one after `last` starts at `last`.
    const QDate start = std::clamp(initial.isValid() ? initial : first, first, last);
    const bool glass = AppThemeVisuals::of(context).family == AppThemeFamily::liquidGlass;
    auto builder = [context, first, start, last, glass]() -> QWidget* {
        // Shared by the calendar's handler and the OK action, both of which outlive this builder
        // call. It begins at start, so OK without touching the calendar returns that day.
        auto selection = std::make_shared<QDate>(start);
        auto* calendar = new QCalendarWidget;
        calendar->setObjectName(QStringLiteral("app-date-picker-calendar"));
        calendar->setDateRange(first, last);
        calendar->setSelectedDate(start);
        calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        calendar->setGridVisible(false);
        if (glass)
            calendar->setFixedSize(400, 340);
        QObject::connect(calendar, &QCalendarWidget::selectionChanged, calendar,
                         [calendar, selection] { *selection = calendar->selectedDate(); });
        AppAdaptiveAlertDialogParams params;
        params.title = appInlineText(context, "选择日期", "選取日期", "Select date");
        params.content = calendar;
        params.actions = cancelOk(context, [selection] { return QVariant(*selection); });
        if (glass) {
            params.contentPadding = QMargins(12, 10, 12, 12);
            params.maxWidth = 440;
        }
        auto* dialog = new AppAdaptiveAlertDialog(std::move(params), context);
        if (glass)
            dialog->setObjectName(QStringLiteral("adaptive-liquid-date-picker"));
        return dialog;
    };
    auto pendingValue = showAppAnchoredDialog(context, builder);
    const auto value = co_await std::move(pendingValue);
    // Closing without a value gives an empty optional, which is kept apart from a chosen date.
    if (!value)
        co_return std::nullopt;
    co_return value->toDate();
}

QCoro::Task<std::optional<QTime>> showAppAdaptiveTimePicker(QWidget* context, QTime initial) {
    // An invalid initial time starts the wheels at 00:00.
    const QTime start = initial.isValid() ? initial : QTime(0, 0);
    auto builder = [context, start]() -> QWidget* {
        // Only hour and minute are kept, so 14:05:30 comes back as 14:05 even if no wheel is
        // turned.
        auto selection = std::make_shared<QTime>(start.hour(), start.minute());
        auto* box = new QWidget;
        box->setFixedWidth(340);
        auto* boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(0, 0, 0, 0);
        // The dialog owns the selection and passes it back to the wheels.
        auto picker = std::make_shared<QPointer<AppHourMinutePicker>>();
        *picker = new AppHourMinutePicker({.hour = start.hour(),
                                           .minute = start.minute(),
                                           .maxHour = 23,
                                           .height = 180,
                                           .twoDigitHours = true,
                                           .onChanged =
                                               [selection, picker](int hour, int minute) {
                                                   *selection = QTime(hour, minute);
                                                   // The callback is made before the picker it calls,
                                                   // so it reaches it through a shared holder that is
                                                   // filled after construction. The holder's QPointer
                                                   // does not own the picker and turns null when it is
                                                   // destroyed. Passing the value back updates the
                                                   // picker's stored hour and minute for the next
                                                   // report.
                                                   if (*picker)
                                                       (*picker)->setValue(hour, minute);
                                               }},
                                          context);
        // The picker was created under context; adding it to the layout moves it under box.
        boxLayout->addWidget(picker->data());
        AppAdaptiveAlertDialogParams params;
        params.title = appInlineText(context, "选择时间", "選取時間", "Select time");
        params.content = box;
        params.actions = cancelOk(context, [selection] { return QVariant(*selection); });
        params.maxWidth = 420;
        auto* dialog = new AppAdaptiveAlertDialog(std::move(params), context);
        dialog->setObjectName(QStringLiteral("adaptive-time-picker"));
        return dialog;
    };
    auto pendingValue = showAppAnchoredDialog(context, builder);
    const auto value = co_await std::move(pendingValue);
    if (!value)
        co_return std::nullopt;
    co_return value->toTime();
}

}  // namespace verdane
