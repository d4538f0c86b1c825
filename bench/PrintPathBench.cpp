// The main job against its floor: `zqspool print` of a 30-page text file (60
// lines a page) at normal (300 dpi) and high (600 dpi) quality on a printer
// whose port has no monitor, against compressing the same 30 page rasters
// with zlib at level 1 alone, the work each page needs whatever else the path
// does. Both are timed by hand: the print as the wall time of the zqspool
// process, the floor as the time spent in deflate only (the rasters are
// decoded from the job's own PNGs band by band, untimed). The ratio of the two
// is the path's overhead; the print reports the process's peak memory
// (ru_maxrss) beside one page raster of the rasterising engine and one band.
// Beside them, one page of a square photo-like picture (400 x 400 dots of
// noise) fitted to the page at 600 and 1200 dpi, its time and peak memory
// against the same raster and band figures: a picture is drawn band by band,
// however large it prints.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <png.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/DevMode.h"
#include "tests/support/TestSupport.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The document's pages: 30, or ZQ_BENCH_PAGES (1 to 30) for a quick run that
// only shows the figures come out (the check of the figures script).
const int kPages = [] {
    const char* pages = std::getenv("ZQ_BENCH_PAGES");
    const int asked = pages ? std::atoi(pages) : 0;
    return asked >= 1 && asked <= 30 ? asked : 30;
}();
constexpr int kLinesPerPage = 60;
constexpr std::size_t kLineChars = 70;
constexpr unsigned kBandRows = 64;
constexpr unsigned kRenderMargin = 8;
constexpr unsigned kEnginePixelBytes = 4;
constexpr std::uint32_t kRecordPngData = 2;
constexpr std::size_t kRecordHeaderBytes = 16;
constexpr char kPrinter[] = "Print Bench";
constexpr const char* kQualities[] = {"normal", "high"};
constexpr std::uint32_t kPictureSide = 400;

// The paper the picture prints on: the printer's own (Letter), or the paper
// ZQ_BENCH_PICTURE_PAPER names as print's --paper takes it, for a quick run
// on a smaller sheet (the check of the figures script prints it on A5).
std::vector<std::string> WithPicturePaper(std::vector<std::string> print)
{
    if (const char* paper = std::getenv("ZQ_BENCH_PICTURE_PAPER"); paper && *paper)
        print.insert(print.end(), {"--paper", paper});
    return print;
}

// A process run to its end: exit status, wall time and peak memory.
struct Run {
    int status = -1;
    double seconds = 0;
    double cpuSeconds = 0;
    long maxRssKiB = 0;
};

double Seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

Run SpawnAndWait(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Run run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return run;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.maxRssKiB = usage.ru_maxrss;
    run.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    return run;
}

