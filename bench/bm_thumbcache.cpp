// The thumbnail cache's own cost per picture as a folder grows: 100, 10,000
// and 100,000 pictures in one folder, each picture's thumbnail made (looked
// up and missed, then stored) and, after the catalogue is dropped from
// memory, read back (the catalogue read from disk once, then each thumbnail
// looked up and read). The thumbnails are ready-made 24x18 images, so that
// decoding pictures (the same work for every picture) does not hide the
// cache's; at 100,000 pictures of 100-pixel thumbnails the pixel file would
// pass its 2 GB limit. The three sizes take turns round by round (the order
// turned every round) on one core; every thumbnail read back is checked to be
// its own. Figures are medians of the rounds in microseconds per picture;
// the ratios, last, are the cost per picture at each size over that at 100
// (the same cost at every size is 1), of wall-clock and of processor time.
//
//   bm_thumbcache [rounds, default 5]
#include "BenchAppl.h"
#include "BenchRounds.h"

#include "formats/CImImageFile.h"
#include "links/CImLink.h"
#include "links/OmbrixThumbCache.h"

#include "foundation/CFileSp.h"
#include "foundation/UlvraSys.h"
#include "imaging/CImage.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr long kW = 24, kH = 18;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

struct CFolderRemover {
    fs::path folder;
    ~CFolderRemover()
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

struct SFolder {
    size_t count;
    std::vector<FSSpec> pictures;
    // Microseconds per picture, one a round: wall-clock, and the thread's
    // processor time (system calls included), which other programs on a
    // shared core do not inflate.
    std::vector<double> made, readBack, madeCpu, readBackCpu;
};

double CpuMicroseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

void Mark(CImage* image, uint32_t mark)
{
    CImNavigator nav(image, nullptr, 1, 0, nullptr);
    for (long y = 0; y < kH; ++y)
        reinterpret_cast<uint32_t*>(nav.B_() + y * long(nav.BytesPerRow()))[0] = mark;
}

// One round of a folder: false when a thumbnail is not stored or not its own.
bool Round(SFolder& folder, const fs::path& cache, CImage* thumbnail)
{
    using Clock = std::chrono::steady_clock;
    fs::remove_all(cache);
    fs::create_directories(cache);
    ResetThumbnailCache();
    auto start = Clock::now();
    double cpu = CpuMicroseconds();
    for (size_t i = 0; i < folder.count; ++i) {
        CImage* none = nullptr;
        sThumbLookup found;
        if (LookUpThumbnail(folder.pictures[i], kW, 0, 1, 1, none, found) == 0) {
            delete none;
            return false;
        }
        Mark(thumbnail, uint32_t(i));
        if (StoreThumbnail(thumbnail, folder.pictures[i]) != 0)
            return false;
    }
    folder.made.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count() / double(folder.count));
    folder.madeCpu.push_back((CpuMicroseconds() - cpu) / double(folder.count));
    ResetThumbnailCache();
    start = Clock::now();
    cpu = CpuMicroseconds();
    bool own = true;
    for (size_t i = 0; i < folder.count; ++i) {
        CImage* image = nullptr;
        sThumbLookup found;
        if (LookUpThumbnail(folder.pictures[i], kW, 0, 1, 1, image, found) != 0)
            return false;
        {
            CImNavigator nav(image, nullptr, 1, 0, nullptr);
            own = own && reinterpret_cast<const uint32_t*>(nav.B_())[0] == uint32_t(i);
        }
        delete image;
    }
    folder.readBack.push_back(
        std::chrono::duration<double, std::micro>(Clock::now() - start).count() / double(folder.count));
    folder.readBackCpu.push_back((CpuMicroseconds() - cpu) / double(folder.count));
    return own;
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int cpu = benchrounds::PinToOneCore();
    UlvraSysInitialize_(0, 1);
    int status = 0;
    {
        BenchAppl appl;
        const fs::path root = fs::temp_directory_path() / ("orvane-bench-thumbcache-" + std::to_string(::getpid()));
        CFolderRemover remover{root};
        const fs::path app = root / "app";
        fs::create_directories(app / "keloos" / "data");
        // The library's texts that name its cache folder.
        std::ofstream(app / "keloos" / "data" / "ombrix.dat")
            << "orvane-resources 1\ntexts 151 {\n 0 \"\"\n 1 \"\"\n 2 \"\"\n 3 \"pictures\"\n 4 \"keloos\"\n 5 "
               "\"cache\"\n}\n";
        appl.persFolder = app.string() + "/";
        CImLink::Initialize();
        const fs::path cache = app / "keloos" / "cache";

        std::vector<SFolder> folders;
        for (size_t count : {size_t(100), size_t(10000), size_t(100000)}) {
            SFolder folder{count, {}, {}, {}, {}, {}};
            const fs::path dir = root / ("pictures" + std::to_string(count));
            fs::create_directories(dir);
            for (size_t i = 0; i < count; ++i) {
                const fs::path file = dir / ("picture" + std::to_string(i) + ".jpg");
                std::ofstream(file) << "a picture";
                folder.pictures.push_back(CFileSp(file.c_str()).FileSpec());
            }
            folders.push_back(std::move(folder));
        }
        std::unique_ptr<CImage> thumbnail(NewOmbrixDiscardImage(kW, kH));
        if (!thumbnail) {
            std::fprintf(stderr, "no thumbnail image\n");
            return 1;
        }
        // A first round warms the files and is not counted.
        for (int r = -1; r < rounds && !status; ++r)
            for (size_t k = 0; k < folders.size() && !status; ++k) {
                SFolder& folder = folders[(size_t(r + 1) + k) % folders.size()];
                if (!Round(folder, cache, thumbnail.get())) {
                    std::fprintf(stderr, "%zu pictures: a thumbnail was not stored or not read back as stored\n",
                                 folder.count);
                    status = 1;
                }
                if (r < 0)
                    for (auto* v : {&folder.made, &folder.readBack, &folder.madeCpu, &folder.readBackCpu})
                        v->clear();
            }
        if (!status) {
            std::printf("thumbnails of %ldx%ld, on core %d, median of %d rounds, microseconds per picture\n", kW, kH,
                        cpu, rounds);
            std::printf("  %-12s %10s %10s %12s %12s\n", "pictures", "made", "read back", "made, cpu", "read, cpu");
            for (const SFolder& f : folders)
                std::printf("  %-12zu %10.2f %10.2f %12.2f %12.2f\n", f.count, Median(f.made), Median(f.readBack),
                            Median(f.madeCpu), Median(f.readBackCpu));
            std::printf("\nratios (cost per picture over that at 100 pictures; 1 is the same cost):\n");
            for (size_t k = 1; k < folders.size(); ++k) {
                const SFolder &f = folders[k], &first = folders[0];
                std::printf("made at %zu: %.2f (processor time %.2f)\n", f.count, Median(f.made) / Median(first.made),
                            Median(f.madeCpu) / Median(first.madeCpu));
                std::printf("read back at %zu: %.2f (processor time %.2f)\n", f.count,
                            Median(f.readBack) / Median(first.readBack),
                            Median(f.readBackCpu) / Median(first.readBackCpu));
            }
        }
        ResetThumbnailCache();
        CImLink::Terminate();
    }
    UlvraSysTerminate_(0);
    return status;
}
