#pragma once
// The head of a collapsible section: an optional leading icon, a bold title
// with a secondary subtitle under it, and a chevron that points down while
// the section is open. Checked means open.
#include <QAbstractButton>

class QLabel;

namespace verdane {

class CheckinSectionHeader : public QAbstractButton {
    Q_OBJECT
public:
    // `icon` 0: no leading icon.
    CheckinSectionHeader(char32_t icon, const QString& title, const QString& subtitle, QWidget* parent = nullptr);

    QString title() const;
    QString subtitle() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void paintGlyphs();

    char32_t icon_;
    QLabel* leading_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QLabel* chevron_ = nullptr;
};

}  // namespace verdane
