#pragma once
// The practice plugin in its two variants, one per practice type; at most one
// of them is on for a user.
#include "features/plugins/domain/app_plugin.h"
#include "features/practice/domain/practice_type.h"

namespace verdane {

class PracticePlugin : public AppPlugin {
public:
    explicit PracticePlugin(PracticeType type) : type_(type) {}

    PracticeType type() const { return type_; }
    // "six_times_book" for the standard practice, "custom_practice" otherwise.
    QString id() const override;
    QString name() const override { return QStringLiteral("ziz"); }
    QString version() const override { return QStringLiteral("1.4.3"); }
    QString description() const override;
    VerdaneIcon icon() const override;
    bool isEnabled() const override { return false; }
    std::vector<GoRoute> routes() const override { return {}; }

private:
    PracticeType type_;
};

}  // namespace verdane
