#pragma once
// The decoration of a text field, its adaptation to the theme family, and the
// view that shows a field with it (label, fill and borders by state, error
// text under the field within its line count).
#include "core/theme/app_adaptive_controls.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace verdane {

struct AppTheme;

enum class AppFloatingLabelBehavior { automatic, always, never };

// An outline border: corner radius and side (a side of width 0 is not visible).
struct AppInputBorder {
    double radius = 4;
    AppBorderSide side{QColor(Qt::transparent), 0};
    bool operator==(const AppInputBorder& other) const {
        return radius == other.radius && side.color == other.side.color && side.width == other.side.width;
    }
};

struct AppInputDecoration {
    std::optional<QString> labelText;
    QString hintText;
    std::optional<QString> errorText;
    std::optional<int> errorMaxLines;
    AppFloatingLabelBehavior floatingLabelBehavior = AppFloatingLabelBehavior::automatic;
    std::optional<bool> filled;
    // The fill, and the fill while the field has focus (the fill when absent).
    std::optional<QColor> fillColor, focusedFillColor;
    // Blended over the fill while hovered or focused.
    std::optional<QColor> hoverColor, focusColor;
    std::optional<AppInputBorder> border, enabledBorder, focusedBorder, disabledBorder, errorBorder, focusedErrorBorder;
};

// What the theme's input-decoration theme sets: filled with the input fill
// (tinted by primary while focused),
// outline borders of the input radius, visible only when focused (primary,
// 2) and in error (error colour, 1; 2 when focused).
AppInputDecoration appThemeInputDecoration(const AppTheme& theme);

// The decoration to give a text field under `context`: error text within the
// caller's line count (3 when unset), the theme's fill and borders where it
// sets them, and on the liquid-glass family an empty label that never floats
// (the label stands above the field in AppAdaptiveFieldLabel).
AppInputDecoration appAdaptiveInputDecoration(const QWidget* context, AppInputDecoration decoration);

// `text` laid out at `width` in `font`, cut to `maxLines` lines with an
// ellipsis ending the last one.
QString appTextWithinLines(const QString& text, const QFont& font, int width, int maxLines);

// Shows a text field (QLineEdit, QPlainTextEdit or QTextEdit) with a
// decoration: the label above the field, the hint as placeholder, the fill
// and the border of the field's state, and the error text under it.
class AppInputDecorator : public QWidget {
    Q_OBJECT
public:
    AppInputDecorator(QWidget* field, AppInputDecoration decoration, QWidget* parent = nullptr);
    void setDecoration(AppInputDecoration decoration);
    const AppInputDecoration& decoration() const { return decoration_; }
    QWidget* field() const { return field_; }
    QLabel* label() const { return label_; }
    QLabel* error() const { return error_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply();
    void fitError();

    QWidget* field_;
    AppInputDecoration decoration_;
    QLabel* label_;
    QLabel* error_;
};

}  // namespace verdane
