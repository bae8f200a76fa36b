#include "core/navigation/app_local_history.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace verdane {
namespace {

struct Entry {
    int id;
    AppLocalHistory::Removed removed;
    QPointer<QWidget> layer;  // the active modal widget when the entry was added
};

// UI thread only, like the views that use it.
std::vector<Entry>& entries() {
    static std::vector<Entry> list;
    return list;
}

int nextId = 1;

}  // namespace

int AppLocalHistory::add(Removed removed) {
    const int id = nextId++;
    entries().push_back({id, std::move(removed), QApplication::activeModalWidget()});
    return id;
}

void AppLocalHistory::remove(int id) {
    auto& list = entries();
    list.erase(std::remove_if(list.begin(), list.end(), [id](const Entry& e) { return e.id == id; }), list.end());
}

bool AppLocalHistory::popTop() {
    auto& list = entries();
    if (list.empty()) {
        return false;
    }
    // A modal widget opened after the newest entry closes first.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != list.back().layer) {
        return false;
    }
    Entry top = std::move(list.back());
    list.pop_back();
    if (top.removed) {
        top.removed();
    }
    return true;
}

bool AppLocalHistory::contains(int id) {
    const auto& list = entries();
    return std::any_of(list.begin(), list.end(), [id](const Entry& e) { return e.id == id; });
}

}  // namespace verdane
