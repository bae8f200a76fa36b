#pragma once
// Opening a personal feature's page as a full page over the current one, and
// the two entries of the profile page that open the seed partners and the
// AI memory.
#include "core/navigation/route_view_builder.h"

#include <QCoroTask>
#include <QPushButton>
#include <QString>

namespace verdane {

class ProviderContainer;


// Pushes the page on the router that shows `context`; completes when it is
// closed (at once when no router shows `context`).
QCoro::Task<> pushPersonalRoute(QWidget* context, RouteViewBuilder page);

// A list entry: a leading icon, the title and a chevron.
class PersonalListEntry : public QPushButton {
    Q_OBJECT
public:
    PersonalListEntry(char32_t icon, const QString& title, const QString& key, QWidget* parent = nullptr);
};

// The people-outline icon, "种子伙伴" and a chevron; opens the seed partners page.
class SeedPartnersEntry : public PersonalListEntry {
    Q_OBJECT
public:
    SeedPartnersEntry(ProviderContainer& container, QWidget* parent = nullptr);
};

// The psychology icon, "我的记忆" and a chevron; opens the AI memory page.
class UserMemoryEntry : public PersonalListEntry {
    Q_OBJECT
public:
    UserMemoryEntry(ProviderContainer& container, QWidget* parent = nullptr);
};

}  // namespace verdane