bool WriteAll(int fd, const void* data, std::size_t size)
{
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, void* data, std::size_t size)
{
    auto* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, p, size);
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A child's peak memory counts what the process held before its exec, so the
// print is started by a small process forked before the benchmark holds any
// pages: it runs one command line per request and answers its Run.
class Spawner {
public:
    Spawner()
    {
        int requests[2], answers[2];
        if (::pipe(requests) != 0 || ::pipe(answers) != 0)
            throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(requests[1]);
            ::close(answers[0]);
            Serve(requests[0], answers[1]);
            ::_exit(0);
        }
        ::close(requests[0]);
        ::close(answers[1]);
        requests_ = requests[1];
        answers_ = answers[0];
    }
    ~Spawner()
    {
        ::close(requests_);
        ::close(answers_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    Spawner(const Spawner&) = delete;
    Spawner& operator=(const Spawner&) = delete;

    // The command runs with the system root of the benchmark, which was set
    // after the spawner was forked.
    Run Start(const std::vector<std::string>& args) const
    {
        std::string request = std::string("ZQ_SYSTEM_ROOT=") + std::getenv("ZQ_SYSTEM_ROOT") + '\0';
        for (const std::string& a : args)
            request += a + '\0';
        const std::uint32_t size = static_cast<std::uint32_t>(request.size());
        Run run;
        if (!WriteAll(requests_, &size, sizeof size) || !WriteAll(requests_, request.data(), size) ||
            !ReadAll(answers_, &run, sizeof run))
            throw std::runtime_error("the spawner is gone");
        return run;
    }

private:
    static void Serve(int requests, int answers)
    {
        std::uint32_t size = 0;
        while (ReadAll(requests, &size, sizeof size)) {
            std::string request(size, '\0');
            if (!ReadAll(requests, request.data(), size))
                return;
            std::vector<std::string> args;
            for (std::size_t at = 0; at < request.size();) {
                const std::size_t end = request.find('\0', at);
                args.push_back(request.substr(at, end - at));
                at = end + 1;
            }
            const std::size_t equals = args.front().find('=');
            ::setenv(args.front().substr(0, equals).c_str(), args.front().substr(equals + 1).c_str(), 1);
            args.erase(args.begin());
            const Run run = SpawnAndWait(args);
            if (!WriteAll(answers, &run, sizeof run))
                return;
        }
    }

    pid_t pid_ = -1;
    int requests_ = -1;
    int answers_ = -1;
};

void MustRun(const std::vector<std::string>& args)
{
    const zq::test::ProcessResult result = zq::test::RunProgram(args.front(), {args.begin() + 1, args.end()});
    if (result.exitCode != 0)
        throw std::runtime_error(args.front() + " failed: " + result.err);
}

// Lines of words, each page ending in a form feed.
std::string Document()
{
    static constexpr const char* kWords[] = {"the",  "quick", "brown",   "fox",    "jumps",  "over",
                                             "lazy", "dog",   "print",   "page",   "driver", "raster",
                                             "band", "spool", "monitor", "server", "job",    "queue"};
    std::uint32_t seed = 1;
    std::string text;
    for (int page = 0; page < kPages; ++page) {
        for (int line = 0; line < kLinesPerPage; ++line) {
            std::string words;
            while (words.size() < kLineChars) {
                seed = seed * 1103515245u + 12345u;
                words += std::string(kWords[(seed >> 16) % std::size(kWords)]) + " ";
            }
            words.pop_back();
            text += words + (line + 1 < kLinesPerPage ? "\n" : page + 1 < kPages ? "\f" : "\n");
        }
    }
    return text;
}

// The PNG data records of a job record stream.
std::vector<std::string> PngPages(const std::string& stream)
{
    std::vector<std::string> pages;
    std::size_t at = 0;
    while (at + kRecordHeaderBytes <= stream.size()) {
        std::uint32_t type = 0, size = 0;
        std::memcpy(&type, stream.data() + at + 4, 4);
        std::memcpy(&size, stream.data() + at + 8, 4);
        at += kRecordHeaderBytes;
        if (type == kRecordPngData)
            pages.push_back(stream.substr(at, size));
        at += size;
    }
    return pages;
}

// A square picture of noise, as a photograph compresses: 8-bit RGB.
std::vector<unsigned char> NoisePicture()
{
    std::vector<unsigned char> pixels(std::size_t{kPictureSide} * kPictureSide * 3);
    std::uint32_t seed = 7;
    for (unsigned char& value : pixels) {
        seed = seed * 1103515245u + 12345u;
        value = static_cast<unsigned char>(seed >> 16);
    }
    return pixels;
}

// A DEVMODE of the public fields alone that names the resolution.
void WriteResolutionDevMode(const fs::path& file, SHORT dpi)
{
    DEVMODEW devMode{};
    devMode.dmSize = sizeof(DEVMODEW);
    devMode.dmFields = DM_PRINTQUALITY;
    devMode.dmPrintQuality = dpi;
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(&devMode), sizeof(devMode));
}

// A system root with the sample printer on the port FILE: (no monitor), the
// document, and the pages each quality prints it on.
struct PrintMachine {
    Spawner spawner;
    zq::test::ScopedSystemRoot root;
    zq::test::ScopedTempDir work;
    fs::path document = work.path() / "document.txt";
    fs::path picture = work.path() / "picture.png";
    std::vector<std::string> pages[2];
    long baseRssKiB = 0;

