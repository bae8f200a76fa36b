#pragma once
// What the offline queue puts into the features below it when the app builds
// its container: the action, commitment and goal repositories wrapped with the
// queue for a signed-in user, the queue banner and page on the home page,
// which home records are still queued, the edit action dialog's way into the
// queue, and the record views that read their caches again when records leave
// the queue.
namespace verdane {

class ContainerWiring;

void offlineRecordsWiring(ContainerWiring& wiring);

}  // namespace verdane
