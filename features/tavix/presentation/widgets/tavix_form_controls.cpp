/*
 * Builds a collapsible question card and three answer controls: a grid of choice tiles, a number
 * editor with buttons and an optional slider, and a slider over whole numbers. The card and the
 * grid report a tap through their callback and leave their state alone until update or setSelected
 * brings the new one. The two number controls hold their own text: an edit changes it, sync brings
 * the buttons, thumb and colours into line, and then the callback receives the text. Colours come
 * from the widget's theme, so the card, the grid and the whole-number slider apply them again when
 * shown.
 */
#include "features/tavix/presentation/widgets/tavix_form_controls.h"

#include "core/localization/app_inline_text.h"
#include "core/theme/app_theme.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "features/tavix/domain/tavix_json_readers.h"
#include "core/widgets/controls/app_track_slider.h"
#include "features/tavix/presentation/widgets/tavix_ui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace verdane {
namespace {

// Slider positions are whole numbers, so a decimal range is cut into this many equal parts: from 0
// to 5, one position is worth 0.005.
constexpr int kTavixDecimalSteps = 1000;
// Used both across and down. twoColumns, heightForWidth and relayout must share it, or the height
// asked for would not match the tiles as placed.
constexpr int kTavixTileGap = 10;

bool tavixCardGlass(const QWidget* widget) { return AppThemeVisuals::of(widget).family == AppThemeFamily::liquidGlass; }

QString tavixOpenToAnswer(const QWidget* widget) { return appInlineText(widget, "展开填写", "展開填寫", "Open to answer"); }

}  // namespace

// Takes the body over as a child, so it is deleted with the card. The expanded flag is not changed
// by a click on the toggle: the click calls onToggle, and the card opens or closes when its owner
// calls update.
TavixQuestionCard::TavixQuestionCard(Params params, QWidget* body, QWidget* parent)
    : QFrame(parent), body_(body), number_(params.number) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(10);
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("tavix-question-header"));
    header->setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    badge_ = new QLabel(header);
    badge_->setFixedSize(28, 28);
    badge_->setAlignment(Qt::AlignCenter);
    row->addWidget(badge_, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = new QLabel(params.title, header);
    if (!params.titleKey.isEmpty()) {
        title->setObjectName(params.titleKey);
    }
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() + 2);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    title->setWordWrap(true);
    titles->addWidget(title);
    summary_ = new QLabel(header);
    summary_->setObjectName(QStringLiteral("tavix-question-summary"));
    summary_->setWordWrap(true);
    // Room for two lines of text and 2 pixels to spare, so a long answer cannot stretch a
    // collapsed card; with a line spacing of 16 the limit is 34.
    summary_->setMaximumHeight(summary_->fontMetrics().lineSpacing() * 2 + 2);
    titles->addWidget(summary_);
    row->addLayout(titles, 1);
    toggle_ = new QToolButton(header);
    toggle_->setObjectName(QStringLiteral("tavix-question-toggle"));
    toggle_->setAutoRaise(true);
    row->addWidget(toggle_, 0, Qt::AlignTop);
    connect(toggle_, &QToolButton::clicked, this, [onToggle = params.onToggle] {
        if (onToggle) {
            onToggle();
        }
    });
    layout->addWidget(header);
    body_->setParent(this);
    layout->addWidget(body_);
    // The badge is still empty here, which update takes as the first call, so badge, icon, tooltip
    // and body visibility are all set whatever the flags' earlier values were.
    update(params.expanded, params.complete, params.summary);
}

// Passes the stored summary and not the label's text, since the label may hold the placeholder and
// that would then be kept as if it were an answer.
void TavixQuestionCard::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    update(expanded_, complete_, summaryValue_);
}

