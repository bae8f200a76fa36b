#pragma once
// An on/off switch whose value its owner decides: a press asks for the other
// value (`changeRequested`) and the owner answers with setChecked once the
// change has been applied, so a refused change never shows.
#include "core/widgets/controls/keyboard_focus_look.h"

#include <QAbstractButton>

namespace verdane {

class AppSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit AppSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override;

Q_SIGNALS:
    void changeRequested(bool on);

protected:
    void nextCheckState() override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    KeyboardFocusLook focusLook_;
};

}  // namespace verdane
