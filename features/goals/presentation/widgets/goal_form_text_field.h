#pragma once
// A text field of the goal and seed forms: the themed decoration with its
// label and hint, a counter of UTF-16 units against the limit under it, the
// label above the field on the liquid-glass family, and the validated-field
// wrapper that shows the check's message when the form is validated.
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace verdane {

class AppInputDecorator;
class AppValidatedField;

class GoalFormTextField : public QWidget {
    Q_OBJECT
public:
    struct Params {
        QString label;
        QString hint;
        bool required = false;
        int counterLimit = 0;
        int maxLines = 1;  // more than one: a field that grows up to this many lines
        std::function<std::optional<QString>()> check;
    };
    GoalFormTextField(Params params, QWidget* parent = nullptr);

    QString text() const;
    // The check the form runs on this field.
    void setCheck(std::function<std::optional<QString>()> check) { params_.check = std::move(check); }
    QLineEdit* lineEdit() const { return line_; }
    QPlainTextEdit* plainTextEdit() const { return plain_; }
    QWidget* edit() const;
    AppValidatedField* validated() const { return validated_; }
    QLabel* counter() const { return counter_; }
    // A control carried inside the field at its right end, level with the first line; the text keeps clear of it.
    void setTrailingAccessory(QWidget* accessory);

Q_SIGNALS:
    void changed();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeTrailingAccessory();
    void decorate();
    void sync();
    Params params_;
    QLineEdit* line_ = nullptr;
    QPlainTextEdit* plain_ = nullptr;
    AppInputDecorator* decorator_ = nullptr;
    QLabel* counter_ = nullptr;
    QWidget* trailing_ = nullptr;
    AppValidatedField* validated_ = nullptr;
    // The height around the multi-line editor's viewport, once laid out.
    int chrome_ = 30;
};

}  // namespace verdane
