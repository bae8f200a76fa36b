/*
 * Merges an input decoration with the theme's fills and borders, and dresses a text field with a
 * style sheet, a floating label and an error line. apply() is the full pass: it writes the sheet,
 * reserves room for the label, settles the label without animation and fits the error. Later text
 * and focus changes go through syncLabel(), which moves progress_ between 0 (resting) and 1
 * (floating), and placeLabel() turns that number into font, geometry and border gap. The label
 * lies outside the layout, so events filtered from the field keep it in place.
 */
#include "core/widgets/controls/app_adaptive_input_decoration.h"

#include "core/theme/app_color_scheme.h"
#include "core/theme/app_label_color.h"
#include "core/theme/app_motion.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace verdane {
namespace {

QString css(const QColor& c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
}

// The leading space lets the rule follow a background declaration directly. With no border the
// result is empty, and the sheet then says nothing about the border for that state.
QString borderRule(const std::optional<AppInputBorder>& border) {
    return border ? QStringLiteral(" ") + appInputBorderCss(*border) : QString();
}

// The theme wins: a value set by the caller survives only where the theme has none.
template <typename T>
void takeFromTheme(std::optional<T>& value, const std::optional<T>& fromTheme) {
    if (fromTheme) {
        value = fromTheme;
    }
}

}  // namespace

// Fills in just the colours and borders; label, hint and error settings keep their defaults, so
// merging this result cannot disturb a caller's texts.
AppInputDecoration appThemeInputDecoration(const AppTheme& theme) {
    const AppInputTheme t = AppInputTheme::of(theme);
    AppInputDecoration d;
    d.filled = true;
    d.fillColor = t.fill;
    d.focusedFillColor = t.focusedFill;
    d.border = t.border;
    d.enabledBorder = t.enabledBorder;
    d.disabledBorder = t.disabledBorder;
    d.focusedBorder = t.focusedBorder;
    d.errorBorder = t.errorBorder;
    d.focusedErrorBorder = t.focusedErrorBorder;
    return d;
}

AppInputDecoration appAdaptiveInputDecoration(const QWidget* context, AppInputDecoration decoration) {
    // An unset line count becomes 3 here, while a decoration that skips this function gets one
    // line in fitError().
    decoration.errorMaxLines = decoration.errorMaxLines.value_or(3);
    if (AppThemeVisuals::of(context).family == AppThemeFamily::liquidGlass && decoration.labelText) {
        // The label is emptied as well as set to never float, because syncLabel() would otherwise
        // show a non-floating label as the placeholder when there is no hint.
        decoration.labelText = QString();
        decoration.floatingLabelBehavior = AppFloatingLabelBehavior::never;
    }
    const AppInputDecoration theme = appThemeInputDecoration(*AppTheme::of(context));
    // The theme decoration sets filled to true, so a caller's false does not survive this merge.
    takeFromTheme(decoration.filled, theme.filled);
    takeFromTheme(decoration.fillColor, theme.fillColor);
    takeFromTheme(decoration.focusedFillColor, theme.focusedFillColor);
    takeFromTheme(decoration.border, theme.border);
    takeFromTheme(decoration.enabledBorder, theme.enabledBorder);
    takeFromTheme(decoration.focusedBorder, theme.focusedBorder);
    takeFromTheme(decoration.disabledBorder, theme.disabledBorder);
    takeFromTheme(decoration.errorBorder, theme.errorBorder);
    takeFromTheme(decoration.focusedErrorBorder, theme.focusedErrorBorder);
    return decoration;
}

// Breaks the text into lines by hand and joins them with newlines, so that the last permitted line
// can end in an ellipsis. Text that fits is returned unchanged, as is any text when the width or
// line count is not positive. With maxLines 3, two lines are collected as laid out and everything
// from the start of the third is elided into one line.
QString appTextWithinLines(const QString& text, const QFont& font, int width, int maxLines) {
    if (width <= 0 || maxLines <= 0) {
        return text;
    }
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    int lastStart = -1;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Setting the width is what breaks the line: textLength() below and the start of the next
        // line depend on it.
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            // Reached when one permitted line is left; with maxLines 1 that is the first line, so
            // the whole text is elided. If the text runs out earlier, lastStart stays -1.
            lastStart = line.textStart();
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    if (lastStart < 0) {
        return text;  // fits
    }
    const QString rest = text.mid(lastStart);
    const QString last = QFontMetrics(font).elidedText(rest.simplified(), Qt::ElideRight, width);
    if (last == rest.simplified()) {
        return text;  // the last line holds the rest
    }
    lines.append(last);
    return lines.join(QLatin1Char('\n'));
}

