#pragma once
// The body of one commitment section of the practice entry composer: what
// the user will do next time, the action it belongs to (or none), and the
// time allowed from the save, or the deadline kept from a queued entry.
#include "features/practice/application/practice_entry_composer_controller.h"

#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;

namespace verdane {

class AppValidatedField;

class PracticeCommitmentCardBody : public QWidget {
    Q_OBJECT
public:
    // The durations offered, in minutes.
    static constexpr int durations[] = {15, 60, 180, 1440, 10080};

    PracticeCommitmentCardBody(std::shared_ptr<PracticeEntryComposerController> controller, QString commitmentId,
                               QWidget* parent = nullptr);

    const QString& commitmentId() const { return commitmentId_; }
    void sync(const PracticeComposerState& state);
    QLineEdit* contentEdit() const { return content_; }
    std::optional<QString> errorText() const;

private:
    void rebuildLinks(const PracticeComposerState& state, const PracticeCommitmentDraft& draft);
    void rebuildTiming(const PracticeCommitmentDraft& draft);

    std::shared_ptr<PracticeEntryComposerController> controller_;
    QString commitmentId_;
    QLineEdit* content_ = nullptr;
    AppValidatedField* contentCheck_ = nullptr;
    QWidget* links_ = nullptr;
    QString shownLinks_;
    QWidget* timing_ = nullptr;
    QString shownTiming_;
    bool contentMissing_ = false;
};

}  // namespace verdane
