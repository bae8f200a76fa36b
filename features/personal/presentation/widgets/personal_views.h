#pragma once
// What the personal pages share: their texts, opening a page over the
// current one, the avatar of a partner card, and the small views they repeat.
#include "core/di/provider.h"
#include "core/json/json.h"

#include <QCoroTask>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace verdane {

QString personalTextOf(const QWidget* widget, const char* key);
QString personalErrorOf(const QWidget* widget, const std::exception_ptr& error);

// Pushes `page` over the current one; completes with the value it was closed with.
QCoro::Task<std::optional<QVariant>> openPersonalPage(QWidget* context, std::function<QWidget*()> page);

// A circular avatar of the given radius for an avatar object name or none;
// the profile feature, which owns avatars and their signed URLs, fills it in.
// Its default keeps the room only.
using PartnerAvatarView = std::function<QWidget*(ProviderContainer&, std::optional<QString> avatarName, double radius)>;
extern const Provider<PartnerAvatarView> partnerAvatarViewProvider;

// The page's scrolling body below its app bar: a column of at most
// `maxWidth`, centred; its layout is returned.
QVBoxLayout* personalScrollingColumn(QVBoxLayout* page, int maxWidth);
// A line of text in the theme's error colour.
QLabel* personalErrorLine(QWidget* context, const QString& text);
// The page's title bar: a back button when the route offers one, the title, and a refresh button.
QWidget* personalAppBar(const QString& title, const QString& refreshTooltip, std::function<QCoro::Task<>()> refresh,
                        QList<QWidget*> actions = {});

}  // namespace verdane
