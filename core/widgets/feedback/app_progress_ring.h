#pragma once
// A small indeterminate progress ring: a turning arc in the given colour (the
// palette's button text by default), still while hidden.
#include <QColor>
#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace verdane {

class AppProgressRing : public QWidget {
    Q_OBJECT
public:
    AppProgressRing(int size, double stroke, QWidget* parent = nullptr);
    void setColor(QColor color);
    QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int size_;
    double stroke_;
    std::optional<QColor> color_;
    QVariantAnimation* turn_ = nullptr;
    int angle_ = 0;
};

}  // namespace verdane