// The label of a decorated field. While it floats over a visible border it
// paints a band of the fill behind its text, the gap in the border.
class AppInputDecorator::FloatingLabel : public QLabel {
public:
    FloatingLabel() {
        setObjectName(QStringLiteral("app-input-label"));
        // The label lies on top of the field, so clicks must pass through it to reach the text.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setContentsMargins(gapMargin, 0, gapMargin, 0);
    }
    void setGap(const QColor& color, const QRectF& band) {
        gapColor_ = color;
        gapBand_ = band;
        update();
    }

    static constexpr int gapMargin = 4;

protected:
    void paintEvent(QPaintEvent* event) override {
        // The band is painted before the label's own text, so the text stays on top. A transparent
        // colour or an empty band means no gap.
        if (gapColor_.alpha() > 0 && !gapBand_.isEmpty()) {
            QPainter p(this);
            p.fillRect(gapBand_, gapColor_);
        }
        QLabel::paintEvent(event);
    }

private:
    QColor gapColor_;
    QRectF gapBand_;
};

namespace {

// The label rests in the body-large style and floats at three quarters of it.
constexpr double restingLabelSize = 16;
constexpr double floatingLabelScale = 0.75;
// Where the label's text starts: the content padding.
constexpr int labelInset = 16;

// Interpolates the size with the float progress: 16 at 0, 14 at 0.5 and 12 at 1.
QFont labelFont(const QWidget* context, double progress) {
    const double size = restingLabelSize * (1 - (1 - floatingLabelScale) * progress);
    return appTextFont(context, AppTextStyle::bodyLarge, {.size = size});
}

}  // namespace

AppInputDecorator::AppInputDecorator(QWidget* field, AppInputDecoration decoration, QWidget* parent)
    : QWidget(parent),
      field_(field),
      decoration_(std::move(decoration)),
      label_(new FloatingLabel),
      error_(new QLabel),
      float_(new QVariantAnimation(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    error_->setObjectName(QStringLiteral("app-input-error"));
    error_->setContentsMargins(16, 0, 16, 0);
    setAppTextStyle(error_, AppTextStyle::bodySmall);
    // A new text size cuts the error anew.
    error_->installEventFilter(this);
    layout->addWidget(field_);
    layout->addWidget(error_);
    // The label is given a parent but no place in the layout, since placeLabel() sets its
    // geometry. Raising it after the field was added keeps it above the field.
    label_->setParent(this);
    label_->raise();
    // The sheet built in apply() selects on this property, so it must be set before apply() runs.
    field_->setProperty("appDecorated", true);
    field_->installEventFilter(this);
    float_->setEasingCurve(QEasingCurve::OutCubic);
    connect(float_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        progress_ = value.toDouble();
        placeLabel();
    });
    // Other kinds of field have no text signal here, and fieldEmpty() reports them as empty, so
    // their label floats just on focus or when set to always float.
    if (auto* line = qobject_cast<QLineEdit*>(field_)) {
        connect(line, &QLineEdit::textChanged, this, [this] { syncLabel(true); });
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(field_)) {
        connect(plain, &QPlainTextEdit::textChanged, this, [this] { syncLabel(true); });
    } else if (auto* rich = qobject_cast<QTextEdit*>(field_)) {
        connect(rich, &QTextEdit::textChanged, this, [this] { syncLabel(true); });
    }
    apply();
}

void AppInputDecorator::setDecoration(AppInputDecoration decoration) {
    decoration_ = std::move(decoration);
    apply();
}

QLabel* AppInputDecorator::label() const { return label_; }

bool AppInputDecorator::labelShown() const {
    return !decoration_.labelText.value_or(QString()).isEmpty() &&
           decoration_.floatingLabelBehavior != AppFloatingLabelBehavior::never;
}

bool AppInputDecorator::fieldEmpty() const {
    if (auto* line = qobject_cast<QLineEdit*>(field_)) {
        return line->text().isEmpty();
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(field_)) {
        return plain->document()->isEmpty();
    }
    if (auto* rich = qobject_cast<QTextEdit*>(field_)) {
        return rich->document()->isEmpty();
    }
    return true;
}

// Ignores the behaviour that forbids floating; callers check labelShown() before acting on the
// answer.
bool AppInputDecorator::labelFloats() const {
    return decoration_.floatingLabelBehavior == AppFloatingLabelBehavior::always || field_->hasFocus() || !fieldEmpty();
}

