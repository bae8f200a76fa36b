#pragma once
// Lays its items out left to right, breaking onto new lines, each line
// centred (or start-aligned) in the available width and each item centred in
// its line's height; an item wider than the width is narrowed to it. Chips,
// link rows and image thumbnails wrap with it.
#include <QLayout>
#include <QList>

namespace verdane {

class AppWrapLayout : public QLayout {
public:
    // What the layout asks for when nothing bounds it: all items on one line,
    // or only the widest item (a column that must not widen its window for them).
    enum class Hint { oneLine, widestItem };

    explicit AppWrapLayout(QWidget* parent = nullptr, int spacing = 8, bool centred = true, Hint hint = Hint::oneLine);
    ~AppWrapLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;
    // Removes and deletes every item and its widget.
    void clear();

private:
    int arrange(const QRect& rect, bool apply) const;
    QList<QLayoutItem*> items_;
    int gap_;
    bool centred_;
    Hint hint_;
};

}  // namespace verdane