void TavixQuestionCard::update(bool expanded, bool complete, const QString& summary) {
    // Only what changed is touched: a keystroke updates every card of the form.
    const bool first = badge_->text().isEmpty();
    // The colours are also redone when visibility has changed since the last styling, so a card
    // styled before it was shown picks up its theme colours on the first show.
    const bool restyle = first || complete != complete_ || styledForShow_ != isVisible();
    const bool retoggle = first || expanded != expanded_;
    expanded_ = expanded;
    complete_ = complete;
    // Keeps the summary as given, empty included; the placeholder is chosen below for display
    // only.
    summaryValue_ = summary;
    if (restyle) {
        styledForShow_ = isVisible();
        const AppColorScheme& scheme = AppTheme::of(this)->scheme;
        badge_->setText(complete ? QStringLiteral("✓") : QString::number(number_));
        badge_->setStyleSheet(QStringLiteral("border-radius: 14px; background: %1; color: %2; font-weight: 600;")
                                  .arg((complete ? withAlpha(scheme.primary, 0.14) : scheme.surfaceContainerHigh).name(QColor::HexArgb),
                                       (complete ? scheme.primary : scheme.onSurfaceVariant).name(QColor::HexArgb)));
    }
    const QString shown = summary.isEmpty() ? tavixOpenToAnswer(this) : summary;
    if (summary_->text() != shown) {
        summary_->setText(shown);
    }
    // The summary and the body take turns: a collapsed card shows the answer in brief, an open one
    // the inputs themselves.
    if (retoggle) {
        summary_->setVisible(!expanded);
        toggle_->setIcon(verdaneGlyphIcon(expanded ? expandLessCodePoint : expandMoreCodePoint,
                                          AppTheme::of(this)->scheme.onSurfaceVariant, 22));
        toggle_->setToolTip(expanded ? appInlineText(this, "收起题目", "收起題目", "Collapse question")
                                     : appInlineText(this, "展开题目", "展開題目", "Expand question"));
        // Collapsed bodies stay alive: their inputs keep their text and take part in validation.
        body_->setVisible(expanded);
    }
}

QString TavixQuestionCard::summaryText() const { return summary_->text(); }

// Paints the card's background and border itself, with another fill and corner radius under the
// liquid glass theme.
void TavixQuestionCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppColorScheme& scheme = AppTheme::of(this)->scheme;
    const bool glass = tavixCardGlass(this);
    // The half-pixel inset puts the middle of the 1-pixel border on pixel centres and keeps the
    // stroke inside the widget; on the bare rectangle its outer half would be cut off.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(scheme.outlineVariant, 1));
    painter.setBrush(glass ? appThemeLiquidContentCardFill(this)
                           : (scheme.surfaceContainerLowest.isValid() ? scheme.surfaceContainerLowest : scheme.surface));
    const double radius = glass ? 20 : 18;
    painter.drawRoundedRect(box, radius, radius);
}

// Creates one tile per option in the same order, so tiles_[i] belongs to options_[i] everywhere
// below. A change to one list alone would break marks, labels and layout.
TavixChoiceGrid::TavixChoiceGrid(QList<TavixFormOption> options, QSet<QString> selected, bool multiple, bool enabled,
                                 std::function<void(const QString&)> onToggle, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), multiple_(multiple) {
    for (const TavixFormOption& option : options_) {
        auto* tile = new QPushButton(option.label, this);
        tile->setObjectName(QStringLiteral("tavix-choice-") + option.value);
        tile->setCheckable(true);
        tile->setMinimumHeight(50);
        // setSelected puts a mark in front of the visible text; the accessible name stays the
        // plain label.
        tile->setAccessibleName(option.label);
        tile->setEnabled(enabled);
        // A checkable button flips itself before it emits clicked, so the handler flips it back to
        // the state last set. setChecked does not emit clicked, so this cannot loop.
        connect(tile, &QPushButton::clicked, this, [this, tile, value = option.value, onToggle] {
            // The grid never changes the selection itself: the form decides what a tap means.
            tile->setChecked(!tile->isChecked());
            if (onToggle) {
                onToggle(value);
            }
        });
        tiles_.append(tile);
    }
    setSelected(selected);
}

