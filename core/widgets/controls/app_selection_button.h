#pragma once
// A toggle-like choice button: filled in the primary colour when selected.
#include <QAbstractButton>

#include <functional>
#include <optional>

namespace verdane {

class AppInkRipple;

class AppSelectionButton : public QAbstractButton {
    Q_OBJECT
public:
    // Without a press callback the button is disabled.
    AppSelectionButton(QString title, bool selected, std::function<void()> onPressed = {},
                       std::optional<int> maxLines = {}, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool selected() const { return isChecked(); }

    struct Look {
        QColor background, text, border;
    };
    Look look() const;
    // The title as drawn in `width`: cut with an ellipsis at the line limit.
    QStringList titleLines(int width) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    AppInkRipple* ripple() const { return ripple_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {}

private:
    QString title_;
    std::function<void()> onPressed_;
    std::optional<int> maxLines_;
    AppInkRipple* ripple_ = nullptr;
};

}  // namespace verdane
