#pragma once
// A field that shows the label of the chosen value and opens the choices in a
// dialog; the choice goes to the caller's callback, also when it is the
// current one. Without a callback the field is disabled.
#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>
#include <vector>

class QLabel;

namespace verdane {

struct CalendarChoice {
    std::optional<QString> value;
    QString label;
};

class CalendarSelectField : public QWidget {
    Q_OBJECT
public:
    struct Params {
        QString label;
        std::optional<QString> value;
        std::vector<CalendarChoice> choices;
        std::function<void(std::optional<QString>)> onChanged;
        char32_t glyph = 0;
    };
    explicit CalendarSelectField(Params params, QWidget* parent = nullptr);

    // The label of the choice with the current value, empty when none has it.
    QString shownLabel() const;
    // Opens the choices; completes once the dialog has closed.
    QCoro::Task<> select();

private:
    Params params_;
};

}  // namespace verdane