void AppInputDecorator::apply() {
    const AppInputDecoration& d = decoration_;
    const bool error = d.errorText.has_value();
    // A state without a border of its own falls back to the general one.
    const auto state = [&](const std::optional<AppInputBorder>& specific) { return specific ? specific : d.border; };
    const QColor fill = d.filled.value_or(false) ? d.fillColor.value_or(Qt::transparent) : QColor(Qt::transparent);
    QColor focusedFill = d.filled.value_or(false) ? d.focusedFillColor.value_or(fill) : fill;
    if (d.focusColor && d.filled.value_or(false)) {
        focusedFill = compositeOver(*d.focusColor, focusedFill);
    }
    const QString selector = QStringLiteral("*[appDecorated=\"true\"]");
    // The theme pads every field by 14: a trailing control takes its room beyond that.
    const QString trailing =
        d.trailingRoom > 0 ? QStringLiteral(" padding-right: %1px;").arg(14 + d.trailingRoom) : QString();
    QString sheet = QStringLiteral("%1 { background: %2;%3%4 }\n")
                        .arg(selector, css(fill), borderRule(state(error ? d.errorBorder : d.enabledBorder)),
                             trailing);
    if (d.hoverColor && d.filled.value_or(false)) {
        sheet +=
            QStringLiteral("%1:hover { background: %2; }\n").arg(selector, css(compositeOver(*d.hoverColor, fill)));
    }
    // Rules of equal specificity are decided by order, the later one winning. Focus therefore
    // comes after hover, so a hovered field with focus shows the focus fill, and the disabled
    // border comes last.
    sheet += QStringLiteral("%1:focus { background: %2;%3 }\n")
                 .arg(selector, css(focusedFill), borderRule(state(error ? d.focusedErrorBorder : d.focusedBorder)));
    sheet += QStringLiteral("%1:disabled {%2 }\n").arg(selector, borderRule(state(d.disabledBorder)));
    field_->setStyleSheet(sheet);

    label_->setText(d.labelText.value_or(QString()));
    label_->setVisible(labelShown());
    // Room above the field for the upper half of the floating label.
    const int top = labelShown() ? int(std::ceil(QFontMetricsF(labelFont(this, 1)).height() / 2)) : 0;
    layout()->setContentsMargins(0, top, 0, 0);
    // Stopping first matters: syncLabel(false) leaves an animation alone if it is already running
    // to the right target. Progress is set here too because syncLabel() returns early when no
    // label is shown.
    float_->stop();
    progress_ = labelShown() && labelFloats() ? 1 : 0;
    syncLabel(false);

    setAppLabelColor(error_, AppTheme::of(this)->scheme.error);
    // The visible error may be cut to fit, so the accessible name carries the full text.
    error_->setAccessibleName(d.errorText.value_or(QString()));
    error_->setVisible(error);
    fitError();
}

void AppInputDecorator::syncLabel(bool animate) {
    const AppInputDecoration& d = decoration_;
    const bool floats = labelFloats();
    // The hint shows once the label is out of the way; a label that never
    // floats stands in the empty field as its placeholder.
    const QString label = d.labelText.value_or(QString());
    // With no shown label, the hint is used, or the label text if the hint is empty. A resting
    // label clears the placeholder so the two do not overlap, and a floating one lets the hint
    // through.
    QString placeholder = d.hintText.isEmpty() && !labelShown() ? label : d.hintText;
    if (labelShown() && !floats) {
        placeholder.clear();
    }
    if (auto* line = qobject_cast<QLineEdit*>(field_)) {
        line->setPlaceholderText(placeholder);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(field_)) {
        plain->setPlaceholderText(placeholder);
    } else if (auto* rich = qobject_cast<QTextEdit*>(field_)) {
        rich->setPlaceholderText(placeholder);
    }
    if (!labelShown()) {
        return;
    }
    const AppColorScheme& s = AppTheme::of(this)->scheme;
    const QColor color = d.errorText ? s.error : floats && field_->hasFocus() ? s.primary : s.onSurfaceVariant;
    setAppLabelColor(label_, color);
    const double target = floats ? 1 : 0;
    const auto length = AppMotion::duration(this);
    // Starts from the current progress, so a label turned back halfway moves on from where it is
    // instead of jumping.
    if (animate && length.count() > 0 && isVisible() && target != progress_) {
        float_->stop();
        float_->setDuration(int(length.count()));
        float_->setStartValue(progress_);
        float_->setEndValue(target);
        // The other branch jumps to the target unless an animation is already heading there. It
        // also covers a float that is reversed before it has moved: progress equals the new target
        // 0, but the end value is still 1, so the animation must be stopped.
        float_->start();
    } else if (float_->state() != QAbstractAnimation::Running || float_->endValue().toDouble() != target) {
        float_->stop();
        progress_ = target;
    }
    placeLabel();
}

