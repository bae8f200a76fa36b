#pragma once
// The read-aloud plugin: the master switch of reading texts aloud, off until
// the user turns it on.
#include "features/plugins/domain/app_plugin.h"

namespace verdane {

class ReadAloudPlugin : public AppPlugin {
public:
    QString id() const override { return plugin_ids::readAloud; }
    QString name() const override { return QStringLiteral("语音朗读"); }
    QString version() const override { return QStringLiteral("1.0.0"); }
    QString description() const override;
    VerdaneIcon icon() const override;
    bool isEnabled() const override { return false; }
    std::vector<GoRoute> routes() const override { return {}; }
};

}  // namespace verdane
