#pragma once
// The decoration of a text field, its adaptation to the theme family, and the
// view that shows a field with it (label, fill and borders by state, error
// text under the field within its line count).
#include "core/theme/app_input_theme.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QVariantAnimation;

namespace verdane {

struct AppTheme;

enum class AppFloatingLabelBehavior { automatic, always, never };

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
    // Width kept free at the field's right end, beyond its padding, for a control laid over it.
    int trailingRoom = 0;
};

// What the theme's input-decoration theme sets (AppInputTheme), as a decoration.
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
// decoration: the label inside the empty field that floats up onto its top
// border while the field has focus or text, the hint as placeholder while the
// label floats, the fill and the border of the field's state, and the error
// text under it.
class AppInputDecorator : public QWidget {
    Q_OBJECT
public:
    AppInputDecorator(QWidget* field, AppInputDecoration decoration, QWidget* parent = nullptr);
    void setDecoration(AppInputDecoration decoration);
    const AppInputDecoration& decoration() const { return decoration_; }
    QWidget* field() const { return field_; }
    QLabel* label() const;
    QLabel* error() const { return error_; }
    // Where the label is headed: floating on the top border, or resting inside.
    bool labelFloats() const;
    // How far the label has moved: 0 resting inside, 1 floating.
    double labelProgress() const { return progress_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class FloatingLabel;
    void apply();
    void fitError();
    bool labelShown() const;
    bool fieldEmpty() const;
    // Starts the label towards its state, colours it and sets the placeholder.
    void syncLabel(bool animate);
    void placeLabel();

    QWidget* field_ = nullptr;
    AppInputDecoration decoration_;
    FloatingLabel* label_ = nullptr;
    QLabel* error_ = nullptr;
    QVariantAnimation* float_ = nullptr;
    double progress_ = 0;
};

}  // namespace verdane
