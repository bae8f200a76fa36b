#pragma once
// Lays its items out left to right, breaking onto new lines, each line
// centred in the available width.
#include <QLayout>
#include <QList>

namespace verdane {

class AppWrapLayout : public QLayout {
public:
    AppWrapLayout(int spacing, int lineSpacing, QWidget* parent = nullptr);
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

private:
    int arrange(const QRect& rect, bool apply) const;
    QList<QLayoutItem*> items_;
    int gap_;
    int lineGap_;
};

}  // namespace verdane
