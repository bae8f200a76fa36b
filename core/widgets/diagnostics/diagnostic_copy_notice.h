#pragma once
// The warning above a copy button of the diagnostics views: send the copied
// text to support, never a screenshot.
#include <QLabel>

namespace verdane {

class DiagnosticCopyNotice : public QLabel {
    Q_OBJECT
public:
    // `copyLabel` is the label of the copy button the notice points to.
    explicit DiagnosticCopyNotice(QString copyLabel, QWidget* parent = nullptr);

    static QString noticeText(const QLocale& locale, const QString& copyLabel);
    // For a label that follows the language of its view.
    void setCopyLabel(QString copyLabel);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void sync();
    QString copyLabel_;
};

}  // namespace verdane
