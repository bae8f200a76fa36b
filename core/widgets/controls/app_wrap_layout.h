#pragma once
// Lays its items out left to right, breaking onto new lines, each line
// centred (or start-aligned) in the available width and each item centred in
// its line's height; an item wider than the width is narrowed to it.
#include <QLayout>
#include <QList>

namespace verdane {

class AppWrapLayout : public QLayout {
public:
    // Where a line stands in the width.
    enum class Lines { centred, start };
    // What the layout asks for when nothing bounds it: all items on one line,
    // or only the widest item (a column that must not widen its window for them).
    enum class Hint { oneLine, widestItem };

    AppWrapLayout(int spacing, int lineSpacing, QWidget* parent = nullptr, Lines lines = Lines::centred,
                  Hint hint = Hint::oneLine);
    ~AppWrapLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;
    // Removes and deletes every item and its widget.
    void clear();

private:
    int arrange(const QRect& rect, bool apply) const;
    QList<QLayoutItem*> items_;
    int gap_;
    int lineGap_;
    Lines lines_;
    Hint hint_;
};

}  // namespace verdane
