#pragma once
// The tag manager: the built-in tags (locked) and the user's own, searched by
// their shown names; new, rename and delete through the journaled tag writes,
// and the tag write still pending or refused with its recovery. Changes need
// the service's limits, and wait while a tag write is pending.
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"
#include "features/inspirations/domain/inspiration_entities.h"
#include "features/inspirations/domain/inspiration_pending_write.h"

#include <QCoroTask>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

namespace verdane {

class InspirationPageActions;

class InspirationTagsView : public QWidget {
    Q_OBJECT
public:
    explicit InspirationTagsView(ProviderContainer& container, QWidget* parent = nullptr);

    bool busy() const { return busy_; }
    const std::vector<InspirationTag>& tags() const { return tags_; }
    // A new tag may be made: not busy, limits known, nothing pending, room left.
    bool canAdd() const;

Q_SIGNALS:
    void finished();

private:
    QCoro::Task<> load(bool clearError = true);
    QCoro::Task<> run(std::function<QCoro::Task<>()> action);
    QCoro::Task<> name(std::optional<InspirationTag> tag);
    QCoro::Task<> remove(InspirationTag tag);
    void render();
    QWidget* customRow(const InspirationTag& tag, bool changeable);
    bool shown(const InspirationTag& tag) const;
    qsizetype customCount() const;

    std::shared_ptr<InspirationPageActions> actions_;
    std::vector<InspirationTag> tags_;
    std::vector<InspirationPendingWrite> pending_;
    std::optional<InspirationMetadata> metadata_;
    std::exception_ptr error_;
    bool busy_ = true;
    QLineEdit* search_ = nullptr;
    QWidget* body_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* ok_ = nullptr;
    OwnedTasks tasks_;
};

// The name of a new or renamed tag: required, at most `limit` code points
// once trimmed; closes with the trimmed name.
class InspirationTagNameForm : public QWidget {
    Q_OBJECT
public:
    InspirationTagNameForm(std::optional<QString> initial, qint64 limit, QWidget* parent = nullptr);

    // The check's message for the present name, or none.
    std::optional<QString> problem() const;
    void save();

private:
    void refresh();

    qint64 limit_;
    bool submitted_ = false;
    QLineEdit* name_ = nullptr;
    QLabel* counter_ = nullptr;
    QLabel* check_ = nullptr;
};

// Ends with the trimmed name, or none when cancelled.
QCoro::Task<std::optional<QString>> askInspirationTagName(QWidget* context, std::optional<QString> initial,
                                                          qint64 limit);

}  // namespace verdane
