// Speeds of the line files: how loading compares with merely reading the bytes,
// what a sorted list costs, and how a lookup scales. Figures only.
#include "core/codepage.h"
#include "core/linelist.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <memory>

using kelvane::LineList;

namespace {

struct Files
{
    QTemporaryDir dir;
    std::map<int, QString> unsorted; // by size in MB, lines in random order
    std::map<int, qint64> bytes;
    QString sorted10; // the 10 MB file as a sorted list writes it
};
Files *files = nullptr;

// Roughly 50 bytes, like an address typed or bookmarked; some with Cyrillic words.
QByteArray addressLine(QRandomGenerator &rng)
{
    static const char *const words[] = { "news",  "mail",  "shop",   "forum", "wiki",
                                         "maps",  "video", "blog",   "docs",  "music",
                                         "sport", "radio", "travel", "bank",  "auto" };
    static const QByteArray cyrillic[] = {
        kelvane::codepage::encode(u"новости"), kelvane::codepage::encode(u"Погода"),
        kelvane::codepage::encode(u"каталог"), kelvane::codepage::encode(u"ТОВАРЫ"),
        kelvane::codepage::encode(u"форум"),
    };
    const auto word = [&] { return QByteArray(words[rng.bounded(int(std::size(words)))]); };
    QByteArray line = "http://";
    if (rng.bounded(3) == 0)
        line += "www.";
    line += word() + QByteArray::number(rng.bounded(1000)) + ".ru/" + word() + '/';
    if (rng.bounded(5) == 0)
        line += cyrillic[rng.bounded(int(std::size(cyrillic)))] + '/';
    line += "page" + QByteArray::number(rng.bounded(100000))
        + ".html?id=" + QByteArray::number(rng.bounded(1000000));
    return line;
}

bool writeFile(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool makeFiles(Files &f)
{
    if (!f.dir.isValid())
        return false;
    QRandomGenerator rng(20240501);
    for (const int mb : { 1, 10, 50 }) {
        // 20,000 lines to the megabyte or so: 10 MB is 200,000 lines.
        const int lines = mb * 20000;
        QByteArray data;
        data.reserve(qsizetype(mb) * 1100 * 1024);
        for (int i = 0; i < lines; ++i)
            data += addressLine(rng) + "\r\n";
        const QString path = f.dir.filePath(QStringLiteral("unsorted-%1mb.kvn").arg(mb));
        if (!writeFile(path, data))
            return false;
        f.unsorted[mb] = path;
        f.bytes[mb] = data.size();
        std::fprintf(stderr, "%d MB file: %d lines, %lld bytes\n", mb, lines,
                     static_cast<long long>(data.size()));
    }
    LineList sorted(LineList::Order::Sorted);
    sorted.load(f.unsorted[10]);
    f.sorted10 = f.dir.filePath(QStringLiteral("sorted-10mb.kvn"));
    sorted.save(f.sorted10);
    return true;
}

void BM_ReadAll(benchmark::State &state)
{
    const int mb = int(state.range(0));
    for (auto _ : state) {
        QFile file(files->unsorted[mb]);
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("cannot open");
        QByteArray data = file.readAll();
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(state.iterations() * files->bytes[mb]);
}
BENCHMARK(BM_ReadAll)->ArgName("MB")->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

void BM_LoadUnsorted(benchmark::State &state)
{
    const int mb = int(state.range(0));
    LineList list;
    for (auto _ : state) {
        list.load(files->unsorted[mb]);
        benchmark::DoNotOptimize(list.count());
    }
    state.SetBytesProcessed(state.iterations() * files->bytes[mb]);
    state.counters["lines"] = double(list.count());
}
BENCHMARK(BM_LoadUnsorted)->ArgName("MB")->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

void BM_LoadSorted_FileInOrder(benchmark::State &state)
{
    LineList list(LineList::Order::Sorted);
    for (auto _ : state) {
        list.load(files->sorted10);
        benchmark::DoNotOptimize(list.count());
    }
    state.SetBytesProcessed(state.iterations() * files->bytes[10]);
}
BENCHMARK(BM_LoadSorted_FileInOrder)->Unit(benchmark::kMillisecond);

void BM_LoadSorted_FileUnsorted(benchmark::State &state)
{
    LineList list(LineList::Order::Sorted);
    for (auto _ : state) {
        list.load(files->unsorted[10]);
        benchmark::DoNotOptimize(list.count());
    }
    state.SetBytesProcessed(state.iterations() * files->bytes[10]);
}
BENCHMARK(BM_LoadSorted_FileUnsorted)->Unit(benchmark::kMillisecond);

// The whole save: joining, writing a temporary file, syncing it and renaming.
void BM_Save(benchmark::State &state)
{
    LineList list;
    list.load(files->unsorted[10]);
    const QString out = files->dir.filePath(QStringLiteral("saved.kvn"));
    for (auto _ : state)
        list.save(out);
    state.SetBytesProcessed(state.iterations() * files->bytes[10]);
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

// The part of a save that is ours, without the disk.
void BM_JoinLines(benchmark::State &state)
{
    LineList list;
    list.load(files->unsorted[10]);
    for (auto _ : state) {
        QByteArray data = LineList::joinLines(list.lines());
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(state.iterations() * files->bytes[10]);
}
BENCHMARK(BM_JoinLines)->Unit(benchmark::kMillisecond);

// A miss that runs through every line, each sharing a long prefix with the text.
void BM_FindMiss(benchmark::State &state)
{
    LineList list;
    for (int i = 0; i < 100000; ++i)
        list.add("http://www.example.ru/page/" + QByteArray::number(i).rightJustified(6, '0'));
    const QByteArray text = "http://www.example.ru/page/zzzzzz";
    for (auto _ : state)
        benchmark::DoNotOptimize(list.find(text));
    state.SetItemsProcessed(state.iterations() * list.count());
}
BENCHMARK(BM_FindMiss)->Unit(benchmark::kMicrosecond);

// Every name has the length of the one asked for, so each is compared in full.
void BM_ValueOfMiss(benchmark::State &state)
{
    LineList list;
    for (int i = 0; i < 100000; ++i)
        list.add("option.name." + QByteArray::number(i).rightJustified(6, '0') + "=value");
    const QByteArray name = "option.name.zzzzzz";
    for (auto _ : state)
        benchmark::DoNotOptimize(list.valueOf(name));
    state.SetItemsProcessed(state.iterations() * list.count());
}
BENCHMARK(BM_ValueOfMiss)->Unit(benchmark::kMicrosecond);

// The history as a page window keeps it: an address added after every equal one has gone.
// "new" adds an address the list does not hold (and takes it out again, from the end);
// "revisited" adds the oldest one again, which goes from the front to the end.
LineList *historyOf(int lines)
{
    auto *list = new LineList;
    for (int i = 0; i < lines; ++i)
        list->add("http://127.0.0.1:8002/204?" + QByteArray::number(i));
    return list;
}

void BM_AddReplacingNew(benchmark::State &state)
{
    std::unique_ptr<LineList> list(historyOf(int(state.range(0))));
    const QByteArray address = "http://127.0.0.1:8002/204?new";
    for (auto _ : state) {
        benchmark::DoNotOptimize(list->addReplacing(address));
        list->remove(list->count() - 1);
    }
}
BENCHMARK(BM_AddReplacingNew)
    ->ArgName("lines")
    ->Arg(10)
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);

void BM_AddReplacingRevisited(benchmark::State &state)
{
    std::unique_ptr<LineList> list(historyOf(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(list->addReplacing(QByteArray(list->get(0))));
}
BENCHMARK(BM_AddReplacingRevisited)
    ->ArgName("lines")
    ->Arg(10)
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Sorted lists collate as the system does, read at the first use; the bookmarks are
    // Russian.
    qunsetenv("LC_ALL");
    qputenv("LC_COLLATE", "ru_RU.UTF-8");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Files f;
    if (!makeFiles(f)) {
        std::fprintf(stderr, "cannot write the files to measure\n");
        return 1;
    }
    files = &f;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
