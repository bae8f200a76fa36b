#pragma once
// The editor of the personal information: the four free texts (4000, 120,
// 1000 and 1000 characters at most), gender, birthday, location and
// occupation. It hands the edited values to its save action and closes only
// when that reports success; a failed save keeps every input.
#include "core/platform/owned_tasks.h"
#include "features/profile/domain/entities/user_profile.h"

#include <QCoroTask>
#include <QDate>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace verdane {

using ProfileEditValues = std::vector<std::pair<QString, std::optional<QString>>>;
using ProfileEditSave = std::function<QCoro::Task<bool>(ProfileEditValues)>;

// "yyyy-MM-dd" with the year padded to four digits.
QString profileBirthDateText(const QDate& date);
// An ISO-8601 date or date-time (extended or basic, a blank allowed for "T"); none when unreadable.
std::optional<QDate> profileBirthDate(const std::optional<QString>& text);

class EditProfileDialog : public QWidget {
    Q_OBJECT
public:
    EditProfileDialog(UserProfile profile, ProfileEditSave onSave, QWidget* parent = nullptr);

    // The values in the order the save action receives them.
    ProfileEditValues values() const;
    QCoro::Task<> save();
    void setBirthDate(std::optional<QDate> date);
    bool saveFailed() const { return saveFailed_; }

private:
    void refreshState();
    QCoro::Task<> pickBirthDate();

    UserProfile profile_;
    ProfileEditSave onSave_;
    std::vector<std::pair<QString, QPlainTextEdit*>> fields_;
    QLineEdit* location_ = nullptr;
    QLineEdit* occupation_ = nullptr;
    QPushButton* birthday_ = nullptr;
    QLabel* failed_ = nullptr;
    QWidget* progress_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    std::optional<QString> selectedGender_;
    std::optional<QDate> birthDate_;
    bool saving_ = false;
    bool saveFailed_ = false;
    OwnedTasks tasks_;
};

}  // namespace verdane
