#include "core/platform/start_up_heap.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace verdane {
namespace {

constexpr std::size_t windowBackingStore = std::size_t(1280) * 800 * 4;

struct Mapping {
    QString name;
    QString flags;
};

// The mapping that holds an address, with its name and the kernel's flags for it.
Mapping mappingOf(const void* address) {
    QFile maps(QStringLiteral("/proc/self/smaps"));
    if (!maps.open(QIODevice::ReadOnly)) {
        return {};
    }
    const auto wanted = reinterpret_cast<std::uintptr_t>(address);
    static const QRegularExpression range(QStringLiteral("^([0-9a-f]+)-([0-9a-f]+) \\S+ \\S+ \\S+ \\S+\\s*(.*)$"));
    bool inside = false;
    Mapping found;
    const QStringList lines = QString::fromLatin1(maps.readAll()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (const auto match = range.match(line); match.hasMatch()) {
            inside = match.captured(1).toULongLong(nullptr, 16) <= wanted &&
                     wanted < match.captured(2).toULongLong(nullptr, 16);
            if (inside) {
                found.name = match.captured(3);
            }
        } else if (inside && line.startsWith(QLatin1String("VmFlags:"))) {
            found.flags = line.mid(8).trimmed();
            return found;
        }
    }
    return found;
}

TEST(StartUpHeap, ServesTheFirstFramesBlocksFromHugePagesThenTrimsAsUsual) {
#ifndef __GLIBC__
    GTEST_SKIP() << "the heap is only tuned where glibc serves it";
#else
    reserveStartUpHeap();
    EXPECT_GE(mallinfo2().keepcost, std::size_t(16) << 20) << "the heap keeps the reserve as its free top";

    // A window's backing store, larger than glibc's usual threshold for a mapping of its own.
    // Its start may fall in the heap's last small pages before a huge page's boundary.
    void* volatile store = std::malloc(windowBackingStore);
    const Mapping mapping = mappingOf(static_cast<const char*>(store) + windowBackingStore - 1);
    EXPECT_EQ(mapping.name, QStringLiteral("[heap]"));
    // A kernel built without huge pages refuses the advice; the reserve serves with small pages then.
    if (QFile::exists(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"))) {
        EXPECT_TRUE(mapping.flags.split(QLatin1Char(' ')).contains(QStringLiteral("hg")))
            << mapping.flags.toStdString();
    }
    std::free(store);

    endStartUpHeapReserve();
    void* volatile top = std::malloc(windowBackingStore);
    std::free(top);
    EXPECT_LT(mallinfo2().keepcost, std::size_t(1) << 20) << "a free at the top gives the reserve back";
#endif
}

}  // namespace
}  // namespace verdane
