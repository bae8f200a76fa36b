#pragma once
// An editable form for any schema the service defines, flat (v1) or grouped
// (v2): numbered cards that open and close, a progress header, the right
// control per field, inline errors, the service's refusals on their fields,
// and the answers as the user edits them. The check-in editor, the assignment
// page and the team-summary editor hold the widget and call its operations:
//
//   auto* form = new TavixDynamicForm(schema, draft, {.onChanged = saveDraft});
//   if (auto answers = form->validateAnswers(false)) submit(*answers);
//   else if (auto issue = tavixIssueFromServer(error, &schema)) form->showServerIssue(*issue, error);
//
// A schema that cannot be read shows only its notice and keeps the answers as
// they were given. A new schema object with the same structure (the same
// fingerprint) changes nothing; another structure re-initialises the form from
// the current draft.
#include "features/tavix/domain/tavix_answer_validation.h"
#include "features/tavix/domain/tavix_form_rules.h"

#include <QCoroTask>
#include <QHash>
#include <QIcon>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace verdane {

class TavixQuestionCard;

struct TavixDynamicFormOptions {
    bool enabled = true;
    std::function<void(const TavixAnswers&)> onChanged;
    bool requireFilledText = false;
};

class TavixDynamicForm : public QWidget {
    Q_OBJECT
public:
    TavixDynamicForm(TavixFormSchema schema, TavixAnswers initialAnswers, TavixDynamicFormOptions options = {},
                     QWidget* parent = nullptr);
    ~TavixDynamicForm() override;

    // New inputs from the parent: a schema of another fingerprint re-initialises
    // from the current draft; answers, enabled and the callback never do.
    void setSchema(TavixFormSchema schema);
    void setInitialAnswers(TavixAnswers answers) { initialAnswers_ = std::move(answers); }
    void setFormEnabled(bool enabled);
    void setOnChanged(std::function<void(const TavixAnswers&)> onChanged) { options_.onChanged = std::move(onChanged); }

    // Starts again from `answers`, or from the initial answers.
    void resetAnswers(std::optional<TavixAnswers> answers = std::nullopt);
    // The answers as typed (texts untrimmed, numbers as text); an unusable schema's answers unchanged.
    TavixAnswers currentDraftAnswers() const;
    // The sanitised answers when the draft is valid and no server issue is pending; otherwise none, with the problems shown.
    std::optional<TavixAnswers> validateAnswers(bool allowIncomplete);
    // Shows the service's refusal on its field (until the field changes) and brings the field into view.
    QCoro::Task<> showServerIssue(TavixFieldIssue issue, std::exception_ptr error);
    bool hasServerIssues() const { return !serverIssues_.isEmpty(); }
    // Validates, opens the field's card and scrolls the field 12 % down the viewport.
    QCoro::Task<> revealField(QString fieldKey, bool allowIncomplete = false);

    // What the view shows, for the pages and their tests.
    int generation() const { return generation_; }
    bool showsErrors() const { return showErrors_; }
    bool isSectionCollapsed(const QString& sectionId) const { return collapsedSections_.contains(sectionId); }
    // The error text under a field, or none.
    std::optional<QString> fieldError(const QString& fieldKey) const;
    QWidget* fieldRow(const QString& fieldKey) const { return fieldRows_.value(fieldKey); }
    TavixQuestionCard* card(const QString& sectionId) const { return cards_.value(sectionId); }
    QString progressText() const;
    // Opens the full-screen editor of a text field.
    void expandEditor(const QString& fieldKey);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void initialize(std::optional<TavixAnswers> answers);
    void build();
    void refresh();
    void notifyChanged();
    void setCollapsed(const QString& sectionId, bool collapsed);
    void toggleAll();
    QWidget* buildField(const TavixFormField& field, bool grouped);
    QWidget* buildControl(const TavixFormField& field);
    QWidget* buildChoices(const TavixFormField& field);
    bool hasExplicitEmptyText(const TavixFormField& field) const;
    void setText(const QString& fieldKey, const QString& text);

    TavixFormSchema schema_;
    TavixAnswers initialAnswers_;
    TavixDynamicFormOptions options_;
    QString fingerprint_;

    // The text of each text and number field as typed (the fields' text controllers).
    QMap<QString, QString> texts_;
    TavixAnswers answers_ = TavixAnswers::object();
    QSet<QString> collapsedSections_;
    int generation_ = 0;
    bool showErrors_ = false;
    bool lastAllowIncomplete_ = false;
    bool schemaGrouped_ = false;
    QHash<QString, TavixFieldIssue> serverIssues_;
    QHash<QString, QString> serverIssueAnswers_;
    QHash<QString, std::exception_ptr> serverIssueErrors_;

    QWidget* content_ = nullptr;  // rebuilt by each initialisation, deleted after the event that replaced it
    QVBoxLayout* layout_ = nullptr;
    QLabel* progress_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QPushButton* toggleAll_ = nullptr;
    QHash<QString, TavixQuestionCard*> cards_;
    QHash<QString, QWidget*> fieldRows_;
    QHash<QString, QLabel*> errorLabels_;
    QHash<QString, QVBoxLayout*> errorSlots_;
    QIcon expandIcon_;
    QHash<QString, QWidget*> detailButtons_;
    QHash<QString, std::function<void()>> controlSyncs_;
    QList<TavixFormSection> sections_;
};

}  // namespace verdane
