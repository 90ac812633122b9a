// The heap readied for the start: grown once and marked for large pages.
#include "platform/os/heap.h"
#include <QFile>
#include <QRegularExpression>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

struct Mapping
{
    std::uintptr_t inicio = 0, fim = 0;
    bool paginasGrandes = false;  // "hg" among its flags: marked for large pages
};

QList<Mapping> mappings()
{
    QList<Mapping> lista;
    QFile f(QStringLiteral("/proc/self/smaps"));
    if (!f.open(QIODevice::ReadOnly))
        return lista;
    static const QRegularExpression faixa(QStringLiteral("^([0-9a-f]+)-([0-9a-f]+) "));
    for (const QByteArray &linha : f.readAll().split('\n')) {
        const QString texto = QString::fromLatin1(linha);
        const QRegularExpressionMatch m = faixa.match(texto);
        if (m.hasMatch()) {
            lista.append({m.captured(1).toULongLong(nullptr, 16), m.captured(2).toULongLong(nullptr, 16), false});
        } else if (texto.startsWith(QLatin1String("VmFlags:")) && !lista.isEmpty()) {
            lista.last().paginasGrandes = texto.split(QLatin1Char(' ')).contains(QLatin1String("hg"));
        }
    }
    return lista;
}

// Whether the part of the block that large pages can back (from its first
// 2 MiB boundary on) lies in a mapping marked for them.
bool inMarkedMapping(const void *p, std::size_t size)
{
    const std::uintptr_t pagina = std::uintptr_t(2) << 20;
    const auto fim = reinterpret_cast<std::uintptr_t>(p) + size;
    const std::uintptr_t inicio = (reinterpret_cast<std::uintptr_t>(p) + pagina - 1) & ~(pagina - 1);
    if (inicio >= fim)
        return false;
    for (const Mapping &m : mappings())
        if (m.paginasGrandes && inicio >= m.inicio && fim <= m.fim)
            return true;
    return false;
}

} // namespace

TEST(HeapForStart, TheLargeBlocksOfTheStartComeFromARegionMarkedForLargePages)
{
    const std::size_t marcados = os::prepareHeapForStart();
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator stands in for the C library's: nothing to do.
    EXPECT_EQ(marcados, 0u);
#else
    if (!QFile::exists(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"))) {
        // A system without large pages: nothing is marked.
        EXPECT_EQ(marcados, 0u);
        EXPECT_EQ(os::prepareHeapForStart(), 0u);
        return;
    }
    ASSERT_GE(marcados, std::size_t(16) << 20);
    // A main window's image (1000x680, 4 bytes a pixel) and a maximised
    // one's on a 1920x1080 screen.
    for (const std::size_t tamanho : {std::size_t(2720000), std::size_t(8294400)}) {
        SCOPED_TRACE(tamanho);
        void *volatile bloco = std::malloc(tamanho);
        ASSERT_NE(bloco, nullptr);
        EXPECT_TRUE(inMarkedMapping(bloco, tamanho));
        std::free(bloco);
    }
#endif
    // Once per process.
    EXPECT_EQ(os::prepareHeapForStart(), 0u);
}
