// JPEG decoding and encoding through the library's fronts, beside
// libjpeg-turbo's tjbench on the same files and the same run: a 5120x2880
// picture in 4:2:0 and 4:4:4 baseline and in 4:2:0 progressive. Our decoder
// reads into an image of the discard environment, as the program does;
// tjbench decodes into a 4-byte BGRX buffer. Figures are megapixels per
// second.
//
//   bench_jpeg [seconds per figure, default 2]
#include "TestAppl.h"

#include "formats/CExImageFile.h"
#include "formats/CImImageFile.h"
#include "formats/COmbrix_InternalRW.h"

#include "foundation/CSpoolSys.h"
#include "foundation/UlvraSys.h"
#include "imaging/CImage.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr long kWidth = 5120;
constexpr long kHeight = 2880;
constexpr long kJpeg = 0x4A504547;

class BenchAppl : public orvane::test::TestAppl {
public:
    BenchAppl() : TestAppl(CApplParms("bench", 64ul << 20, 64ul << 20, 1ul << 30))
    {
        env = new CDiscardEnv();
        discardEnv = env;
    }
    ~BenchAppl() override
    {
        discardEnv = nullptr;
        delete env;
    }
    CDiscardEnv* env;
};

// Something like a photograph: smooth light with texture and fine noise,
// so that the entropy coder has real work.
std::vector<unsigned char> MakePicture()
{
    std::vector<unsigned char> rgb(size_t(kWidth) * kHeight * 3);
    uint32_t seed = 12345;
    for (long y = 0; y < kHeight; ++y)
        for (long x = 0; x < kWidth; ++x) {
            seed = seed * 1664525u + 1013904223u;
            int noise = int(seed >> 28) - 8;
            double t = std::sin(x * 0.013) * std::cos(y * 0.011);
            unsigned char* p = &rgb[(size_t(y) * kWidth + x) * 3];
            p[0] = static_cast<unsigned char>(std::clamp(int(128 + 90 * t + noise), 0, 255));
            p[1] = static_cast<unsigned char>(std::clamp(int(x * 255 / kWidth + noise), 0, 255));
            p[2] = static_cast<unsigned char>(std::clamp(int(y * 255 / kHeight - 40 * t + noise), 0, 255));
        }
    return rgb;
}

void WritePpm(const std::filesystem::path& file, const std::vector<unsigned char>& rgb)
{
    std::ofstream out(file, std::ios::binary);
    out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
    out.write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
}

struct TjFigures {
    double compress = 0, decompress = 0;
};

// Runs tjbench in the folder (it writes its JPEG beside the PPM) and reads
// its tabular line.
TjFigures RunTjbench(const std::filesystem::path& folder, const char* subsamp, bool progressive, double seconds)
{
    char command[512];
    std::snprintf(command, sizeof command,
                  "cd '%s' && tjbench picture.ppm 75 -subsamp %s %s -bgrx -quiet -benchtime %.1f -warmup 0.5 2>&1",
                  folder.c_str(), subsamp, progressive ? "-progressive" : "", seconds);
    TjFigures figures;
    FILE* pipe = popen(command, "r");
    if (!pipe)
        return figures;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        char format[16], mode[16], samp[16];
        int quality = 0;
        long w = 0, h = 0;
        double comp = 0, ratio = 0, decomp = 0;
        if (std::sscanf(line, "%15s %15s %15s %d %ld %ld %lf %lf %lf", format, mode, samp, &quality, &w, &h, &comp,
                        &ratio, &decomp) == 9)
            figures = {comp, decomp};
    }
    pclose(pipe);
    return figures;
}

template <class Op>
double MegapixelsPerSecond(double seconds, Op op)
{
    using Clock = std::chrono::steady_clock;
    op();  // warm up
    long runs = 0;
    auto start = Clock::now();
    double elapsed = 0;
    while (elapsed < seconds) {
        if (!op())
            return 0;
        ++runs;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    }
    return double(kWidth) * kHeight * runs / elapsed / 1e6;
}