// Runs setSelected again with the unchanged selection, for its side effect of reading the theme
// colours anew.
void TavixChoiceGrid::showEvent(QShowEvent* event) {
    setSelected(selected_);
    QWidget::showEvent(event);
}

// Replaces the whole selection and redraws each tile from it. Values that match no option are kept
// in selected_ but mark nothing. The single-choice form only changes the mark: several values
// passed in would all appear chosen.
void TavixChoiceGrid::setSelected(const QSet<QString>& selected) {
    selected_ = selected;
    const AppColorScheme& scheme = AppTheme::of(this)->scheme;
    for (qsizetype i = 0; i < tiles_.size(); ++i) {
        const bool on = selected.contains(options_[i].value);
        tiles_[i]->setChecked(on);
        const QString mark = multiple_ ? (on ? QStringLiteral("☑ ") : QStringLiteral("☐ "))
                                       : (on ? QStringLiteral("◉ ") : QStringLiteral("○ "));
        tiles_[i]->setText(mark + options_[i].label);
        tiles_[i]->setStyleSheet(
            QStringLiteral("QPushButton { text-align: left; padding: 10px 14px; border-radius: 12px; border: 1px solid %1;"
                           " background: %2; color: %3; }")
                .arg((on ? scheme.primary : scheme.outlineVariant).name(QColor::HexArgb),
                     (on ? withAlpha(scheme.primary, 0.1) : withAlpha(scheme.surface, 0.6)).name(QColor::HexArgb),
                     (tiles_[i]->isEnabled() ? scheme.onSurface : scheme.onSurfaceVariant).name(QColor::HexArgb)));
    }
}

// Decides on two columns only if each is at least 120 wide and no label needs more than two lines.
// The first limit is reached at a width of 250: (250 - 10) / 2 = 120. One long label puts the
// whole grid into a single column.
bool TavixChoiceGrid::twoColumns(const QList<TavixFormOption>& options, const QFontMetrics& metrics, int width) {
    const double column = (width - kTavixTileGap) / 2.0;
    if (column < 120) {
        return false;
    }
    // Takes 58 off the column for what surrounds the label: at a width of 320 the column is 155
    // and the label gets 97. The 10000 below is just a height that wrapping will not reach.
    const int labelWidth = int(column - 58);
    for (const TavixFormOption& option : options) {
        const QRect bounds = metrics.boundingRect(QRect(0, 0, labelWidth, 10000), Qt::TextWordWrap, option.label);
        if (bounds.height() > metrics.lineSpacing() * 2) {
            return false;
        }
    }
    return true;
}

// Adds up the rows exactly as relayout places them, so the two must change together. Five tiles in
// two columns make (5 + 2 - 1) / 2 = 3 rows; if none is taller than 50, the height is 50 + 60 + 60
// = 170.
int TavixChoiceGrid::heightForWidth(int width) const {
    const int columns = twoColumns(options_, fontMetrics(), width) ? 2 : 1;
    const int rows = int((tiles_.size() + columns - 1) / columns);
    int height = 0;
    for (int row = 0; row < rows; ++row) {
        int tall = 50;
        for (int c = 0; c < columns && row * columns + c < tiles_.size(); ++c) {
            tall = std::max(tall, tiles_[row * columns + c]->sizeHint().height());
        }
        height += tall + (row > 0 ? kTavixTileGap : 0);
    }
    return height;
}

QSize TavixChoiceGrid::sizeHint() const { return {320, heightForWidth(320)}; }

void TavixChoiceGrid::resizeEvent(QResizeEvent* event) {
    relayout(event->size().width());
    QWidget::resizeEvent(event);
}

