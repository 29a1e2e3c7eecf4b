// Thumbnails through image links beside GraphicsMagick and vipsthumbnail, in
// one run pinned to one core, one thread each, the sides taking turns round
// by round (the order turned every round):
// - 100 JPEG pictures of 2000x1500 to 100 pixels: ours with the cache empty
//   (each rendered and stored) and full (read back), `gm mogrify -size
//   200x200 -thumbnail 100x100` and `vipsthumbnail -s 100` on the same files;
// - one JPEG picture of 5120x2880 to 256 pixels: ours with the cache empty,
//   `vipsthumbnail -s 256` and `gm convert -size 256x256 -thumbnail 256x256`.
// The tools run under taskset on our core with OMP_NUM_THREADS=1,
// VIPS_CONCURRENCY=1 and `-limit threads 1`; they write raw pixel files
// (PPM), as our cache stores raw rows, and the same command on a 16x16
// picture, timed in the same round, is taken off as their start-up. Before
// the race every side's thumbnails are checked: ours made and ours read back
// must be the same pixels, and every peer's must have our size and lie within
// kTolerance of ours on average (the filters differ; a wrong picture, crop or
// colour order is off by tens). Figures
// are medians in milliseconds; a ratio is the peer's time over ours (above
// 1: we are faster).
//
//   bench_thumbnails [rounds, default 5] [--ours-only]
//
// With --ours-only the peers are not run (for profiling our side alone).
#include "BenchAppl.h"
#include "BenchRounds.h"

#include "formats/CExJpegFile.h"
#include "links/CImLink.h"
#include "links/OmbrixThumbCache.h"

#include "foundation/CSpoolSys.h"
#include "foundation/UlvraSys.h"
#include "imaging/CImage.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kPictures = 100;

