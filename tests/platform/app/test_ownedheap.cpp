// The heap of a process that owns it: it grows at once by its reserve, which the kernel is told
// it may back with huge pages, large blocks come from it rather than from mappings of their own,
// and what is freed stays for the next allocations.

#include "platform/app/OwnedHeap.h"

#include <QFile>
#include <QtTest>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include <unistd.h>

namespace {

struct HeapMapping {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    bool hugePages = false; // advised to take huge pages
};

// The heap's mappings, as the kernel lists them.
std::vector<HeapMapping> heapMappings()
{
    std::vector<HeapMapping> heap;
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return heap;
    bool inHeap = false;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() >= 5 && words[0].contains('-') && !words[0].endsWith(':')) {
            inHeap = words.size() >= 6 && words[5] == "[heap]";
            if (inHeap) {
                const QList<QByteArray> range = words[0].split('-');
                heap.push_back({std::uintptr_t(range[0].toULongLong(nullptr, 16)),
                                std::uintptr_t(range[1].toULongLong(nullptr, 16)), false});
            }
        } else if (inHeap && words.value(0) == "VmFlags:") {
            heap.back().hugePages = words.contains("hg");
        }
    }
    return heap;
}

} // namespace

class TestOwnedHeap : public QObject {
    Q_OBJECT

private slots:
    void heapReservedForHugePagesAndKept()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the sanitizer's allocator has no heap of the C library's to set");
#endif
        app::ConfigureOwnedHeap(app::TArenas::One);
        app::ConfigureOwnedHeap(app::TArenas::One); // a second call changes nothing
        const std::vector<HeapMapping> heap = heapMappings();
        QVERIFY(!heap.empty());
        std::uintptr_t advised = 0;
        for (const HeapMapping &mapping : heap)
            if (mapping.hugePages)
                advised += mapping.end - mapping.begin;
        QVERIFY2(advised >= std::uintptr_t(500) << 20, qPrintable(QString::number(advised >> 20) + " MiB advised"));

        const auto top = reinterpret_cast<std::uintptr_t>(sbrk(0));
        void *block = std::malloc(std::size_t(20) << 20);
        asm volatile("" : : "r"(block) : "memory");
        const auto at = reinterpret_cast<std::uintptr_t>(block);
        QVERIFY2(at >= heap.front().begin && at < top, "a 20 MiB block was mapped apart");
        std::free(block);
        QCOMPARE(reinterpret_cast<std::uintptr_t>(sbrk(0)), top); // neither grown nor given back
    }
};

QTEST_GUILESS_MAIN(TestOwnedHeap)
#include "test_ownedheap.moc"
