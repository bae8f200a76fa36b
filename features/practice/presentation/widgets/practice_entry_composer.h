#pragma once
// The dialog in which the user records one practice journal entry: a new
// entry for a plan's occurrence (or for the practice type alone), an edit of
// an entry still waiting in the offline queue, or further records appended to
// an entry the service holds. It shows its controller's form and hands every
// change to it; it closes with the saved entry's id, or with nothing after a
// dismissal that the user confirmed when something had changed.
#include "features/practice/application/practice_entry_composer_controller.h"
#include "features/practice/presentation/widgets/practice_page_openers.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace verdane {

class AppFormSubmitButton;
class AppMenuController;
class GoalFormTextField;
class PracticeActionCardBody;
class PracticeCommitmentCardBody;
class PracticeComposerSection;
class ProviderContainer;

// Opens the composer over `context`'s window and completes with the saved
// entry's id, or nothing when it was dismissed or not shown. A new entry for
// an occurrence that is not open yet shows when it opens instead. A queued or
// appended entry whose records cannot be read throws DataFormatException.
// `openLearning` is what its book button opens.
QCoro::Task<std::optional<QString>> showPracticeEntryComposer(QWidget* context, ProviderContainer& container,
                                                              PracticeComposerOpening opening,
                                                              PracticePageOpeners::OpenLearning openLearning);

class PracticeEntryComposer : public QWidget {
    Q_OBJECT
public:
    PracticeEntryComposer(ProviderContainer& container, std::shared_ptr<PracticeEntryComposerController> controller,
                          PracticePageOpeners::OpenLearning openLearning, QWidget* context);
    ~PracticeEntryComposer() override;

    PracticeEntryComposerController& controller() const { return *controller_; }
    PracticeComposerSection* section(const QString& sectionId) const;
    PracticeActionCardBody* actionBody(const QString& actionId) const;
    PracticeCommitmentCardBody* commitmentBody(const QString& commitmentId) const;
    GoalFormTextField* noteField() const { return note_; }
    QPushButton* cancelButton() const { return cancel_; }
    AppFormSubmitButton* saveButton() const { return save_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // The banner's text, empty while none is shown.
    QString errorText() const;
    bool closing() const { return closing_; }

    // Cancel, Escape and the back gesture: asks first when something changed.
    QCoro::Task<> dismiss();
    QCoro::Task<> save();
    QCoro::Task<> selectExisting(QString kind);
    QCoro::Task<> pickGoals();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void build();
    QWidget* buildHeader();
    QWidget* buildAddMenu();
    void sync();
    void syncSections(const PracticeComposerState& state);
    void syncReferences(const PracticeComposerState& state);
    void syncGoals(const PracticeComposerState& state);
    void syncBanner(const PracticeComposerState& state);
    void reveal(const PracticeComposerState& state);
    void close(std::optional<QString> entryId);
    void guardRoute();

    ProviderContainer& container_;
    std::shared_ptr<PracticeEntryComposerController> controller_;
    PracticePageOpeners::OpenLearning openLearning_;
    QPointer<QWidget> context_;
    QWidget* form_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* bannerHolder_ = nullptr;
    QString shownNotice_;
    std::exception_ptr shownError_;
    QLabel* sharedError_ = nullptr;
    QWidget* goals_ = nullptr;
    QVBoxLayout* sections_ = nullptr;
    QHash<QString, PracticeComposerSection*> sectionById_;
    QHash<QString, PracticeActionCardBody*> actionBodies_;
    QHash<QString, PracticeCommitmentCardBody*> commitmentBodies_;
    QWidget* references_ = nullptr;
    QString shownReferences_;
    QList<QPushButton*> addItems_;
    AppMenuController* addMenu_ = nullptr;
    GoalFormTextField* note_ = nullptr;
    QLabel* pendingNotice_ = nullptr;
    QPushButton* cancel_ = nullptr;
    AppFormSubmitButton* save_ = nullptr;
    QPointer<QObject> guardedRoute_;
    int shownReveal_ = 0;
    bool closing_ = false;
    bool discardOpen_ = false;
};

}  // namespace verdane
