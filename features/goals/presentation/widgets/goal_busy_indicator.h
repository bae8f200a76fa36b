#pragma once
// A small spinning ring in the accent colour, shown while work runs.
#include <QWidget>

class QVariantAnimation;

namespace verdane {

class GoalBusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit GoalBusyIndicator(int diameter = 28, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {diameter_, diameter_}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int diameter_;
    QVariantAnimation* spin_ = nullptr;
};

}  // namespace verdane
