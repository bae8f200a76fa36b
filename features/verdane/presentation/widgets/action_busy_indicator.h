#pragma once
// A small turning progress circle, drawn in a given colour (the accent when none).
#include <QColor>
#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace verdane {

class ActionBusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit ActionBusyIndicator(int diameter = 20, std::optional<QColor> color = std::nullopt,
                                 QWidget* parent = nullptr);
    QSize sizeHint() const override { return {diameter_, diameter_}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int diameter_;
    std::optional<QColor> color_;
    QVariantAnimation* turn_ = nullptr;
    double angle_ = 0;
};

}  // namespace verdane
