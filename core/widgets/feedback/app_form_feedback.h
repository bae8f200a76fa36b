#pragma once
// Form feedback: validating a form and bringing its first invalid field into
// view, and a submit button that explains what is missing instead of being dead.
#include <QPushButton>
#include <QPointer>

#include <functional>

namespace verdane {

// Validates every AppValidatedField below `form`, in form order. When one is
// invalid, the keyboard focus is released and, after the next frame, the first
// invalid field is scrolled into view (alignment 0.15) in its scroll area.
// False for a form that is gone.
bool validateAppForm(const QPointer<QWidget>& form);

// Scrolls the nearest scroll area around `widget` so that the widget stands
// at 15 % of its viewport (as far as the area can scroll).
void revealAppWidget(QWidget* widget);

class AppFormSubmitButton : public QPushButton {
    Q_OBJECT
public:
    struct Params {
        bool ready = false;       // all required fields are filled
        bool submitting = false;  // a submission runs
        std::function<void()> onSubmit;
        std::function<void()> onShowMissing;
    };
    AppFormSubmitButton(const QString& content, Params params, QWidget* parent = nullptr);

    bool ready() const { return params_.ready; }
    bool submitting() const { return params_.submitting; }
    void setReady(bool ready);
    void setSubmitting(bool submitting);

protected:
    bool event(QEvent* event) override;

private:
    void press();
    void applyState();

    Params params_;
};

}  // namespace verdane
