#pragma once
// Keeps a view's hand-made colours (icons painted into pixmaps, fixed pens) in
// step with the theme: the style sheet changes by itself, such colours do not.
#include <QObject>

#include <functional>
#include <memory>

class QWidget;

namespace verdane {

struct AppTheme;

class AppThemeFollower : public QObject {
    Q_OBJECT
public:
    // Runs `apply` now and again whenever the theme above `widget` is no
    // longer the one it last ran for. Owned by `widget`.
    AppThemeFollower(QWidget* widget, std::function<void()> apply);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();

    QWidget* widget_ = nullptr;
    std::function<void()> apply_;
    std::weak_ptr<const AppTheme> applied_;
};

}  // namespace verdane
