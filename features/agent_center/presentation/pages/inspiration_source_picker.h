#pragma once
// The page on which the user chooses the records an inspiration assistant may
// read with the first message: one module at a time, searched and paged; the
// selection across modules, at most the agent's limit, is the result of "done".
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"
#include "features/agent_center/domain/entities/ai_agent_entities.h"
#include "features/agent_center/domain/entities/ai_context_source.h"

#include <QCoroTask>
#include <QVariant>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

class QLabel;

namespace verdane {

// The markdown excerpt of an inspiration's preview; the plain text until the inspirations feature gives its own.
using InspirationExcerptBuilder = std::function<QWidget*(const QString& markdown, QWidget* parent)>;
extern const Provider<InspirationExcerptBuilder> inspirationExcerptProvider;

class InspirationSourcePicker : public QWidget {
    Q_OBJECT
public:
    InspirationSourcePicker(ProviderContainer& container, AiAgent agent, QList<AiContextReference> initial,
                            QWidget* parent = nullptr);
    ~InspirationSourcePicker() override;

    // The result of "done", as the page is closed with it.
    static QVariant resultOf(const QList<AiContextReference>& references);
    static QList<AiContextReference> referencesOf(const QVariant& result);

    const QList<AiContextReference>& selected() const { return selected_; }
    const QList<AiContextSource>& records() const { return records_; }
    bool loading() const { return loading_; }
    bool hasMore() const { return hasMore_; }
    const QString& module() const { return module_; }
    QPushButton* doneButton() const { return done_; }
    QLineEdit* searchField() const { return search_; }

    QCoro::Task<> load(bool reset = false);
    void toggle(const AiContextReference& reference, bool ticked);
    void setModule(const QString& module);
    QCoro::Task<> chooseModule();

protected:
    bool event(QEvent* event) override;

private:
    void render();
    void userChanged();
    QString moduleLabel(const QString& module) const;
    // Keeps the done button above `snackBar` while it is shown.
    void liftAbove(QWidget* snackBar);
    void setLift(int lift);

    ProviderContainer& container_;
    AiAgent agent_;
    QString module_;
    QList<AiContextReference> selected_;
    QList<AiContextSource> records_;
    QString cursor_;
    QString query_;
    bool loading_ = false;
    bool hasMore_ = false;
    std::exception_ptr failure_;
    qint64 generation_ = 0;
    QString userId_;
    QWidget* bar_ = nullptr;
    QLabel* hint_ = nullptr;
    QWidget* searchButton_ = nullptr;
    QLineEdit* search_ = nullptr;
    QWidget* moduleTile_ = nullptr;
    QVBoxLayout* listColumn_ = nullptr;
    QWidget* list_ = nullptr;
    QPushButton* done_ = nullptr;
    QVBoxLayout* bodyColumn_ = nullptr;
    int lift_ = 0;
    const QObject* liftedBy_ = nullptr;
    ProviderSubscription user_;
    OwnedTasks tasks_;
};

}  // namespace verdane
