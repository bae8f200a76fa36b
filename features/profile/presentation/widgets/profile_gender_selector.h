#pragma once
// The gender field of the liquid-glass look: a selector tile with the person
// icon, the current choice ("Not set" for anything but "MALE" and "FEMALE")
// and an up-down chevron. A tap opens the single-choice picker; a choice
// becomes the field's value, a dismissed picker changes nothing.
#include "core/platform/owned_tasks.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace verdane {

// "男" / "Male" for "MALE", "女" / "Female" for "FEMALE", else "未设置" / "Not set".
QString profileGenderText(const QWidget* context, const std::optional<QString>& gender);

class ProfileGenderSelector : public QWidget {
    Q_OBJECT
public:
    ProfileGenderSelector(std::optional<QString> selected, QWidget* context, QWidget* parent = nullptr);
    const std::optional<QString>& selected() const { return selected_; }
    QCoro::Task<> pick();

Q_SIGNALS:
    void chosen(const QString& gender);

private:
    std::optional<QString> selected_;
    QLabel* choice_ = nullptr;
    OwnedTasks tasks_;
};

}  // namespace verdane