// Places the tiles by hand for the given width. Tiles in a row share the height of the tallest, at
// least 50, and a last odd tile keeps the width of one column.
void TavixChoiceGrid::relayout(int width) {
    columns_ = twoColumns(options_, fontMetrics(), width) ? 2 : 1;
    const int cell = columns_ == 2 ? (width - kTavixTileGap) / 2 : width;
    int top = 0;
    for (qsizetype row = 0; row * columns_ < tiles_.size(); ++row) {
        int tall = 50;
        for (int c = 0; c < columns_ && row * columns_ + c < tiles_.size(); ++c) {
            tall = std::max(tall, tiles_[row * columns_ + c]->sizeHint().height());
        }
        for (int c = 0; c < columns_ && row * columns_ + c < tiles_.size(); ++c) {
            tiles_[row * columns_ + c]->setGeometry(c * (cell + kTavixTileGap), top, cell, tall);
        }
        top += tall + kTavixTileGap;
    }
    updateGeometry();
}

// The limits are read from field_ because the parameter has been moved from by then. Members are
// initialised in the order of their declaration, so field_ must stay declared ahead of low_ and
// high_.
TavixNumberField::TavixNumberField(TavixFormField field, QString text, bool enabled,
                                   std::function<void(const QString&)> onChanged, QWidget* parent)
    : QWidget(parent),
      field_(std::move(field)),
      onChanged_(std::move(onChanged)),
      low_(tavixNumberLow(field_)),
      high_(tavixNumberHigh(field_)),
      enabled_(enabled) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    minus_ = new QPushButton(QStringLiteral("−"), this);
    minus_->setObjectName(QStringLiteral("tavix-number-minus"));
    minus_->setToolTip(appInlineText(this, "减少", "減少", "Decrease"));
    plus_ = new QPushButton(QStringLiteral("+"), this);
    plus_->setObjectName(QStringLiteral("tavix-number-plus"));
    plus_->setToolTip(appInlineText(this, "增加", "增加", "Increase"));
    editor_ = new QLineEdit(text, this);
    editor_->setObjectName(QStringLiteral("tavix-number-input"));
    editor_->setAlignment(Qt::AlignCenter);
    tavixMarkInput(editor_);
    editor_->setPlaceholderText(appInlineText(this, "输入数值", "輸入數值", "Enter a number"));
    // Read-only and not disabled, so the number can still be selected and copied.
    editor_->setReadOnly(!enabled);
    editor_->setInputMethodHints(field_.type == tavix_field_type::integer ? Qt::ImhFormattedNumbersOnly
                                                                          : Qt::ImhFormattedNumbersOnly | Qt::ImhPreferNumbers);
    QFont large = editor_->font();
    large.setPointSizeF(large.pointSizeF() + 4);
    editor_->setFont(large);
    row->addWidget(minus_);
    row->addWidget(editor_, 1);
    row->addWidget(plus_);
    layout->addLayout(row);
    connect(minus_, &QPushButton::clicked, this, [this] { step(-1); });
    connect(plus_, &QPushButton::clicked, this, [this] { step(1); });
    // textEdited fires for the user's typing but not for setText, so setValue does not come
    // through here. The text is passed on as typed, even if it is no number.
    connect(editor_, &QLineEdit::textEdited, this, [this](const QString& typed) {
        sync();
        if (onChanged_) {
            onChanged_(typed);
        }
    });
    // A slider appears only with both limits, a span above 0 and up to 1000, and limits below 1e12
    // in size. sync relies on this: where slider_ exists, both limits are set, the clamp has its
    // ends in order and the division by the span is not by zero.
    if (low_ && high_ && *high_ > *low_ && *high_ - *low_ <= 1000 && std::fabs(*low_) < 1e12 && std::fabs(*high_) < 1e12) {
        slider_ = new AppTrackSlider(this);
        slider_->setObjectName(QStringLiteral("tavix-number-slider"));
        const bool integer = field_.type == tavix_field_type::integer;
        // Whole numbers get one position per value, counted from the low limit: 1 to 10 gives
        // positions 0 to 9.
        slider_->setRange(0, integer ? int(std::llround(*high_ - *low_)) : kTavixDecimalSteps);
        slider_->setEnabled(enabled);
        const auto slide = [this, integer](int position) {
            const double value = integer ? *low_ + position
                                         : tavixDecimalSlideValue(*low_ + (*high_ - *low_) * position / kTavixDecimalSteps,
                                                                  *low_, *high_);
            setValue(value);
        };
        connect(slider_, &QSlider::sliderMoved, this, slide);
        // A press that moves nothing emits no sliderMoved, so the thumb's place is reported on the
        // press too. Without it an empty field could not take the low limit, where its thumb
        // already rests, by a tap.
        connect(slider_, &QSlider::sliderPressed, this, [this, slide] { slide(slider_->sliderPosition()); });
        layout->addWidget(slider_);
        auto* bounds = new QHBoxLayout;
        bounds->addWidget(new QLabel(field_.constraints.min->text(), this));
        bounds->addStretch();
        bounds->addWidget(new QLabel(field_.constraints.max->text(), this));
        layout->addLayout(bounds);
    }
    sync();
}

