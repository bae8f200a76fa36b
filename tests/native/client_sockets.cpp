#include "tests/native/client_sockets.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace verdane::test {
namespace {

constexpr const char* kEstablished = "01";

std::set<std::string> ownSocketInodes() {
    std::set<std::string> inodes;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error && target.starts_with("socket:[") && target.ends_with("]")) {
            inodes.insert(target.substr(8, target.size() - 9));
        }
    }
    return inodes;
}

// The port of an address of /proc/net/tcp ("0100007F:1F90").
int portOfAddress(const std::string& address) {
    const size_t colon = address.rfind(':');
    return colon == std::string::npos ? -1 : std::stoi(address.substr(colon + 1), nullptr, 16);
}

}  // namespace

std::set<int> establishedClientPorts(int serverPort) {
    const std::set<std::string> inodes = ownSocketInodes();
    std::set<int> ports;
    for (const char* table : {"/proc/self/net/tcp", "/proc/self/net/tcp6"}) {
        std::ifstream file(table);
        std::string line;
        std::getline(file, line);  // column titles
        while (std::getline(file, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
            if (state == kEstablished && portOfAddress(remote) == serverPort && inodes.count(inode) > 0) {
                ports.insert(portOfAddress(local));
            }
        }
    }
    return ports;
}

}  // namespace verdane::test
