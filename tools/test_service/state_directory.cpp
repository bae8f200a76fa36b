/*
 * Saves the state documents, access token memory, serials and update key as one JSON file and puts
 * them back at start. saveIfChanged compares three version counters with those of the last write
 * and skips the work when they are equal. Otherwise it gathers all four parts and replaces the
 * file through writeDurably.
 */
#include "state_directory.h"

#include "access_tokens.h"
#include "serials.h"
#include "update_signing_key.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace verdane::test_service {
namespace {

using Json = nlohmann::ordered_json;

// Writes `text` under another name, flushes it to the disk and renames it over
// `file`, so that a stop at any moment leaves the old file or the new one whole.
void writeDurably(const std::filesystem::path& file, const std::string& text) {
    // The partial file lies in the same directory, so the rename stays within one file system,
    // where it replaces the target in one step.
    const std::filesystem::path partial = file.string() + ".partial";
    const int descriptor = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        throw std::runtime_error("cannot write " + partial.string());
    }
    // write() may take only part of the text, so the loop goes on from where it stopped.
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t step = ::write(descriptor, text.data() + written, text.size() - written);
        if (step <= 0) {
            ::close(descriptor);
            throw std::runtime_error("cannot write " + partial.string());
        }
        written += std::size_t(step);
    }
    // Flushed before the rename; otherwise a crash could leave the final name on a file whose data
    // never reached the disk.
    const bool synced = ::fsync(descriptor) == 0;
    ::close(descriptor);
    if (!synced) {
        throw std::runtime_error("cannot flush " + partial.string());
    }
    std::filesystem::rename(partial, file);
}

}  // namespace

StateDirectory::StateDirectory(std::filesystem::path directory) : directory_(std::move(directory)) {
    std::filesystem::create_directories(directory_);
}

void StateDirectory::load(ServiceState& state) {
    std::ifstream in(file());
    if (!in) {
        return;
    }
    std::stringstream text;
    text << in.rdbuf();
    try {
        const Json saved = Json::parse(text.str());
        // A missing entry reads as null here and so fails the type check, which makes the plain
        // lookups further down valid.
        if (!saved.value("documents", Json()).is_object() || !saved.value("updateKey", Json()).is_string()) {
            throw std::invalid_argument("documents or update key missing");
        }
        restoreAccessTokenMemory(saved.at("accessTokens"));
        restoreSerials(saved.at("serials"));
        UpdateSigningKey::restoreCurrent(saved["updateKey"].get<std::string>());
        state.restore(saved["documents"]);
    } catch (const std::exception& error) {
        throw std::runtime_error("the saved state " + file().string() + " cannot be used: " + error.what());
    }
}

void StateDirectory::saveIfChanged(const ServiceState& state) {
    // Held through the write as well, since two writers would share the one partial file.
    std::lock_guard lock(mutex_);
    auto [documents, documentsVersion] = state.snapshot();
    // Versions are read before the token and serial contents. A change in between lands in the
    // file under an older version, which costs one more write; the other order could miss it.
    const Versions now{documentsVersion, accessTokenMemoryVersion(), serialsVersion()};
    if (everSaved_ && now == saved_) {
        return;
    }
    const Json saved{{"documents", std::move(documents)},
                     {"accessTokens", accessTokenMemory()},
                     {"serials", serialsMemory()},
                     {"updateKey", UpdateSigningKey::current().secretKeyBase64()}};
    writeDurably(file(), saved.dump());
    // Set only after the write succeeded, so a failed one is tried again on the next call.
    saved_ = now;
    everSaved_ = true;
}

}  // namespace verdane::test_service