QString TavixNumberField::text() const { return editor_->text(); }

// Gives none for empty text, text that is not a number and numbers that are not finite, so callers
// need only one check.
std::optional<double> TavixNumberField::current() const {
    const auto number = tavix_json::parseNumber(editor_->text());
    if (!number || !number->isFinite()) {
        return std::nullopt;
    }
    return number->toDouble();
}

// Sets buttons and thumb from the text without changing the text or calling back. A typed 12 with
// a high limit of 10 stays as typed, with plus disabled, minus enabled and the thumb at the end.
void TavixNumberField::sync() {
    const std::optional<double> value = current();
    minus_->setEnabled(enabled_ && (!value || !low_ || *value > *low_));
    plus_->setEnabled(enabled_ && (!value || !high_ || *value < *high_));
    if (slider_) {
        // setValue emits sliderMoved while the thumb is held down. Unblocked, a rounded position
        // would run back through slide into setValue and sync.
        const QSignalBlocker blocker(slider_);
        const double at = value ? std::clamp(*value, *low_, *high_) : *low_;
        const bool integer = field_.type == tavix_field_type::integer;
        slider_->setValue(integer ? int(std::llround(at - *low_))
                                  : int(std::llround((at - *low_) / (*high_ - *low_) * kTavixDecimalSteps)));
    }
}

// Text that is no number counts as 0, so plus on an empty field asks for 1, or 0.1 in a decimal
// field.
void TavixNumberField::step(int direction) {
    if (!enabled_) {
        return;
    }
    setValue(current().value_or(0) + direction * (field_.type == tavix_field_type::integer ? 1.0 : 0.1));
}

// Shared by the buttons and the slider. If tavixNumberText gives no text for the value, the editor
// keeps what it had and nobody is called. The callback is called by hand because setText does not
// emit textEdited.
void TavixNumberField::setValue(double value) {
    const std::optional<QString> text = tavixNumberText(field_, value);
    if (!text) {
        return;
    }
    editor_->setText(*text);
    sync();
    if (onChanged_) {
        onChanged_(*text);
    }
}