    PrintMachine()
    {
        MustRun({ZQ_SPOOL_PATH, "init"});
        const fs::path driver = root.path() / "c" / "ORVIX" / "Driver";
        fs::create_directories(driver);
        for (const char* library : {"libZQUmrPng64.so", "libzqrasterengine.so"})
            fs::copy_file(fs::path(ZQ_BUILD_LIB_DIR) / library, driver / library);
        MustRun({"/bin/bash", ZQ_SAMPLES_DIR "/driver/make-resource-file.sh", ZQ_SAMPLES_DIR "/driver/ZQDemo.tables",
                 (driver / "ZQDemo.res").string()});
        std::ofstream(driver / "ZQUnivDDI.ini") << "[CommonDrvInfo]\nPNGUMRModule=libZQUmrPng64.so\n"
                                                   "IMMDModule=libzqrasterengine.so\n[DependDrvInfo]\n"
                                                   "BinaryResFileID000=ZQDemo.res\n";
        MustRun({ZQ_SPOOL_PATH, "add-printer", kPrinter, "--driver", "ORVIX Universal Driver", "--port",
                 "FILE:", "--data-file", "C:\\ORVIX\\Driver\\ZQUnivDDI.ini"});
        std::ofstream(document, std::ios::binary) << Document();
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = image.height = kPictureSide;
        image.format = PNG_FORMAT_RGB;
        if (!png_image_write_to_file(&image, picture.c_str(), 0, NoisePicture().data(), 0, nullptr))
            throw std::runtime_error("the picture cannot be written");
        for (int quality = 0; quality < 2; ++quality) {
            const fs::path kept = work.path() / "job.bin";
            MustRun({ZQ_SPOOL_PATH, "print", kPrinter, document.string(), "--quality", kQualities[quality],
                     "--keep-spool", kept.string()});
            std::ifstream in(kept, std::ios::binary);
            pages[quality] = PngPages(std::string(std::istreambuf_iterator<char>(in), {}));
            if (pages[quality].size() != static_cast<std::size_t>(kPages))
                throw std::runtime_error("the job did not print " + std::to_string(kPages) + " pages");
            DropSpooledJobs();
        }
        baseRssKiB = spawner.Start({ZQ_SPOOL_PATH, "list"}).maxRssKiB;
    }

    // Jobs on a port without a monitor stay queued; their files would fill
    // the disk over the runs.
    void DropSpooledJobs() const
    {
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(root.path() / "spool", ec)) {
            if (entry.is_regular_file(ec))
                fs::remove(entry.path(), ec);
        }
    }
};

PrintMachine& Machine()
{
    static PrintMachine machine;
    return machine;
}

// Width and height of a PNG from its header.
void PngSize(const std::string& png, std::uint32_t* width, std::uint32_t* height)
{
    const auto* b = reinterpret_cast<const unsigned char*>(png.data());
    *width = (std::uint32_t{b[16]} << 24) | (b[17] << 16) | (b[18] << 8) | b[19];
    *height = (std::uint32_t{b[20]} << 24) | (b[21] << 16) | (b[22] << 8) | b[23];
}

// The counters of a print: its CPU time and peak memory beside the memory of
// any zqspool process, one page raster of the rasterising engine and one band
// for pages the size of `page`.
void ReportPrint(benchmark::State& state, double cpu, long peakKiB, const std::string& page)
{
    std::uint32_t width = 0, height = 0;
    PngSize(page, &width, &height);
    const double rowBytes = double(width + 2 * kRenderMargin) * kEnginePixelBytes;
    constexpr double kMiB = 1024.0 * 1024.0;
    // CPU seconds beside the wall time: the machine is shared, and the two
    // benchmarks' CPU times compare with less of its noise.
    state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["peak_MiB"] = peakKiB / 1024.0;
    state.counters["base_MiB"] = Machine().baseRssKiB / 1024.0;
    state.counters["raster_MiB"] = rowBytes * (height + 2 * kRenderMargin) / kMiB;
    state.counters["band_MiB"] = rowBytes * kBandRows / kMiB;
}

// Times the print command once an iteration, each job dropped after it, and
// reports the counters for pages the size of `page`.
void TimePrints(benchmark::State& state, const std::vector<std::string>& print, const std::string& page)
{
    PrintMachine& machine = Machine();
    long peak = 0;
    double cpu = 0;
    for (auto _ : state) {
        const Run run = machine.spawner.Start(print);
        if (run.status != 0) {
            state.SkipWithError("zqspool print failed");
            return;
        }
        state.SetIterationTime(run.seconds);
        cpu += run.cpuSeconds;
        peak = std::max(peak, run.maxRssKiB);
        machine.DropSpooledJobs();
    }
    ReportPrint(state, cpu, peak, page);
}

