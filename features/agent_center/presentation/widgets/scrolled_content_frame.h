#pragma once
// The content of a scroll area, at most `maxWidth` wide and centred in the
// wide layout, full width otherwise. Unlike a frame that places its child by
// hand, it hands its child's minimum and height-for-width on to the scroll
// area, so long content scrolls instead of being squeezed into the viewport.
#include <QWidget>

class QHBoxLayout;

namespace verdane {

class ScrolledContentFrame : public QWidget {
    Q_OBJECT
public:
    ScrolledContentFrame(QWidget* child, int maxWidth, QWidget* parent = nullptr);
    QWidget* child() const { return child_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void place();
    QWidget* child_ = nullptr;
    int maxWidth_;
};

}  // namespace verdane
