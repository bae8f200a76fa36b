/*
 * Builds a form from a copy of the user's profile and turns the edited inputs back into key and
 * value pairs for a save callback. The constructor fills the widgets and ends with refreshState(),
 * which needs all the status widgets and buttons to exist. Text is read from the widgets only when
 * values() runs, while gender and birthday live in selectedGender_ and birthDate_, kept current by
 * their controls. save() drives the saving_ and saveFailed_ flags around the awaited callback.
 * Both coroutines check a guard after waiting, because the dialog may be gone by then.
 */
#include "features/profile/presentation/widgets/edit_profile_dialog.h"

#include "core/di/guard.h"
#include "core/localization/app_inline_text.h"
#include "core/localization/date_formatting.h"
#include "features/personal/domain/personal_texts.h"
#include "core/theme/app_theme.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/dialogs/app_time_picker.h"
#include "features/profile/presentation/widgets/profile_gender_selector.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

// One row drives the whole field: key is the JSON key in the profile, the name of the label text,
// the object name's suffix and the key in values(). minLines sets the height, while maxLines only
// decides whether extra space is added.
struct FreeTextField {
    const char* key;
    int limit;
    int minLines;
    int maxLines;
};

constexpr FreeTextField kFreeTextFields[] = {
    {"selfIntroduction", 4000, 3, 6},
    {"education", 120, 1, 3},
    {"interests", 1000, 1, 3},
    {"currentFocus", 1000, 1, 3},
};

// Reads the field by name through the profile's JSON form, so the table above can address fields
// with plain strings. A missing key or a value that is not a string gives none.
std::optional<QString> profileField(const UserProfile& profile, const char* key) {
    const Json json = profile.toJson();
    const Json& value = json.value(key, Json());
    return value.is_string() ? std::optional<QString>(json::toQt(value.get<std::string>())) : std::nullopt;
}

// Cuts the text back after each change, counting UTF-16 units. With a limit of 120, a paste that
// makes 130 is cut to 120; setPlainText emits textChanged again, but that nested call sees 120 >
// 120 as false and stops.
void limitText(QPlainTextEdit* edit, int limit) {
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, limit] {
        const QString text = edit->toPlainText();
        if (text.size() > limit) {
            edit->setPlainText(text.left(limit));
            // setPlainText puts the cursor back at the start, so without this the next typed
            // character would land before the text.
            edit->moveCursor(QTextCursor::End);
        }
    });
}

std::optional<QString> trimmedOrNone(const QLineEdit* edit) {
    const QString text = edit->text().trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

}  // namespace