TavixIntegerSliderField::TavixIntegerSliderField(TavixIntegerRange range, QString text, bool enabled, bool clearable,
                                                 std::function<void(const QString&)> onChanged, QWidget* parent)
    : QWidget(parent), range_(range), text_(std::move(text)), onChanged_(std::move(onChanged)), enabled_(enabled) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    value_ = new QLabel(this);
    value_->setObjectName(QStringLiteral("tavix-integer-slider-value"));
    top->addWidget(value_, 1);
    if (clearable) {
        clear_ = new QToolButton(this);
        clear_->setObjectName(QStringLiteral("tavix-integer-slider-clear"));
        clear_->setText(QStringLiteral("×"));
        clear_->setToolTip(appInlineText(this, "清除", "清除", "Clear"));
        connect(clear_, &QToolButton::clicked, this, &TavixIntegerSliderField::clear);
        top->addWidget(clear_);
    }
    layout->addLayout(top);
    slider_ = new AppTrackSlider(this);
    slider_->setObjectName(QStringLiteral("tavix-integer-slider"));
    // A range of one value gets positions 0 to 2, so that the thumb can stand in the middle at 1,
    // above its single centred label. Otherwise there is one position per value.
    slider_->setRange(0, range.count > 1 ? range.count - 1 : 2);
    slider_->setPageStep(1);
    slider_->setEnabled(enabled);
    const auto pick = [this](int position) {
        // With a single value every position means that value; sync then puts the thumb back in
        // the middle.
        const int index = range_.count > 1 ? std::clamp(position, 0, range_.count - 1) : 0;
        select(range_.first + index);
    };
    connect(slider_, &QSlider::sliderMoved, this, pick);
    connect(slider_, &QSlider::sliderPressed, this, [this, pick] { pick(slider_->value()); });
    // Covers the keyboard and page steps. actionTriggered is emitted when sliderPosition is
    // already new but value is still old, so the position has to be read here.
    connect(slider_, &QSlider::actionTriggered, this, [this, pick](int) { pick(slider_->sliderPosition()); });
    layout->addWidget(slider_);
    auto* bounds = new QHBoxLayout;
    if (range.count == 1) {
        bounds->addStretch();
        bounds->addWidget(new QLabel(QString::number(range.first), this));
        bounds->addStretch();
    } else {
        bounds->addWidget(new QLabel(QString::number(range.first), this));
        bounds->addStretch();
        bounds->addWidget(new QLabel(QString::number(range.first + range.count - 1), this));
    }
    layout->addLayout(bounds);
    sync();
}

void TavixIntegerSliderField::select(qint64 value) {
    if (!enabled_) {
        return;
    }
    text_ = QString::number(value);
    sync();
    if (onChanged_) {
        onChanged_(text_);
    }
}

// Clearing reports empty text, which is how an unanswered field differs from one that holds the
// first value, although the thumb rests at the start in both.
void TavixIntegerSliderField::clear() {
    if (!enabled_) {
        return;
    }
    text_.clear();
    sync();
    if (onChanged_) {
        onChanged_(text_);
    }
}

void TavixIntegerSliderField::showEvent(QShowEvent* event) {
    sync();
    QWidget::showEvent(event);
}

// Derives label, colour, clear button and thumb from text_, without changing it. Text that is no
// integer or lies outside the range is still shown, but in the muted colour and with the thumb at
// the start.
void TavixIntegerSliderField::sync() {
    const AppColorScheme& scheme = AppTheme::of(this)->scheme;
    const QString trimmed = text_.trimmed();
    const std::optional<qint64> number = tavix_json::parseInteger(trimmed);
    // The upper end is exclusive: first 1 and count 5 accept 1 to 5, and 4 puts the thumb at
    // position 3.
    const bool inRange = number && *number >= range_.first && *number < range_.first + range_.count;
    value_->setText(trimmed.isEmpty() ? appInlineText(this, "滑动选择数值", "滑動選擇數值", "Slide to choose a value") : trimmed);
    QFont font = value_->font();
    font.setPointSizeF(font.pointSizeF() + (trimmed.isEmpty() ? 0 : 4));
    font.setWeight(trimmed.isEmpty() ? QFont::Normal : QFont::DemiBold);
    value_->setFont(font);
    QPalette palette = value_->palette();
    palette.setColor(QPalette::WindowText, enabled_ && inRange && !trimmed.isEmpty() ? scheme.primary : scheme.onSurfaceVariant);
    value_->setPalette(palette);
    if (clear_) {
        clear_->setEnabled(enabled_ && !trimmed.isEmpty());
    }
    // Keeps setValue from emitting signals back into pick, which would select a value and report
    // an edit the user did not make.
    const QSignalBlocker blocker(slider_);
    slider_->setValue(range_.count == 1 ? 1 : (inRange ? int(*number - range_.first) : 0));
}

}  // namespace verdane
