#pragma once
// The app bar's refresh button, which shows its own progress.
#include <QCoroTask>
#include <QToolButton>

#include <functional>

class QVariantAnimation;

namespace verdane {

class DesktopRefreshButton : public QToolButton {
    Q_OBJECT
public:
    using Refresh = std::function<QCoro::Task<>()>;
    DesktopRefreshButton(Refresh refresh, const QString& tooltip, QWidget* parent = nullptr);
    bool refreshing() const { return refreshing_; }
    // Degrees the progress ring has turned.
    int spinnerAngle() const { return spinnerAngle_; }
    // Runs the refresh (ignored while one runs); a failure passes on.
    QCoro::Task<> press();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Refresh refresh_;
    bool refreshing_ = false;
    QVariantAnimation* spinner_ = nullptr;
    int spinnerAngle_ = 0;
};

}  // namespace verdane