// Pads by hand so that the result doesn't depend on the locale: 5 March 987 becomes "0987-03-05".
QString profileBirthDateText(const QDate& date) {
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

std::optional<QDate> profileBirthDate(const std::optional<QString>& text) {
    if (!text) {
        return std::nullopt;
    }
    QString value = text->trimmed();
    // A blank and "T" are treated alike, and only the part before the first "T" is parsed.
    // "1990-05-17 08:30" becomes "1990-05-17T08:30" and then "1990-05-17". The time and any zone
    // are dropped, so they can't shift the day.
    value.replace(u' ', u'T');
    const QString datePart = value.section(u'T', 0, 0);
    // "19900517" fails the first format and matches the second. An impossible day such as
    // "2023-02-30" fails both and gives none.
    for (const QString& format : {QStringLiteral("yyyy-MM-dd"), QStringLiteral("yyyyMMdd")}) {
        const QDate date = QDate::fromString(datePart, format);
        if (date.isValid()) {
            return date;
        }
    }
    return std::nullopt;
}

EditProfileDialog::EditProfileDialog(UserProfile profile, ProfileEditSave onSave, QWidget* parent)
    : QWidget(parent), profile_(std::move(profile)), onSave_(std::move(onSave)) {
    setObjectName(QStringLiteral("edit-profile-dialog"));
    const AppLocalizations& texts = AppLocalizations::of(parent);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    failed_ = new QLabel(personalText(texts, QStringLiteral("saveFailed")));
    failed_->setObjectName(QStringLiteral("edit-profile-save-failed"));
    failed_->setWordWrap(true);
    failed_->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::of(parent)->scheme.error.name()));
    column->addWidget(failed_);
    auto* bar = new QProgressBar;
    // A range of 0 to 0 makes the bar a busy indicator, as a save reports no percentage.
    bar->setRange(0, 0);
    bar->setMaximumHeight(4);
    bar->setTextVisible(false);
    progress_ = bar;
    column->addWidget(progress_);
    for (const FreeTextField& field : kFreeTextFields) {
        const QString key = QString::fromLatin1(field.key);
        column->addWidget(new QLabel(personalText(texts, key)));
        auto* edit = new QPlainTextEdit(profileField(profile_, field.key).value_or(QString()));
        edit->setObjectName(QStringLiteral("edit-profile-") + key);
        edit->setPlaceholderText(personalText(
            texts, key == u"selfIntroduction" ? QStringLiteral("selfIntroductionHint") : QStringLiteral("optional")));
        // The lines of text plus the field's inner space (16 a side in the liquid-glass look) and the document's margin.
        edit->setFixedHeight(edit->fontMetrics().lineSpacing() * field.minLines + 42 + (field.maxLines > 3 ? 24 : 0));
        // Connected after the stored text is in place, so a stored text above the limit stays
        // whole until its first change.
        limitText(edit, field.limit);
        fields_.push_back({key, edit});
        column->addWidget(edit);
    }
    column->addWidget(new QLabel(appInlineText(parent, "性别", "性別", "Gender")));
    // Set before either control is built, so an untouched gender goes back to the save action as
    // it came.
    selectedGender_ = profile_.gender;
    if (AppTheme::of(parent)->liquid()) {
        auto* selector = new ProfileGenderSelector(selectedGender_, parent);
        connect(selector, &ProfileGenderSelector::chosen, this, [this](const QString& gender) { selectedGender_ = gender; });
        column->addWidget(selector);
    } else {
        auto* gender = new QComboBox;
        gender->setObjectName(QStringLiteral("edit-profile-gender"));
        gender->addItem(appInlineText(parent, "未设置", "未設定", "Not set"), QString());
        gender->addItem(appInlineText(parent, "男", "男", "Male"), QStringLiteral("MALE"));
        gender->addItem(appInlineText(parent, "女", "女", "Female"), QStringLiteral("FEMALE"));
        // findData gives -1 for a value outside the list, and max turns that into row 0. The
        // selection alone doesn't alter selectedGender_, because activated is emitted only when
        // the user picks a row.
        gender->setCurrentIndex(std::max(0, gender->findData(selectedGender_.value_or(QString()))));
        connect(gender, &QComboBox::activated, this, [this, gender](int index) {
            const QString value = gender->itemData(index).toString();
            if (!value.isEmpty()) {
                selectedGender_ = value;
            }
        });
        column->addWidget(gender);
    }
    column->addWidget(new QLabel(appInlineText(parent, "生日", "生日", "Birthday")));
    birthday_ = new QPushButton;
    birthday_->setObjectName(QStringLiteral("edit-profile-birthday"));
    connect(birthday_, &QPushButton::clicked, this, [this] { tasks_.start(pickBirthDate()); });
    column->addWidget(birthday_);
    // Must follow the creation of birthday_, since setBirthDate() writes the button's text.
    setBirthDate(profileBirthDate(profile_.birthDate));
    location_ = new QLineEdit(profile_.location.value_or(QString()));
    location_->setObjectName(QStringLiteral("edit-profile-location"));
    location_->setPlaceholderText(appInlineText(parent, "请输入地区", "請輸入地區", "Enter location"));
    column->addWidget(new QLabel(appInlineText(parent, "地区", "地區", "Location")));
    column->addWidget(location_);
    occupation_ = new QLineEdit(profile_.occupation.value_or(QString()));
    occupation_->setObjectName(QStringLiteral("edit-profile-occupation"));
    occupation_->setPlaceholderText(appInlineText(parent, "请输入职业", "請輸入職業", "Enter occupation"));
    column->addWidget(new QLabel(appInlineText(parent, "职业", "職業", "Occupation")));
    column->addWidget(occupation_);
    cancel_ = new QPushButton(appInlineText(parent, "取消", "取消", "Cancel"));
    connect(cancel_, &QPushButton::clicked, this, [this] { dismissAppDialog(this); });
    saveButton_ = new QPushButton(appInlineText(parent, "保存", "儲存", "Save"));
    saveButton_->setObjectName(QStringLiteral("edit-profile-save"));
    saveButton_->setDefault(true);
    connect(saveButton_, &QPushButton::clicked, this, [this] { tasks_.start(save()); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AppAdaptiveAlertDialog(
        {.title = AppDialogTitle(appInlineText(parent, "编辑个人信息", "編輯個人資訊", "Edit personal information")),
         .content = content,
         .actions = {cancel_, saveButton_},
         .scrollable = true}));
    refreshState();
}