// Computes the label's geometry from progress_ and the field's current box, so it can be called at
// any time, including on each animation step.
void AppInputDecorator::placeLabel() {
    if (!labelShown()) {
        return;
    }
    const QFont font = labelFont(this, progress_);
    label_->setFont(font);
    const QFontMetricsF metrics(font);
    const QRect box = field_->geometry();
    const int height = int(std::ceil(metrics.height()));
    // Leaves 16 pixels free on both sides: in a field 200 wide the text gets at most 168, and the
    // label with its margins 176.
    const int room = std::max(0, box.width() - 2 * labelInset);
    const int width =
        std::min(int(std::ceil(metrics.horizontalAdvance(label_->text()))), room) + 2 * FloatingLabel::gapMargin;
    // QRect::center() gives a whole pixel, and the half added is that pixel's middle. For a field
    // at top 8 and 49 high, the centre is 32.5, so a label 20 high rests at 22.5, rounded to 23.
    // Floating at height 16 it sits at 0, centred on the top edge.
    const double resting = box.center().y() + 0.5 - height / 2.0;
    const double floating = box.top() - height / 2.0;
    const int y = int(std::lround(resting + (floating - resting) * progress_));
    // Starting one gap margin further left puts the text itself at the inset.
    label_->setGeometry(box.left() + labelInset - FloatingLabel::gapMargin, y, width, height);

    // The gap: the fill of the field's state over the visible top border.
    const AppInputDecoration& d = decoration_;
    const bool focused = field_->hasFocus();
    const auto pick = [&](const std::optional<AppInputBorder>& specific) { return specific ? specific : d.border; };
    // Disabled comes before error, and error before focus, the same precedence the style sheet
    // gives.
    const std::optional<AppInputBorder> border = !field_->isEnabled() ? pick(d.disabledBorder)
                                                 : d.errorText ? pick(focused ? d.focusedErrorBorder : d.errorBorder)
                                                               : pick(focused ? d.focusedBorder : d.enabledBorder);
    const QColor fill = !d.filled.value_or(false) ? QColor(Qt::transparent)
                        : focused                 ? d.focusedFillColor.value_or(d.fillColor.value_or(Qt::transparent))
                                                  : d.fillColor.value_or(Qt::transparent);
    if (border && border->side.width > 0 && progress_ > 0) {
        // The top border in the label's own coordinates. With the edge at 8 and a border 1 wide,
        // the band runs from 7.5 to 9.5, half a pixel beyond the border on both sides, and it
        // widens with the progress.
        const double edge = box.top() - y;
        label_->setGap(fill, QRectF(0, edge - 0.5, width * progress_, border->side.width + 1));
    } else {
        label_->setGap(QColor(Qt::transparent), {});
    }
}

void AppInputDecorator::fitError() {
    if (!decoration_.errorText) {
        return;
    }
    // Without a line count the error keeps to one line, as the toolkit's does.
    const int width = std::max(1, this->width() - error_->contentsMargins().left() - error_->contentsMargins().right());
    error_->setText(
        appTextWithinLines(*decoration_.errorText, error_->font(), width, decoration_.errorMaxLines.value_or(1)));
}

bool AppInputDecorator::event(QEvent* event) {
    // A new theme or text size: new colours and label sizes.
    if (event->type() == AppScopeChangedEvent::eventType()) {
        apply();
    }
    return QWidget::event(event);
}

// Observes without consuming: the base class result is returned, so the field and the error label
// still handle their events.
bool AppInputDecorator::eventFilter(QObject* watched, QEvent* event) {
    if (watched == error_ && event->type() == QEvent::FontChange) {
        fitError();
    } else if (watched == field_) {
        switch (event->type()) {
            case QEvent::FocusIn:
            case QEvent::FocusOut:
                syncLabel(true);
                break;
            // A move matters as much as a resize, because apply() shifts the field down when it
            // reserves room for the label.
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::EnabledChange:
                placeLabel();
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Refits just the error; the label follows through the field's own move and resize events.
void AppInputDecorator::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitError();
}

}  // namespace verdane
