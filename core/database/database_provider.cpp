/*
 * Creates the database object over the documents folder when the provider's function runs, and
 * registers its closing with the container's disposal.
 */
#include "core/database/database_provider.h"

namespace verdane {
namespace {

// Prepares the lazy connection; opens nothing.
DatabaseConnection openConnection() { return DatabaseConnection::inDocuments(); }

}  // namespace

const Provider<AppDatabase> databaseProvider{"databaseProvider", [](Ref& ref) {
                                                 auto database = std::make_shared<AppDatabase>(openConnection());
                                                 // The hook holds a weak pointer so that it does not
                                                 // itself keep the database alive; if the object is
                                                 // already gone, there is nothing to close.
                                                 ref.onDispose([weak = std::weak_ptr<AppDatabase>(database)] {
                                                     if (auto alive = weak.lock()) {
                                                         alive->close();
                                                     }
                                                 });
                                                 return database;
                                             }};

}  // namespace verdane
