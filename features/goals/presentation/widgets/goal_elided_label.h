#pragma once
// A label that shows its text within a number of lines, the last one ending
// in an ellipsis when the text is longer; the whole text stays its
// accessible name.
#include <QLabel>

namespace verdane {

class GoalElidedLabel : public QLabel {
    Q_OBJECT
public:
    GoalElidedLabel(QString text, int maxLines, QWidget* parent = nullptr);
    void setFullText(QString text);
    const QString& fullText() const { return full_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void refit();
    QString full_;
    int maxLines_;
};

}  // namespace verdane
