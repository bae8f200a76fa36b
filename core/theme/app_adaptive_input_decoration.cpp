/*
 * Works out how a text field should look and applies it through a Qt style sheet. One function
 * merges a caller's decoration with the theme's; the decorator widget shows the decoration it is
 * given and does no merging itself. It rebuilds label, placeholder, style sheet and error from the
 * stored decoration on construction and on each new decoration. A resize refits only the error
 * text, because its line breaks depend on the width.
 */
#include "core/theme/app_adaptive_input_decoration.h"

#include "core/theme/app_color_scheme.h"
#include "core/theme/app_label_color.h"
#include "core/theme/app_theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTextLayout>
#include <QVBoxLayout>

namespace verdane {
namespace {

// Alpha is written as a fraction with three decimals: 128 of 255 becomes 0.502.
QString css(const QColor& c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
}

// Without a border the result is empty, so the style rule it goes into sets no border of its own.
QString borderRule(const std::optional<AppInputBorder>& border) {
    if (!border) {
        return {};
    }
    // An invisible side keeps the width of the visible ones so the text does not move.
    const QString side = border->side.width > 0
                             ? QStringLiteral("%1px solid %2").arg(border->side.width).arg(css(border->side.color))
                             : QStringLiteral("2px solid transparent");
    return QStringLiteral(" border: %1; border-radius: %2px;").arg(side).arg(border->radius);
}

template <typename T>
void takeFromTheme(std::optional<T>& value, const std::optional<T>& fromTheme) {
    // The theme's value replaces the caller's; the caller's survives only where the theme has
    // none.
    if (fromTheme) {
        value = fromTheme;
    }
}

}  // namespace

AppInputDecoration appThemeInputDecoration(const AppTheme& theme) {
    const double radius = theme.radii.input;
    // Width 0 makes borderRule draw 2 transparent pixels, the same width as the focused border
    // below, so gaining focus does not shift the text.
    const AppInputBorder hidden{radius, {QColor(Qt::transparent), 0}};
    AppInputDecoration d;
    d.filled = true;
    d.fillColor = theme.inputFill(false);
    d.focusedFillColor = theme.inputFill(true);
    d.border = hidden;
    d.enabledBorder = hidden;
    d.disabledBorder = hidden;
    d.focusedBorder = AppInputBorder{radius, {theme.scheme.primary, 2}};
    d.errorBorder = AppInputBorder{radius, {theme.scheme.error, 1}};
    d.focusedErrorBorder = AppInputBorder{radius, {theme.scheme.error, 2}};
    return d;
}

AppInputDecoration appAdaptiveInputDecoration(const QWidget* context, AppInputDecoration decoration) {
    decoration.errorMaxLines = decoration.errorMaxLines.value_or(3);
    if (AppThemeVisuals::of(context).family == AppThemeFamily::liquidGlass && decoration.labelText) {
        // Emptying the text matters as well as the behaviour: with "never" alone, apply() would
        // move the label into the placeholder of a field without a hint.
        decoration.labelText = QString();
        decoration.floatingLabelBehavior = AppFloatingLabelBehavior::never;
    }
    const AppInputDecoration theme = appThemeInputDecoration(*AppTheme::of(context));
    // hoverColor and focusColor are not in this list and stay as the caller set them.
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

// Collects full lines up to the one before the last allowed, then elides all the remaining text
// into that last line. With maxLines 3, two lines are kept as wrapped and the third takes the
// rest. A width or line count of zero or less returns the text uncut.
QString appTextWithinLines(const QString& text, const QFont& font, int width, int maxLines) {
    if (width <= 0 || maxLines <= 0) {
        return text;
    }
    QTextLayout layout(text, font);
    QTextOption option;
    // A word wider than the line is broken inside instead of running past the width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    // Marks that the last allowed line was not reached. Zero would not do, as it is a real start
    // when maxLines is 1.
    int lastStart = -1;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // Stops before appending, because this line must stand for everything after it, not just
        // the part that wraps here.
        if (lines.size() == maxLines - 1) {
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
    // elidedText returns its input when it fits, so an equal result means nothing was cut.
    const QString last = QFontMetrics(font).elidedText(rest.simplified(), Qt::ElideRight, width);
    if (last == rest.simplified()) {
        return text;  // the last line holds the rest
    }
    lines.append(last);
    return lines.join(QLatin1Char('\n'));
}

AppInputDecorator::AppInputDecorator(QWidget* field, AppInputDecoration decoration, QWidget* parent)
    : QWidget(parent), field_(field), decoration_(std::move(decoration)), label_(new QLabel), error_(new QLabel) {
    // Adding the widgets to this layout makes the decorator their parent, so it also takes
    // ownership of the caller's field.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    label_->setObjectName(QStringLiteral("app-input-label"));
    error_->setObjectName(QStringLiteral("app-input-error"));
    error_->setContentsMargins(16, 0, 16, 0);
    QFont small = error_->font();
    // A 14-point font becomes 12 points.
    small.setPointSizeF(small.pointSizeF() * 12.0 / 14.0);
    error_->setFont(small);
    layout->addWidget(label_);
    layout->addWidget(field_);
    layout->addWidget(error_);
    // Set before apply(), whose style sheet selects the field by this property.
    field_->setProperty("appDecorated", true);
    apply();
}

void AppInputDecorator::setDecoration(AppInputDecoration decoration) {
    decoration_ = std::move(decoration);
    apply();
}

void AppInputDecorator::apply() {
    const auto theme = AppTheme::of(this);
    const AppInputDecoration& d = decoration_;
    const QString label = d.labelText.value_or(QString());
    // Both "automatic" and "always" put a non-empty label above the field.
    const bool labelAbove = !label.isEmpty() && d.floatingLabelBehavior != AppFloatingLabelBehavior::never;
    label_->setText(label);
    label_->setVisible(labelAbove);
    setAppLabelColor(label_, theme->scheme.onSurfaceVariant);
    // A label that never floats stands in the empty field instead.
    const QString placeholder = d.hintText.isEmpty() && !labelAbove ? label : d.hintText;
    if (auto* line = qobject_cast<QLineEdit*>(field_)) {
        line->setPlaceholderText(placeholder);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(field_)) {
        plain->setPlaceholderText(placeholder);
    } else if (auto* rich = qobject_cast<QTextEdit*>(field_)) {
        rich->setPlaceholderText(placeholder);
    }

    const bool error = d.errorText.has_value();
    // A state without its own border falls back to the general one.
    const auto state = [&](const std::optional<AppInputBorder>& specific) { return specific ? specific : d.border; };
    // Fill colours count only when filled is true; otherwise the field is transparent, focused or
    // not.
    const QColor fill = d.filled.value_or(false) ? d.fillColor.value_or(Qt::transparent) : QColor(Qt::transparent);
    QColor focusedFill = d.filled.value_or(false) ? d.focusedFillColor.value_or(fill) : fill;
    if (d.focusColor && d.filled.value_or(false)) {
        focusedFill = compositeOver(*d.focusColor, focusedFill);
    }
    // Style sheets also reach child widgets. Selecting by the property keeps these rules on the
    // field and off its inner parts, which do not carry it.
    const QString selector = QStringLiteral("*[appDecorated=\"true\"]");
    QString sheet = QStringLiteral("%1 { background: %2;%3 }\n")
                        .arg(selector, css(fill), borderRule(state(error ? d.errorBorder : d.enabledBorder)));
    if (d.hoverColor && d.filled.value_or(false)) {
        sheet += QStringLiteral("%1:hover { background: %2; }\n").arg(selector, css(compositeOver(*d.hoverColor, fill)));
    }
    // Follows the hover rule because the later of two equally specific rules wins: a field both
    // hovered and focused shows the focused fill.
    sheet += QStringLiteral("%1:focus { background: %2;%3 }\n")
                 .arg(selector, css(focusedFill), borderRule(state(error ? d.focusedErrorBorder : d.focusedBorder)));
    // Comes last so that its border also wins over the error border; it sets no background, so the
    // normal fill stays.
    sheet += QStringLiteral("%1:disabled {%2 }\n").arg(selector, borderRule(state(d.disabledBorder)));
    field_->setStyleSheet(sheet);

    setAppLabelColor(error_, theme->scheme.error);
    // Carries the full message, since fitError() may shorten the visible text.
    error_->setAccessibleName(d.errorText.value_or(QString()));
    error_->setVisible(error);
    fitError();
}

void AppInputDecorator::fitError() {
    // The label may still hold an earlier message here, but apply() has hidden it.
    if (!decoration_.errorText) {
        return;
    }
    // Without a line count the error keeps to one line, as the toolkit's does.
    const int width = std::max(1, this->width() - error_->contentsMargins().left() - error_->contentsMargins().right());
    // At 300 pixels wide, margins of 16 on each side leave 268 for the text. The lower limit of 1
    // matters because a width of zero would return the message uncut.
    error_->setText(appTextWithinLines(*decoration_.errorText, error_->font(), width, decoration_.errorMaxLines.value_or(1)));
}

void AppInputDecorator::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Starts again from the stored message rather than the label's text, so words cut at a narrow
    // width return when the widget grows.
    fitError();
}

}  // namespace verdane
