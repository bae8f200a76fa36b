#pragma once
// "Edit plan": a started or draft plan's name and daily time points. An
// active plan's existing times can only move; a draft's can be added and
// removed. On success the page closes with the updated plan.
#include "features/practice/domain/practice_plan.h"
#include "features/practice/domain/practice_plan_slot.h"
#include "features/practice/domain/practice_type.h"
#include "features/practice/presentation/widgets/practice_page_parts.h"

#include <QCoroTask>

#include <exception>
#include <optional>
#include <vector>

class QLineEdit;

namespace verdane {

class ProviderContainer;

class PracticePlanEditor : public PracticeColumnPage {
    Q_OBJECT
public:
    PracticePlanEditor(ProviderContainer& container, PracticeType type, PracticePlan plan,
                       std::optional<QString> configurationVersionId = std::nullopt, QWidget* parent = nullptr);

    const std::vector<PracticePlanSlot>& slots() const { return slots_; }
    QLineEdit* nameField() const { return name_; }
    QString errorText() const;
    bool saving() const { return saving_; }
    void addTime();
    void removeTime(int index);
    void setTime(int index, int hour, int minute);
    QCoro::Task<> changeTime(int index);
    QCoro::Task<> save();

protected:
    void render() override;

private:
    ProviderContainer& container_;
    PracticeType type_;
    PracticePlan plan_;
    QString fixedStep_;
    std::vector<PracticePlanSlot> slots_;
    qint64 day_ = 0;
    std::optional<QString> configurationVersionId_;
    QString orderingMode_;
    bool saving_ = false;
    std::optional<QString> message_;
    std::exception_ptr error_;
    QLineEdit* name_ = nullptr;
};

}  // namespace verdane
