#pragma once
// The editor of one inspiration: a new idea, a local draft or a record. Every
// change is written to the local draft 300 ms later; saving queues the draft
// for the background sync. A queued draft is shown read-only until it is
// delivered; a refused one is reviewed against the record and unlocked.
#include "core/di/provider.h"
#include "core/utils/one_shot_timers.h"
#include "features/inspirations/domain/inspiration_entities.h"
#include "features/inspirations/domain/inspiration_markdown_format.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace verdane {

class InspirationPageActions;
class InspirationTagPicker;

// "  hello \n\n\n world  " -> "hello\n\nworld": outer white space trimmed,
// runs of blank lines kept to one, trailing spaces of every line removed.
QString inspirationFormatContent(const QString& content);

// What a refused save is reviewed with: the draft's text beside the latest
// text on the service (only the draft when the draft makes a new record).
QWidget* inspirationReviewComparison(const QString& typed, const std::optional<InspirationRecord>& latest);

class InspirationEditor : public QWidget {
    Q_OBJECT
public:
    InspirationEditor(ProviderContainer& container, std::optional<QString> localId, std::optional<QString> serverId,
                      QWidget* parent = nullptr, std::shared_ptr<OneShotTimers> timers = systemOneShotTimers());
    ~InspirationEditor() override;

    QString localId() const { return localId_; }
    QString syncState() const { return syncState_; }
    // The draft or record is shown and edits are followed.
    bool loaded() const { return loaded_; }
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
    QCoro::Task<> open();
    QCoro::Task<> writeDraft();
    QCoro::Task<> submit();
    QCoro::Task<> review();
    QCoro::Task<> manageTags();
    void changed();
    void formatContent(const QString& marker, InspirationFormatKind kind);
    void refreshCounter();
    qint64 contentLimit() const;
    void showState(const QString& state);
    void showError(std::exception_ptr error);
    // The texts of the window's language; run again when the language changes.
    void applyTexts();
    void copyText();
    QCoro::Task<> preview();

    ProviderContainer* container_ = nullptr;
    std::shared_ptr<InspirationPageActions> actions_;
    std::shared_ptr<OneShotTimers> timers_;
    QString localId_;
    std::optional<QString> serverId_;
    std::optional<InspirationRecord> record_;
    std::optional<InspirationMetadata> metadata_;
    std::vector<InspirationTag> availableTags_;
    QStringList tagIds_;
    QString syncState_ = QStringLiteral("draft");
    bool dirty_ = false;
    bool loaded_ = false;
    bool reviewing_ = false;
    bool copied_ = false;
    std::exception_ptr failure_;
    std::unique_ptr<PendingTimer> autosave_;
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
};

}  // namespace verdane