void BM_PrintJob(benchmark::State& state)
{
    PrintMachine& machine = Machine();
    const int quality = static_cast<int>(state.range(0));
    TimePrints(state, {ZQ_SPOOL_PATH, "print", kPrinter, machine.document.string(), "--quality", kQualities[quality]},
               machine.pages[quality].front());
}
BENCHMARK(BM_PrintJob)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// One page of the picture at the resolution given (600 or 1200 dpi).
void BM_PrintPicture(benchmark::State& state)
{
    PrintMachine& machine = Machine();
    const auto dpi = static_cast<SHORT>(state.range(0));
    const fs::path devMode = machine.work.path() / ("dpi" + std::to_string(dpi) + ".dev");
    WriteResolutionDevMode(devMode, dpi);
    const fs::path kept = machine.work.path() / "picture-job.bin";
    MustRun(WithPicturePaper({ZQ_SPOOL_PATH, "print", kPrinter, machine.picture.string(), "--devmode", devMode.string(),
                              "--keep-spool", kept.string()}));
    std::ifstream in(kept, std::ios::binary);
    const std::vector<std::string> pages = PngPages(std::string(std::istreambuf_iterator<char>(in), {}));
    machine.DropSpooledJobs();
    if (pages.size() != 1) {
        state.SkipWithError("the picture did not print on one page");
        return;
    }
    TimePrints(
        state,
        WithPicturePaper({ZQ_SPOOL_PATH, "print", kPrinter, machine.picture.string(), "--devmode", devMode.string()}),
        pages.front());
}
BENCHMARK(BM_PrintPicture)->Arg(600)->Arg(1200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Reads a PNG row by row; every row goes to the sink with the filter byte
// (none) that precedes it in the PNG's data.
class RowReader {
public:
    explicit RowReader(const std::string& png) : png_(png) {}

    template <typename Sink>
    bool Read(Sink sink)
    {
        png_structp reader = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = reader ? png_create_info_struct(reader) : nullptr;
        if (!info) {
            png_destroy_read_struct(&reader, nullptr, nullptr);
            return false;
        }
        bool ok = false;
        if (setjmp(png_jmpbuf(reader)) == 0) {
            png_set_read_fn(reader, this, &RowReader::Feed);
            png_read_info(reader, info);
            const std::size_t rowBytes = png_get_rowbytes(reader, info);
            const png_uint_32 height = png_get_image_height(reader, info);
            std::vector<unsigned char> row(rowBytes + 1, 0);
            for (png_uint_32 y = 0; y < height; ++y) {
                png_read_row(reader, row.data() + 1, nullptr);
                sink(row.data(), row.size());
            }
            ok = true;
        }
        png_destroy_read_struct(&reader, &info, nullptr);
        return ok;
    }

private:
    static void Feed(png_structp reader, png_bytep out, size_t size)
    {
        auto* self = static_cast<RowReader*>(png_get_io_ptr(reader));
        if (self->at_ + size > self->png_.size())
            png_error(reader, "truncated");
        std::memcpy(out, self->png_.data() + self->at_, size);
        self->at_ += size;
    }

    const std::string& png_;
    std::size_t at_ = 0;
};

double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct Spent {
    double seconds = 0;
    double cpuSeconds = 0;
};

// Deflates a page's raster at level 1 (as the page writer's PNG encoder is
// set), band by band; answers the time spent in deflate.
Spent CompressPage(const std::string& png)
{
    z_stream stream{};
    if (deflateInit2(&stream, 1, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    std::vector<unsigned char> band;
    std::vector<unsigned char> out(1 << 16);
    std::chrono::steady_clock::duration spent{};
    double cpu = 0;
    const auto deflateBand = [&](int flush) {
        const double cpuStart = ThreadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        stream.next_in = band.data();
        stream.avail_in = static_cast<uInt>(band.size());
        do {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            deflate(&stream, flush);
        } while (stream.avail_out == 0);
        spent += std::chrono::steady_clock::now() - start;
        cpu += ThreadCpuSeconds() - cpuStart;
        band.clear();
    };
    unsigned rows = 0;
    RowReader reader(png);
    const bool read = reader.Read([&](const unsigned char* row, std::size_t size) {
        band.insert(band.end(), row, row + size);
        if (++rows % kBandRows == 0)
            deflateBand(Z_NO_FLUSH);
    });
    deflateBand(Z_FINISH);
    deflateEnd(&stream);
    if (!read)
        throw std::runtime_error("a page of the job does not decode");
    return {std::chrono::duration<double>(spent).count(), cpu};
}

void BM_CompressRasters(benchmark::State& state)
{
    const std::vector<std::string>& pages = Machine().pages[state.range(0)];
    double cpu = 0;
    for (auto _ : state) {
        Spent spent;
        for (const std::string& page : pages) {
            const Spent one = CompressPage(page);
            spent.seconds += one.seconds;
            spent.cpuSeconds += one.cpuSeconds;
        }
        state.SetIterationTime(spent.seconds);
        cpu += spent.cpuSeconds;
    }
    state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CompressRasters)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
