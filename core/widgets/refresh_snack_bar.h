#pragma once
// A short message floating at the bottom of a window; a new one replaces the
// one shown there.
#include <QLabel>

#include <chrono>

namespace verdane {

class RefreshSnackBar : public QLabel {
    Q_OBJECT
public:
    // The new snack bar, a child of `context`'s window, gone after `duration`.
    static RefreshSnackBar* show(QWidget* context, const QString& text, std::chrono::milliseconds duration);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    RefreshSnackBar(const QString& text, QWidget* window);
    void place();
};

}  // namespace verdane
