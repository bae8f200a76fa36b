#pragma once
// This process's TCP connections as the kernel lists them: which connections
// the bridge keeps open, seen from outside the library.
#include <set>

namespace verdane::test {

// The local ports of this process's established connections to `serverPort`.
std::set<int> establishedClientPorts(int serverPort);

}  // namespace verdane::test
