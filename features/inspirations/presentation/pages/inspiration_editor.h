#pragma once
// The editor of one inspiration: a view over its controller, which writes
// every change to the local draft and queues the draft on Save. A queued
// draft is shown read-only until it is delivered; a refused one is reviewed
// against the record and unlocked.
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"
#include "core/utils/one_shot_timers.h"
#include "features/inspirations/domain/inspiration_entities.h"
#include "features/inspirations/domain/inspiration_markdown_format.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace verdane {

class InspirationEditorController;
struct InspirationEditorState;
class InspirationTagPicker;

// What a refused save is reviewed with: the draft's text beside the latest
// text on the service (only the draft when the draft makes a new record).
QWidget* inspirationReviewComparison(const QString& typed, const std::optional<InspirationRecord>& latest);

class InspirationEditor : public QWidget {
    Q_OBJECT
public:
    InspirationEditor(ProviderContainer& container, std::optional<QString> localId, std::optional<QString> serverId,
                      QWidget* parent = nullptr, std::shared_ptr<OneShotTimers> timers = systemOneShotTimers());
    ~InspirationEditor() override;

    QString localId() const;
    // "draft", "queued" or "review".
    QString syncState() const;
    // The draft or record is shown and edits are followed.
    bool loaded() const;
    QLineEdit* titleField() const { return title_; }
    QPlainTextEdit* contentField() const { return content_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* reviewButton() const { return reviewButton_; }
    // Why Save would be refused now (text, limits), or none.
    std::optional<QString> validation() const;
    // Ends with the final write; the view may close afterwards.
    QCoro::Task<> leave();

Q_SIGNALS:
    void finished();

protected:
    bool event(QEvent* event) override;

private:
    void render(const InspirationEditorState& state);
    QCoro::Task<> review();
    // The refused draft beside the latest record: true to edit it.
    static QCoro::Task<bool> askToEditRefused(QPointer<InspirationEditor> view, QString typed,
                                              std::optional<InspirationRecord> latest);
    QCoro::Task<> manageTags();
    void formatContent(const QString& marker, InspirationFormatKind kind);
    void refreshCounter(const InspirationEditorState& state);
    void showFailure(std::exception_ptr failure, bool retry);
    // The texts of the window's language; run again when the language changes.
    void applyTexts();
    void copyText();
    QCoro::Task<> preview();

    ProviderContainer* container_ = nullptr;
    std::shared_ptr<InspirationEditorController> controller_;
    int shownFormSerial_ = -1;
    int shownTagsSerial_ = -1;
    std::exception_ptr shownFailure_;
    bool shownFailureRetries_ = false;
    // Set while the view copies the controller's fields into its own, which are then no edits.
    bool applying_ = false;
    bool copied_ = false;
    bool finished_ = false;
    QLineEdit* title_ = nullptr;
    QPlainTextEdit* content_ = nullptr;
    InspirationTagPicker* tags_ = nullptr;
    QToolButton* manageTags_ = nullptr;
    QList<QToolButton*> formatButtons_;
    QLabel* heading_ = nullptr;
    QToolButton* copy_ = nullptr;
    QPushButton* preview_ = nullptr;
    QLabel* counter_ = nullptr;
    QLabel* legacyLimit_ = nullptr;
    QLabel* capacityUnknown_ = nullptr;
    QLabel* tagsHeading_ = nullptr;
    QLabel* tagLimit_ = nullptr;
    QLabel* draftHint_ = nullptr;
    QLabel* status_ = nullptr;
    // A check that refuses the save.
    QLabel* error_ = nullptr;
    // Holds the error panel of a failure, with a retry while the editor has not loaded.
    QWidget* failurePanel_ = nullptr;
    QPushButton* close_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* reviewButton_ = nullptr;
    OwnedTasks tasks_;
};

}  // namespace verdane
