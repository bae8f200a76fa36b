#pragma once
// A record a seed partner shared with the user, read-only: title, time,
// description, seed and goal names, and its images.
#include "core/json/json.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>

class QVBoxLayout;

namespace verdane {

class PersonalClient;
class ProviderContainer;

class SharedSeedActionPage : public QWidget {
    Q_OBJECT
public:
    SharedSeedActionPage(ProviderContainer& container, QString actionId, QWidget* parent = nullptr);

    QCoro::Task<> reload();
    // The seed names of a record, plain ones first, joined with "、"; throws on a list of the wrong shape.
    static QString seedNames(const Json& record);

private:
    void showRecord(const Json& record);
    void showState(QWidget* view);

    std::shared_ptr<PersonalClient> api_;
    QString actionId_;
    QVBoxLayout* content_ = nullptr;
    int reads_ = 0;
};

}  // namespace verdane