// Keeps the stored date and the button's text in step, so birthDate_ should be changed only
// through here. Noon keeps the formatted moment well away from either end of the day.
void EditProfileDialog::setBirthDate(std::optional<QDate> date) {
    birthDate_ = date;
    birthday_->setText(birthDate_ ? formatLocalizedDate(AppLocalizations::of(this), QDateTime(*birthDate_, QTime(12, 0)))
                                  : appInlineText(this, "请选择生日", "請選擇生日", "Select birthday"));
}

QCoro::Task<> EditProfileDialog::pickBirthDate() {
    const auto self = guardOf(this);
    auto picking = showAppAdaptiveDatePicker(this, QDate(1900, 1, 1), birthDate_.value_or(QDate::currentDate()),
                                             QDate::currentDate());
    const std::optional<QDate> picked = co_await std::move(picking);
    // No pick, or the same day again, leaves the birthday as it is. The guard comes first because
    // the dialog may have been destroyed while the picker was open.
    if (self && picked && picked != birthDate_) {
        setBirthDate(picked);
    }
}

void EditProfileDialog::refreshState() {
    failed_->setVisible(saveFailed_);
    progress_->setVisible(saving_);
    cancel_->setEnabled(!saving_);
    saveButton_->setEnabled(!saving_);
}

// Free texts are sent trimmed, and an emptied one goes out as "" rather than none. The email can't
// be edited here and is passed through from the profile.
ProfileEditValues EditProfileDialog::values() const {
    ProfileEditValues values;
    for (const auto& [key, edit] : fields_) {
        values.push_back({key, edit->toPlainText().trimmed()});
    }
    values.push_back({QStringLiteral("email"), profile_.email});
    values.push_back({QStringLiteral("gender"), selectedGender_});
    values.push_back({QStringLiteral("birthDate"),
                      birthDate_ ? std::optional<QString>(profileBirthDateText(*birthDate_)) : std::nullopt});
    // A cleared field the profile had is sent as "" so that it is cleared on the service too.
    const auto cleared = [](const QLineEdit* edit, const std::optional<QString>& before) -> std::optional<QString> {
        const std::optional<QString> now = trimmedOrNone(edit);
        // If the profile had "Berlin" and the field is now blank, the result is "". If the profile
        // had nothing, a blank field stays none, which keeps "cleared" apart from "was not set".
        if (!now && before && !before->isEmpty()) {
            return QString();
        }
        return now;
    };
    values.push_back({QStringLiteral("location"), cleared(location_, profile_.location)});
    values.push_back({QStringLiteral("occupation"), cleared(occupation_, profile_.occupation)});
    return values;
}

QCoro::Task<> EditProfileDialog::save() {
    // A second call while a save is waiting returns at once, so the callback doesn't run twice in
    // parallel.
    if (saving_) {
        co_return;
    }
    const auto self = guardOf(this);
    saving_ = true;
    saveFailed_ = false;
    refreshState();
    // The copy lives in the coroutine's frame, so the callable and what it captured outlast the
    // dialog if that is destroyed during the wait.
    const ProfileEditSave onSave = onSave_;
    bool saved = false;
    try {
        auto saving = onSave(values());
        saved = co_await std::move(saving);
    } catch (...) {
        saved = false;
    }
    // Members may be touched only after this check.
    if (!self) {
        co_return;
    }
    saving_ = false;
    if (saved) {
        closeAppDialog(this, true);
        co_return;
    }
    saveFailed_ = true;
    refreshState();
}

}  // namespace verdane
