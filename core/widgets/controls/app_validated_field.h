#pragma once
// A form field with an error line under it, validated only when its form is.
#include <QLabel>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace verdane {

// An error text in the small body style and the error colour, announced to
// screen readers when it appears.
class AppFieldError : public QLabel {
    Q_OBJECT
public:
    explicit AppFieldError(const QString& text, QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;

private:
    void applyStyle();
};

class AppValidatedField : public QWidget {
    Q_OBJECT
public:
    using Check = std::function<std::optional<QString>()>;
    AppValidatedField(QWidget* child, Check check, QWidget* parent = nullptr);

    QWidget* child() const { return child_; }
    // Runs the check and shows or removes the error line; true when valid.
    bool validate();
    const std::optional<QString>& errorText() const { return errorText_; }

private:
    QWidget* child_ = nullptr;
    Check check_;
    std::optional<QString> errorText_;
    QVBoxLayout* layout_ = nullptr;
    AppFieldError* error_ = nullptr;
};

}  // namespace verdane
