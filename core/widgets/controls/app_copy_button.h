#pragma once
// A copy-to-clipboard button that confirms with a check mark for 2 s.
#include <QCoroTask>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <optional>

class QVariantAnimation;

namespace verdane {

class AppCopyButton : public QToolButton {
    Q_OBJECT
public:
    AppCopyButton(QString text, bool aiGenerated = false, std::optional<QColor> iconColor = {},
                  QWidget* parent = nullptr);
    bool copied() const { return copied_; }
    // How long the check mark stays after the last press: 2 s; tests shorten it.
    std::chrono::milliseconds checkDuration() const { return resetTimer_.intervalAsDuration(); }
    void setCheckDuration(std::chrono::milliseconds duration) { resetTimer_.setInterval(duration); }
    // 0 shows the copy icon, 1 the check mark; between them while cross-fading.
    double checkOpacity() const { return checkOpacity_; }
    // What goes on the clipboard: the AI label and a blank line first when set.
    QString clipboardText() const;
    static QString aiGeneratedLabel(const QWidget* widget);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void copy();
    void setCopied(bool copied);
    QString text_;
    bool aiGenerated_;
    std::optional<QColor> iconColor_;
    bool copied_ = false;
    double checkOpacity_ = 0;
    QTimer resetTimer_;
    QVariantAnimation* fade_ = nullptr;
};

}  // namespace verdane
