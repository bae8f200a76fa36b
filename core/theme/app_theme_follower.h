#pragma once
// Keeps a view's hand-made colours (icons painted into pixmaps, fixed pens) in
// step with the theme: the style sheet changes by itself, such colours do not.
#include <QObject>

#include <functional>

class QWidget;

namespace verdane {

class AppThemeFollower : public QObject {
    Q_OBJECT
public:
    // Runs `apply` now and again whenever the theme above `widget` is
    // replaced or the widget moves under another parent. Owned by `widget`.
    AppThemeFollower(QWidget* widget, std::function<void()> apply);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> apply_;
};

}  // namespace verdane
