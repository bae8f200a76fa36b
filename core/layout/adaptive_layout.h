#pragma once
// The one test for the wide desktop layout and the layout pieces pages share.
#include <QLayout>
#include <QWidget>

namespace verdane {

struct AppAdaptiveLayout {
    // Expanded layouts allowed (the display-mode setting), the window at least
    // 840 wide and wider than tall.
    static bool isExpandedLandscape(const QWidget* widget);
    static bool isDesktopExpanded(const QWidget* widget) { return isExpandedLandscape(widget); }
    static bool isExpandedLandscape(QSize window, bool allowsExpandedLayout);
};

// Centres page content at a maximum width (top-centre) in the expanded layout.
// By default the child fills the frame's height (a list or a scroll area
// inside). A frame that is itself the widget of a resizable scroll area
// follows its content instead: it asks for the child's height at the width
// the child gets, so tall content scrolls rather than being squeezed.
class AdaptiveContentFrame : public QWidget {
    Q_OBJECT
public:
    enum class Height { FillsParent, FollowsContent };

    AdaptiveContentFrame(QWidget* child, int maxWidth, QWidget* parent = nullptr);
    AdaptiveContentFrame(QWidget* child, int maxWidth, Height height, QWidget* parent = nullptr);
    QWidget* child() const { return child_; }

    QSize sizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void place();
    int childWidth(int width) const;
    QWidget* child_ = nullptr;
    int maxWidth_;
    Height height_;
};

// Caps a dialog's width (no minimum).
class AdaptiveDialogFrame : public QWidget {
    Q_OBJECT
public:
    AdaptiveDialogFrame(QWidget* child, int maxWidth, QWidget* parent = nullptr);
};

// A row whose children share the width equally and line up to one height.
class AppEqualHeightRow : public QLayout {
public:
    explicit AppEqualHeightRow(double spacing, QWidget* parent = nullptr);
    ~AppEqualHeightRow() override;

    void setRowSpacing(double spacing);
    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

    // Column width for a maximum width W and n children.
    static double columnWidth(double width, int count, double spacing);

private:
    int childHeight(QLayoutItem* item, int width) const;
    QList<QLayoutItem*> items_;
    double spacing_;
};

}  // namespace verdane
