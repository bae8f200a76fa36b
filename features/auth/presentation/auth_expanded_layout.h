#pragma once
// The sign-in pages' layout on a wide landscape window: the form on a centred
// 520-wide card, with the brand panel beside it from 1040 wide on.
#include <QColor>
#include <QPointer>
#include <QWidget>

class QScrollArea;

namespace verdane {

// The page background of the expanded layout.
QColor authExpandedBackgroundColor(const QWidget* context);

struct AuthExpandedLayoutParams {
    QString scrollKey;
    QString title;
    QWidget* form = nullptr;
    QWidget* footer = nullptr;
    QWidget* languageButton = nullptr;
};

class AuthExpandedLayout : public QWidget {
    Q_OBJECT
public:
    explicit AuthExpandedLayout(AuthExpandedLayoutParams params, QWidget* parent = nullptr);
    bool showsBrandPanel() const { return brand_ && brand_->isVisible(); }
    QWidget* formSurface() const { return surface_; }
    QScrollArea* scrollArea() const { return scroll_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    AuthExpandedLayoutParams params_;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QWidget* brand_ = nullptr;
    QWidget* surface_ = nullptr;
    QWidget* productName_ = nullptr;
};

}  // namespace verdane
