#pragma once
// Lays its items out left to right, breaking onto new lines, each line
// centred (or start-aligned) in the available width.
#include <QLayout>
#include <QList>

namespace verdane {

class ActionWrapLayout : public QLayout {
public:
    explicit ActionWrapLayout(QWidget* parent = nullptr, int spacing = 8, bool centred = true);
    ~ActionWrapLayout() override;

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
};

}  // namespace verdane
