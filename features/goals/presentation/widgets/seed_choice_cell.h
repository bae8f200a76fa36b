#pragma once
// One cell of the seed selectors: a name centred on one or two lines (and an
// optional smaller second line), drawn in the accent colour while selected.
// Also the create cell of the custom seed selector (a plus icon).
#include <QAbstractButton>

#include <optional>

class QVariantAnimation;

namespace verdane {

class SeedChoiceCell : public QAbstractButton {
    Q_OBJECT
public:
    struct Params {
        QString main;
        QString second;  // empty: no second line
        int mainLines = 1;
        bool createCell = false;
    };
    SeedChoiceCell(Params params, QWidget* parent = nullptr);
    const Params& params() const { return params_; }
    // Long presses and secondary clicks (custom seeds offer their deletion there).
    void setOnSecondaryAction(std::function<void()> action) { secondary_ = std::move(action); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    Params params_;
    std::function<void()> secondary_;
    QVariantAnimation* selection_ = nullptr;
    class QTimer* longPress_;
    bool longPressed_ = false;
};

// The text scale of the user's settings above `widget`.
double seedSelectorTextScale(const QWidget* widget);

}  // namespace verdane
