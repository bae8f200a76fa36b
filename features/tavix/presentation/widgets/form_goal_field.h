#pragma once
// The input of a GOAL field: a tile that opens the picker of the user's goals
// in progress, the note that the answer keeps a snapshot, a clear button and
// the error text. The answer is {"goalId", "title"} of the chosen goal, or
// null once cleared. A goal chosen after the account changed is dropped.
#include "core/platform/owned_tasks.h"
#include "features/tavix/domain/entities/tavix_goal_answer.h"

#include <QCoroTask>

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;

namespace verdane {

class AppAdaptiveSelectorTile;
class UserApi;
struct FormGoalPage;

class FormGoalField : public QWidget {
    Q_OBJECT
public:
    using OnChanged = std::function<void(const std::optional<TavixGoalAnswer>&)>;
    FormGoalField(std::optional<TavixGoalAnswer> value, bool enabled, OnChanged onChanged,
                  std::optional<QString> errorText = std::nullopt, QWidget* parent = nullptr);
    void setErrorText(const std::optional<QString>& errorText);
    // Opens the picker (an enabled field only) and takes its choice.
    QCoro::Task<> choose();
    AppAdaptiveSelectorTile* tile() const { return tile_; }
    QString tileText() const;
    QPushButton* clearButton() const { return clear_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void sync();

    std::optional<TavixGoalAnswer> value_;
    bool enabled_;
    OnChanged onChanged_;
    AppAdaptiveSelectorTile* tile_ = nullptr;
    QLabel* flag_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* expand_ = nullptr;
    QPushButton* clear_ = nullptr;
    QLabel* error_ = nullptr;
    OwnedTasks tasks_;
};

// The picker's content, shown in the app's dialog: a paged list of the goals
// in progress; a tap closes the dialog with {goalId, title}.
class FormGoalPicker : public QWidget {
    Q_OBJECT
public:
    using Loader = std::function<QCoro::Task<FormGoalPage>(int page)>;
    // `context` gives the language: the picker is built before it is placed.
    FormGoalPicker(Loader loader, std::optional<QString> currentGoalId, const QWidget* context);
    QListWidget* list() const { return list_; }
    QCoro::Task<> loadNext();
    // Closes the dialog without a choice.
    void reject();
    // The list fills the dialog: the picker asks for its full size at every width.
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return false; }

    // The picker inside the app's dialog, 640 by 600 at most, 16 from the window's edges.
    static QWidget* dialog(Loader loader, std::optional<QString> currentGoalId, QWidget* context);

private:
    Loader loader_;
    std::optional<QString> currentGoalId_;
    QString noGoalsText_;
    QListWidget* list_ = nullptr;
    QLabel* state_ = nullptr;
    QPushButton* retry_ = nullptr;
    int nextPage_ = 1;
    bool last_ = false;
    bool loading_ = false;
    OwnedTasks tasks_;
};

}  // namespace verdane
