#pragma once
// A short message floating at the bottom of a window; a new one replaces the
// one shown there. It may carry one action and a close control.
#include <QColor>
#include <QLabel>

#include <chrono>
#include <functional>
#include <optional>

class QAbstractButton;

namespace verdane {

struct SnackBarAction {
    QString label;
    std::function<void()> onPressed;
};

struct RefreshSnackBarOptions {
    std::chrono::milliseconds duration{4000};
    // Stays until its action or its close control is used, whatever the duration.
    bool persistent = false;
    std::optional<SnackBarAction> action;
    bool showCloseIcon = false;
    std::optional<QColor> backgroundColor;
};

class RefreshSnackBar : public QLabel {
    Q_OBJECT
public:
    // The new snack bar, a child of `context`'s window, gone after `duration`.
    static RefreshSnackBar* show(QWidget* context, const QString& text, std::chrono::milliseconds duration);
    static RefreshSnackBar* show(QWidget* context, const QString& text, RefreshSnackBarOptions options);

    std::chrono::milliseconds duration() const { return options_.duration; }
    bool persistent() const { return options_.persistent; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    RefreshSnackBar(const QString& text, QWidget* window, RefreshSnackBarOptions options);
    void place();

    RefreshSnackBarOptions options_;
    QList<QAbstractButton*> controls_;
};

}  // namespace verdane
