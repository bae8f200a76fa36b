#pragma once
// The application's icon image at any size, corners rounded by 0.2 x size.
#include <QWidget>

namespace verdane {

class VerdaneAppIcon : public QWidget {
    Q_OBJECT
public:
    explicit VerdaneAppIcon(double size, QWidget* parent = nullptr);
    double cornerRadius() const { return size_ * 0.2; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double size_;
};

}  // namespace verdane
