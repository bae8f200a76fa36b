#pragma once
// An error's message for the user with its details button below it.
#include "core/widgets/diagnostics/error_details_snapshot.h"

#include <QFont>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace verdane {

class ErrorDetailsButton;

struct DiagnosticErrorMessageStyle {
    std::optional<QFont> font;
    std::optional<QColor> color;
};

class DiagnosticErrorMessage : public QWidget {
    Q_OBJECT
public:
    DiagnosticErrorMessage(ErrorObject error, DiagnosticErrorMessageStyle style = {},
                           Qt::Alignment alignment = Qt::AlignLeading, bool selectable = false,
                           QWidget* parent = nullptr);

    QString text() const;
    // Overrides the text colour (by default the theme's on-surface colour).
    void setTextColor(QColor color);
    QLabel* label() const { return label_; }
    ErrorDetailsButton* button() const { return button_; }

protected:
    bool event(QEvent* event) override;

private:
    void sync();

    ErrorObject error_;
    DiagnosticErrorMessageStyle style_;
    QLabel* label_ = nullptr;
    ErrorDetailsButton* button_ = nullptr;
};

}  // namespace verdane