bool DecodeOnce(const std::filesystem::path& file)
{
    CImImageFile front;
    if (front.Open(CFileSp(file.c_str()), 0, 0) != 0)
        return false;
    CImage* image = nullptr;
    if (front.ReadImage(image) != 0)
        return false;
    delete image;
    return true;
}

// Into the caller's image, as tjbench decodes into a buffer it keeps.
bool DecodeInto(const std::filesystem::path& file, CImage* image)
{
    CImImageFile front;
    if (front.Open(CFileSp(file.c_str()), 0, 0) != 0)
        return false;
    return front.ReadImage(image) == 0;
}

bool EncodeOnce(CImage* image, const std::filesystem::path& file)
{
    std::filesystem::remove(file);
    CExImageFile front(CFileSp(file.c_str()), kJpeg, 3);  // quality 75
    return front.Begin(image, 0, 72, 72) == 0 && front.WriteRows() == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    UlvraSysInitialize_(0, 1);
    int status = 0;
    {
        BenchAppl appl;
        COmbrix_InternalRW::BuildFormatRegistry("", "", false);
        std::filesystem::path folder = std::filesystem::temp_directory_path() / "orvane-bench-jpeg";
        std::filesystem::create_directories(folder);
        std::vector<unsigned char> rgb = MakePicture();
        WritePpm(folder / "picture.ppm", rgb);

        std::unique_ptr<CImage> image(NewOmbrixDiscardImage(kWidth, kHeight));
        if (image) {
            CImNavigator nav(image.get(), nullptr, 1, 0, nullptr);
            for (long y = 0; y < kHeight; ++y)
                for (long x = 0; x < kWidth; ++x) {
                    const unsigned char* p = &rgb[(size_t(y) * kWidth + x) * 3];
                    reinterpret_cast<uint32_t*>(nav.B_() + y * long(nav.BytesPerRow()))[x] =
                        0xFF000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
                }
        }

        std::printf("%ldx%ld, quality 75, Mpixels/s   ours      tjbench   ratio\n", kWidth, kHeight);
        struct Case {
            const char* name;
            const char* subsamp;
            bool progressive;
            const char* file;
        } const cases[] = {
            {"4:2:0 baseline   ", "420", false, "picture_420_Q75.jpg"},
            {"4:4:4 baseline   ", "444", false, "picture_444_Q75.jpg"},
            {"4:2:0 progressive", "420", true, "picture_420_Q75.jpg"},
        };
        for (const auto& c : cases) {
            TjFigures tj = RunTjbench(folder, c.subsamp, c.progressive, seconds);
            if (tj.decompress == 0) {
                std::printf("%s  tjbench did not run (package libjpeg-turbo-progs)\n", c.name);
                status = 1;
                continue;
            }
            double decode = MegapixelsPerSecond(seconds, [&] { return DecodeOnce(folder / c.file); });
            std::printf("%s decode  %8.1f  %8.1f  %5.2f  (new image each time)\n", c.name, decode, tj.decompress,
                        decode / tj.decompress);
            if (image) {
                double into = MegapixelsPerSecond(seconds, [&] { return DecodeInto(folder / c.file, image.get()); });
                std::printf("%s decode  %8.1f  %8.1f  %5.2f  (into one image)\n", c.name, into, tj.decompress,
                            into / tj.decompress);
            }
            // The writer makes 4:2:0 baseline only.
            if (!c.progressive && c.subsamp[1] == '2' && image) {
                double encode =
                    MegapixelsPerSecond(seconds, [&] { return EncodeOnce(image.get(), folder / "ours.jpg"); });
                std::printf("%s encode  %8.1f  %8.1f  %5.2f\n", c.name, encode, tj.compress, encode / tj.compress);
            }
        }
        image.reset();
        std::filesystem::remove_all(folder);
    }
    UlvraSysTerminate_(0);
    return status;
}
