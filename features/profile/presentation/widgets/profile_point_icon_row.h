#pragma once
// The 48-pixel row above a metric's value: the metric icon as a round tap
// target in the middle, and the help button overlapping its upper right
// (its centre 30 pixels right of and 8 above the row's centre, at any width).
#include <QWidget>

class QLabel;
class QToolButton;

namespace verdane {

class ProfilePointIconRow : public QWidget {
    Q_OBJECT
public:
    // `label` is the metric's shown name: the views' keys carry it.
    ProfilePointIconRow(const QString& label, const QIcon& icon, const QIcon& helpIcon, const QString& description,
                        QWidget* parent = nullptr);
    QToolButton* icon() const { return icon_; }
    QToolButton* help() const { return help_; }

    static constexpr int kHeight = 48;
    static constexpr QPoint kHelpOffset{30, -8};

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QToolButton* icon_ = nullptr;
    QToolButton* help_ = nullptr;
    QLabel* helpIcon_ = nullptr;
};

}  // namespace verdane
