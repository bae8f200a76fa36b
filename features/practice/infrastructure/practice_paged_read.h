#pragma once
// Every page of one of the service's paged lists as one consistent snapshot:
// pages of 100 from page 1, the answer numbering pages from 0, the total
// unchanged from the first page to the last and the collected count equal to
// it. Any difference fails the read before anything is stored. After the first
// page, up to three pages are in flight at once, checked in page order.
#include "core/network/api/user_api.h"
#include "core/network/snapshots/read_complete_snapshot.h"

#include <QCoroTask>

#include <chrono>
#include <vector>

namespace verdane {

inline const QString practicePagesChangedMessage = QStringLiteral("读取期间记录发生变化，请刷新；原缓存已保留");

// A GET whose data must be an object ("缺少对象数据" otherwise).
QCoro::Task<Json> getPracticeObject(UserApi api, QString path, QueryParameters query = {});
// A GET whose data must be a list of objects ("缺少列表数据" / "缺少对象数据" otherwise).
QCoro::Task<std::vector<Json>> getPracticeObjects(UserApi api, QString path, QueryParameters query = {});

// Within one complete-read limit (20 s unless given).
QCoro::Task<std::vector<Json>> readAllPracticePages(UserApi api, QString path, QueryParameters query,
                                                    std::chrono::milliseconds limit = kCompleteReadLimit);

}  // namespace verdane
