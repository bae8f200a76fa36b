#pragma once
// The form of a new commitment: a promise of at most 30 characters and the
// time allowed for it (up to 48 h 59 min from now). It hands the request to
// its host's save and closes with true once saved; a failed save keeps the
// entries and shows the failure in the dialog.
#include "core/platform/owned_tasks.h"
#include "features/verdane/domain/entities/verdane_requests.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>
#include <variant>

class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

namespace verdane {

class AppFormSubmitButton;
class AppHourMinutePicker;
class AppValidatedField;

// The content field's filter: an edit is kept only while the text stays within
// 30 UTF-16 code units and holds no emoji.
struct CommitmentContentInputFormatter {
    static constexpr int maxLength = 30;
    static bool accepts(const QString& text);
    // The value to keep: `next` when accepted, else `previous`.
    static QString formatEditUpdate(const QString& previous, const QString& next);
};

class CreateCommitmentDialog : public QWidget {
    Q_OBJECT
public:
    using Submit = std::function<QCoro::Task<bool>(domain::CreateCommitmentRequest)>;
    struct Params {
        std::optional<QString> actionId;
        Submit onSubmit;
        // The key the host's controller reports its failures under while this save runs.
        const void* submissionKey = nullptr;
        std::function<QDateTime()> clock;
        // The view it is opened from: the form takes its language and looks.
        QPointer<QWidget> context;
    };
    explicit CreateCommitmentDialog(Params params, QWidget* parent = nullptr);

    QPlainTextEdit* contentField() const { return content_; }
    AppHourMinutePicker* durationPicker() const { return picker_; }
    AppFormSubmitButton* submitButton() const { return submit_; }
    int hours() const { return hours_; }
    int minutes() const { return minutes_; }
    void setDuration(int hours, int minutes);
    bool ready() const;
    bool submitting() const { return submitting_; }
    // The text of the error banner, empty while none is shown.
    QString errorText() const;

    QCoro::Task<> submitCommitment();

private:
    void build();
    const QWidget* look() const;
    bool revealMissing();
    void hold(std::variant<std::exception_ptr, QString> error);
    void sync();
    void showHeldError();

    Params params_;
    int hours_ = 0;
    int minutes_ = 15;
    bool submitting_ = false;
    bool validateOnChange_ = false;
    std::optional<std::variant<std::exception_ptr, QString>> held_;
    QString previousText_;
    QPlainTextEdit* content_ = nullptr;
    QLabel* counter_ = nullptr;
    AppValidatedField* contentCheck_ = nullptr;
    AppValidatedField* durationCheck_ = nullptr;
    AppHourMinutePicker* picker_ = nullptr;
    QWidget* form_ = nullptr;
    QWidget* bannerHolder_ = nullptr;
    QPointer<QWidget> banner_;
    QWidget* cancel_ = nullptr;
    AppFormSubmitButton* submit_ = nullptr;
    OwnedTasks tasks_;
};

}  // namespace verdane