// Smooth light with texture and noise, different in every picture.
bool WritePicture(const fs::path& file, long width, long height, int index)
{
    CExFile* writer = NewJpegWriter(CFileSp(file.c_str()), 3);
    long err = writer->Begin(width, height, 0, 72, 72);
    std::vector<uint32_t> row(static_cast<size_t>(width));
    uint32_t seed = 12345u + uint32_t(index);
    for (long y = 0; !err && y < height; ++y) {
        for (long x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            int noise = int(seed >> 28) - 8;
            double t = std::sin(x * 0.013 + index) * std::cos(y * 0.011);
            uint32_t r = uint32_t(std::clamp(int(128 + 90 * t + noise), 0, 255));
            uint32_t g = uint32_t(std::clamp(int(x * 255 / width + noise), 0, 255));
            uint32_t b = uint32_t(std::clamp(int(y * 255 / height - 40 * t + noise), 0, 255));
            row[size_t(x)] = 0xFF000000u | r << 16 | g << 8 | b;
        }
        err = writer->WriteRow(reinterpret_cast<char*>(row.data()));
    }
    if (!err)
        err = writer->Finish();
    delete writer;
    return err == 0;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

double Milliseconds(const std::function<bool()>& op)
{
    auto start = std::chrono::steady_clock::now();
    if (!op())
        return -1;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// A thumbnail's colour, red first, three bytes a pixel.
struct SRgb {
    long width = 0, height = 0;
    std::vector<unsigned char> bytes;
};

SRgb FromImage(CImage* image)
{
    SRgb rgb;
    CImNavigator nav(image, nullptr, 1);
    if (!nav.IsValid())
        return rgb;
    const CImRowView v = nav.View();
    rgb.width = long(v.width);
    rgb.height = long(v.height);
    for (unsigned long y = 0; y < v.height; ++y)
        for (unsigned long x = 0; x < v.width; ++x) {
            const uint32_t p = v.Words(y)[x];
            rgb.bytes.insert(rgb.bytes.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
        }
    return rgb;
}

// The next number of a PPM header, past blanks and comments; -1 when there
// is none.
long PpmNumber(std::istream& in)
{
    for (int c = in.peek(); c != EOF; c = in.peek()) {
        if (c == '#')
            in.ignore(1 << 20, '\n');
        else if (std::isspace(c))
            in.get();
        else
            break;
    }
    long n = -1;
    return in >> n ? n : -1;
}

// A binary PPM of eight-bit samples; empty when it is not one.
SRgb ReadPpm(const fs::path& file)
{
    SRgb rgb;
    std::ifstream in(file, std::ios::binary);
    char magic[2] = {};
    if (!in.read(magic, 2) || magic[0] != 'P' || magic[1] != '6')
        return {};
    rgb.width = PpmNumber(in);
    rgb.height = PpmNumber(in);
    if (PpmNumber(in) != 255 || rgb.width <= 0 || rgb.height <= 0 || rgb.width > 65536 || rgb.height > 65536)
        return {};
    in.get();
    rgb.bytes.resize(size_t(rgb.width) * size_t(rgb.height) * 3);
    if (!in.read(reinterpret_cast<char*>(rgb.bytes.data()), std::streamsize(rgb.bytes.size())))
        return {};
    return rgb;
}

// The mean difference of a channel between two thumbnails, -1 when their
// sizes differ.
double MeanDifference(const SRgb& a, const SRgb& b)
{
    if (a.width != b.width || a.height != b.height || a.bytes.size() != b.bytes.size() || a.bytes.empty())
        return -1;
    double sum = 0;
    for (size_t i = 0; i < a.bytes.size(); ++i)
        sum += std::abs(int(a.bytes[i]) - int(b.bytes[i]));
    return sum / double(a.bytes.size());
}

constexpr double kTolerance = 4.0;

bool Thumbnails(const std::vector<std::string>& files, long size, unsigned char render, std::vector<SRgb>* kept = nullptr)
{
    for (const std::string& f : files) {
        CImLink link;
        link.SetFileSpec(CFileSp(f.c_str()));
        CImage* thumb = nullptr;
        long err = link.Thumbnail(thumb, size, 0, 1, 1, nullptr, nullptr, render);
        bool good = err == 0 && thumb && (long(thumb->Width()) == size || long(thumb->Height()) == size);
        if (good && kept)
            kept->push_back(FromImage(thumb));
        delete thumb;
        if (!good) {
            std::fprintf(stderr, "thumbnail of %s failed: %ld\n", f.c_str(), err);
            return false;
        }
    }
    return true;
}

bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// A peer's command over some files and the same over the tiny picture; the
// time of the second is its start-up.
struct PeerCommand {
    PeerCommand(std::string name, std::function<std::string(const std::string&)> command)
        : name(std::move(name))
        , command(std::move(command))
    {
    }
    std::string name;
    std::function<std::string(const std::string& files)> command;
    std::vector<double> times, startups;
    bool failed = false;
    double difference = -1;  // the largest mean difference from ours, checked
};

std::string Quoted(const fs::path& p)
{
    std::string quoted(1, '\'');
    quoted.append(p.string()).push_back('\'');
    return quoted;
}

// The run's folder goes however the run ends.
struct CFolderRemover {
    fs::path folder;
    ~CFolderRemover()
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const bool oursOnly = argc > 2 && std::string(argv[2]) == "--ours-only";
    const int cpu = benchrounds::PinToOneCore();
    setenv("OMP_NUM_THREADS", "1", 1);
    setenv("VIPS_CONCURRENCY", "1", 1);
    const std::string pin = cpu >= 0 ? "taskset -c " + std::to_string(cpu) + " " : "";
    UlvraSysInitialize_(0, 1);
    int status = 0;
    {
        BenchAppl appl;
        const fs::path root = fs::temp_directory_path() / ("orvane-bench-thumbnails-" + std::to_string(::getpid()));
        CFolderRemover remover { root };
        const fs::path app = root / "app", pictures = root / "pictures", big = root / "big", out = root / "out";
        for (const fs::path& p : { app / "keloos" / "data", pictures, big, out })
            fs::create_directories(p);
        // The library's texts that name its cache folder.
        std::ofstream(app / "keloos" / "data" / "ombrix.dat")
            << "orvane-resources 1\ntexts 151 {\n 0 \"\"\n 1 \"\"\n 2 \"\"\n 3 \"pictures\"\n 4 \"keloos\"\n 5 "
               "\"cache\"\n}\n";
        appl.persFolder = app.string() + "/";
        CImLink::Initialize();
        const fs::path cache = app / "keloos" / "cache";

        std::vector<std::string> files;
        std::string names;
        for (int i = 0; i < kPictures; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "picture%03d.jpg", i);
            files.push_back((pictures / name).string());
            names += std::string(" ") + name;
            if (!WritePicture(files.back(), 2000, 1500, i)) {
                std::fprintf(stderr, "cannot write %s\n", files.back().c_str());
                return 1;
            }
        }
        const fs::path bigFile = big / "big.jpg", tiny = root / "tiny.jpg";
        if (!WritePicture(bigFile, 5120, 2880, 7) || !WritePicture(tiny, 16, 16, 0)) {
            std::fprintf(stderr, "cannot write the pictures\n");
            return 1;
        }

        // mogrify puts a file's whole given path below its output folder:
        // it runs in the pictures' folder on bare names.
        const std::string tinyFolder = root.string(), tinyName = "tiny.jpg";
        std::vector<PeerCommand> many = {
            { "gm mogrify -size 200x200 -thumbnail 100x100",
                [&](const std::string& in) {
                    return pin + "gm mogrify -limit threads 1 -output-directory " + Quoted(out)
                        + " -format ppm -size 200x200 -thumbnail 100x100" + in;
                } },
            { "vipsthumbnail -s 100",
                [&](const std::string& in) {
                    return pin + "vipsthumbnail --vips-concurrency=1 -s 100 -o " + Quoted(out / "%s.ppm") + in;
                } },
        };
        std::vector<PeerCommand> one = {
            { "vipsthumbnail -s 256",
                [&](const std::string& in) {
                    return pin + "vipsthumbnail --vips-concurrency=1 -s 256 -o " + Quoted(out / "%s.ppm") + in;
                } },
            { "gm convert -size 256x256 -thumbnail 256x256",
                [&](const std::string& in) {
                    return pin + "gm convert -limit threads 1 -size 256x256" + in + " -thumbnail 256x256 "
                        + Quoted(out / "one.ppm");
                } },
        };

        std::vector<double> cold, warm, single;
        // Ours, made and read back, to check every side against.
        std::vector<SRgb> made, readBack, madeOne;
        fs::remove_all(cache);
        ResetThumbnailCache();
        bool checked = Thumbnails(files, 100, 1, &made);
        ResetThumbnailCache();
        checked = checked && Thumbnails(files, 100, 0, &readBack);
        fs::remove_all(cache);
        ResetThumbnailCache();
        checked = checked && Thumbnails({ bigFile.string() }, 256, 1, &madeOne);
        for (size_t i = 0; checked && i < made.size(); ++i)
            if (MeanDifference(made[i], readBack[i]) != 0) {
                std::fprintf(stderr, "the thumbnail of %s read back is not the one made\n", files[i].c_str());
                checked = false;
            }
        if (!checked)
            return 1;
        auto ours = [&] {
            fs::remove_all(cache);
            ResetThumbnailCache();
            cold.push_back(Milliseconds([&] { return Thumbnails(files, 100, 1); }));
            ResetThumbnailCache(); // the catalogue is read from disk once
            warm.push_back(Milliseconds([&] { return Thumbnails(files, 100, 0); }));
            fs::remove_all(cache);
            ResetThumbnailCache();
            single.push_back(Milliseconds([&] { return Thumbnails({ bigFile.string() }, 256, 1); }));
        };
        // The peer's thumbnails against ours: `outputs` names each one's file.
        auto check = [&](PeerCommand& p, const std::vector<fs::path>& outputs, const std::vector<SRgb>& reference) {
            p.difference = 0;
            for (size_t i = 0; i < outputs.size(); ++i) {
                const double d = MeanDifference(ReadPpm(outputs[i]), reference[i]);
                if (d < 0 || d > kTolerance) {
                    std::fprintf(stderr, "%s: %s differs from ours (%s)\n", p.name.c_str(), outputs[i].c_str(),
                        d < 0 ? "not read, or another size" : ("by " + std::to_string(d) + " on average").c_str());
                    p.failed = true;
                    status = 1;
                    return;
                }
                p.difference = std::max(p.difference, d);
            }
        };
        std::vector<fs::path> manyOutputs, oneOutput;
        for (const std::string& f : files)
            manyOutputs.push_back(out / fs::path(f).filename().replace_extension(".ppm"));
        auto peer = [&](PeerCommand& p, const std::string& folder, const std::string& in, const std::string& tinyIn,
                        const std::vector<fs::path>* outputs, const std::vector<SRgb>* reference) {
            if (p.failed)
                return;
            fs::remove_all(out);
            fs::create_directories(out);
            double t = Milliseconds([&] { return Run("cd " + Quoted(folder) + " && " + p.command(in)); });
            if (t >= 0 && outputs)
                check(p, *outputs, *reference);
            double s = Milliseconds([&] { return Run("cd " + Quoted(tinyFolder) + " && " + p.command(tinyIn)); });
            if (t < 0 || s < 0 || p.failed) {
                p.failed = true;
                return;
            }
            p.times.push_back(t);
            p.startups.push_back(s);
        };
        for (auto* list : { &many, &one })
            for (PeerCommand& p : *list)
                p.failed = oursOnly;
        bool first = true;  // the peers' outputs are checked in the first round
        auto peers = [&] {
            for (PeerCommand& p : many)
                peer(p, pictures.string(), names, " " + tinyName, first ? &manyOutputs : nullptr, &made);
            for (PeerCommand& p : one) {
                oneOutput = { out / (p.name.rfind("vips", 0) == 0 ? "big.ppm" : "one.ppm") };
                peer(p, big.string(), " big.jpg", " " + tinyName, first ? &oneOutput : nullptr, &madeOne);
            }
            first = false;
        };
        // A first round warms the files and the tools and is not counted.
        for (int r = -1; r < rounds; ++r) {
            if (r % 2 == 0) {
                ours();
                peers();
            } else {
                peers();
                ours();
            }
            if (r < 0) {
                cold.clear();
                warm.clear();
                single.clear();
                for (auto* list : { &many, &one })
                    for (PeerCommand& p : *list)
                        p.times.clear(), p.startups.clear();
            }
        }

        std::printf("On core %d, median of %d rounds, milliseconds (a peer's start-up taken off)\n", cpu, rounds);
        std::printf("%d pictures of 2000x1500 to 100 pixels\n", kPictures);
        std::printf("  %-46s %9.1f\n", "ours, cache empty (render and store)", Median(cold));
        std::printf("  %-46s %9.1f\n", "ours, cache full (read back)", Median(warm));
        auto net = [](const PeerCommand& p) {
            std::vector<double> v;
            for (size_t i = 0; i < p.times.size(); ++i)
                v.push_back(p.times[i] - p.startups[i]);
            return Median(v);
        };
        for (const PeerCommand& p : many)
            if (p.failed)
                std::printf("  %-46s did not run, or its output differs\n", p.name.c_str());
            else
                std::printf("  %-46s %9.1f   (start-up %.1f; off ours by %.2f on average)\n", p.name.c_str(), net(p),
                    Median(p.startups), p.difference);
        std::printf("one picture of 5120x2880 to 256 pixels\n");
        std::printf("  %-46s %9.1f\n", "ours, cache empty", Median(single));
        for (const PeerCommand& p : one)
            if (p.failed)
                std::printf("  %-46s did not run, or its output differs\n", p.name.c_str());
            else
                std::printf("  %-46s %9.1f   (start-up %.1f; off ours by %.2f on average)\n", p.name.c_str(), net(p),
                    Median(p.startups), p.difference);
        if (Median(cold) < 0 || Median(warm) < 0 || Median(single) < 0)
            status = 1;
        for (const PeerCommand& p : many)
            if (!p.failed)
                std::printf("ratio 100 thumbnails of 2000x1500, cache empty, vs %s: %.2f\n", p.name.c_str(),
                    net(p) / Median(cold));
        for (const PeerCommand& p : one)
            if (!p.failed)
                std::printf(
                    "ratio thumbnail of 5120x2880 to 256 vs %s: %.2f\n", p.name.c_str(), net(p) / Median(single));
        CImLink::Terminate();
    }
    UlvraSysTerminate_(0);
    return status;
}
