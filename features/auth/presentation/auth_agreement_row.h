#pragma once
// The consent line above a sign-in page's main button: a checkbox and the
// links to the user agreement and the privacy policy. The page owns the value.
#include <QWidget>

#include <functional>

class QCheckBox;

namespace verdane {

class AuthAgreementRow : public QWidget {
    Q_OBJECT
public:
    AuthAgreementRow(bool value, std::function<void(bool)> onChanged, QWidget* parent = nullptr);
    void setValue(bool value);
    QCheckBox* checkBox() const { return checkBox_; }

private:
    QCheckBox* checkBox_ = nullptr;
};

}  // namespace verdane
