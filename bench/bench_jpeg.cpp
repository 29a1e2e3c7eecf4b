// JPEG decoding and encoding of a 5120x2880 picture through the library's
// fronts beside libjpeg-turbo's TurboJPEG API, in one process pinned to one
// core, the two sides taking turns round by round (the order swapped every
// round). Both do the same work:
// - decode: from the file's name to 4-byte blue-first pixels, either into
//   one kept image (TurboJPEG: one kept buffer; and, doing what our reader
//   does, keeping that buffer's alpha) or into a new image each
//   time (TurboJPEG: a new buffer each time; its buffers are zero-filled
//   with huge pages advised, as our images are); the peer reads the whole file
//   into memory first, our reader reads it in blocks;
// - encode: from the kept pixels (the same on both sides) to a file flushed to disk, 4:2:0, quality
//   75, the accurate DCT on both sides (our writer's, and libjpeg's default).
// Before the race each row's two outputs are checked against each other:
// decoded pixels and kept alpha exactly (both are libjpeg-turbo with the same
// settings), the two encoded files decoded again within a step of rounding.
// Figures are the median of the rounds in megapixels per second; a ratio is
// ours over the peer's (above 1: we are faster).
//
//   bench_jpeg [rounds, default 15] [--only TEXT] [--ours-only | --peer-only]
//
// --only runs the rows whose name holds TEXT; --ours-only and --peer-only run
// one side alone (for profiling; no ratios are then printed).
#include "BenchAppl.h"
#include "BenchRounds.h"

#include "formats/CExImageFile.h"
#include "formats/CImImageFile.h"
#include "formats/COmbrix_InternalRW.h"

#include "foundation/CSpoolSys.h"
#include "foundation/UlvraSys.h"
#include "imaging/CImage.h"

#include <turbojpeg.h>

#include <csetjmp>
#include <jpeglib.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr long kWidth = 5120;
constexpr long kHeight = 2880;
constexpr long kJpeg = 0x4A504547;
constexpr int kQuality = 75;

// Something like a photograph, as blue-first words with alpha 255: smooth
// light with texture and fine noise, so that the entropy coder has work.
std::vector<uint32_t> MakePicture()
{
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
    uint32_t seed = 12345;
    for (long y = 0; y < kHeight; ++y)
        for (long x = 0; x < kWidth; ++x) {
            seed = seed * 1664525u + 1013904223u;
            int noise = int(seed >> 28) - 8;
            double t = std::sin(x * 0.013) * std::cos(y * 0.011);
            uint32_t r = uint32_t(std::clamp(int(128 + 90 * t + noise), 0, 255));
            uint32_t g = uint32_t(std::clamp(int(x * 255 / kWidth + noise), 0, 255));
            uint32_t b = uint32_t(std::clamp(int(y * 255 / kHeight - 40 * t + noise), 0, 255));
            pixels[size_t(y) * kWidth + x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    return pixels;
}

bool WriteWhole(const fs::path& file, const unsigned char* bytes, size_t size, bool sync)
{
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    bool good = true;
    for (size_t done = 0; good && done < size;) {
        ssize_t n = ::write(fd, bytes + done, size - done);
        good = n > 0;
        done += good ? size_t(n) : 0;
    }
    if (sync && ::fsync(fd) != 0)
        good = false;
    return ::close(fd) == 0 && good;
}

bool ReadWhole(const fs::path& file, std::vector<unsigned char>& bytes)
{
    int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    bytes.resize(size_t(fs::file_size(file)));
    bool good = true;
    for (size_t done = 0; good && done < bytes.size();) {
        ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        good = n > 0;
        done += good ? size_t(n) : 0;
    }
    ::close(fd);
    return good;
}

// The test pictures, made by TurboJPEG from the same pixels.
bool MakeJpeg(const std::vector<uint32_t>& pixels, int subsamp, bool progressive, const fs::path& file)
{
    tjhandle tj = tjInitCompress();
    if (!tj)
        return false;
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    int flags = TJFLAG_ACCURATEDCT | (progressive ? TJFLAG_PROGRESSIVE : 0);
    bool good = tjCompress2(tj, reinterpret_cast<const unsigned char*>(pixels.data()), int(kWidth), 0, int(kHeight),
                    TJPF_BGRX, &jpeg, &size, subsamp, kQuality, flags)
        == 0;
    good = good && WriteWhole(file, jpeg, size, false);
    tjFree(jpeg);
    tjDestroy(tj);
    return good;
}

// Ours.
bool DecodeNew(const fs::path& file)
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

bool DecodeKept(const fs::path& file, CImage* image)
{
    CImImageFile front;
    if (front.Open(CFileSp(file.c_str()), 0, 0) != 0)
        return false;
    return front.ReadImage(image) == 0;
}

bool Encode(CImage* image, const fs::path& file)
{
    fs::remove(file);
    CExImageFile front(CFileSp(file.c_str()), kJpeg, 3); // quality 75
    return front.Begin(image, 0, 72, 72) == 0 && front.WriteRows() == 0;
}

// The peer's buffers are had as our images have their memory: zero-filled
// from the C heap, with huge pages advised.
using Pixels = std::unique_ptr<unsigned char, decltype(&std::free)>;
Pixels NewPixels()
{
    const size_t bytes = size_t(kWidth) * kHeight * 4;
    Pixels pixels(static_cast<unsigned char*>(std::calloc(1, bytes)), &std::free);
    constexpr uintptr_t kHuge = 2u << 20;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(pixels.get()) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(pixels.get()) + bytes) & ~(kHuge - 1);
    if (pixels && end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    return pixels;
}

// The peer's.
struct Peer {
    tjhandle decompressor = tjInitDecompress();
    tjhandle compressor = tjInitCompress();
    std::vector<unsigned char> jpeg;
    Pixels kept = NewPixels();
    Pixels scratch = NewPixels();

    ~Peer()
    {
        tjDestroy(decompressor);
        tjDestroy(compressor);
    }

    bool Decode(const fs::path& file, unsigned char* pixels)
    {
        return ReadWhole(file, jpeg)
            && tjDecompress2(decompressor, jpeg.data(), jpeg.size(), pixels, int(kWidth), 0, int(kHeight), TJPF_BGRX, 0)
            == 0;
    }
    bool DecodeNew(const fs::path& file)
    {
        Pixels pixels = NewPixels();
        return pixels && Decode(file, pixels.get());
    }
    bool DecodeKept(const fs::path& file) { return Decode(file, kept.get()); }
    // Our reader leaves a kept picture's alpha as it was; TurboJPEG writes
    // whole pixels, so to do the same the peer decodes a band of rows at a
    // time beside the picture and lays their colour in at once.
    static constexpr int kBand = 4;
    struct Failure {
        jpeg_error_mgr manager;
        std::jmp_buf jump;
    };
    static void Fail(j_common_ptr info)
    {
        std::longjmp(reinterpret_cast<Failure*>(info->err)->jump, 1);
    }
    bool DecodeKeepingAlpha(const fs::path& file, unsigned char* into)
    {
        if (!ReadWhole(file, jpeg))
            return false;
        return DecodeBands(into);
    }
    // Only plain data on this frame: the error jumps over it.
    bool DecodeBands(unsigned char* into)
    {
        jpeg_decompress_struct info;
        Failure failure;
        info.err = jpeg_std_error(&failure.manager);
        failure.manager.error_exit = Fail;
        jpeg_create_decompress(&info);
        if (setjmp(failure.jump)) {
            jpeg_destroy_decompress(&info);
            return false;
        }
        jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
        jpeg_read_header(&info, TRUE);
        info.out_color_space = JCS_EXT_BGRX;
        jpeg_start_decompress(&info);
        if (info.output_width != kWidth || info.output_height != kHeight) {
            jpeg_destroy_decompress(&info);
            return false;
        }
        unsigned char* band = scratch.get();
        JSAMPROW rows[kBand];
        for (int i = 0; i < kBand; ++i)
            rows[i] = band + size_t(i) * kWidth * 4;
        while (info.output_scanline < info.output_height) {
            const JDIMENSION first = info.output_scanline;
            const JDIMENSION got = jpeg_read_scanlines(&info, rows, kBand);
            auto* d = reinterpret_cast<uint32_t*>(into) + size_t(first) * kWidth;
            const auto* s = reinterpret_cast<const uint32_t*>(band);
            for (size_t i = 0, n = size_t(got) * kWidth; i < n; ++i)
                d[i] = (d[i] & 0xFF000000u) | (s[i] & 0x00FFFFFFu);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        return true;
    }
    bool Encode(const uint32_t* pixels, const fs::path& file)
    {
        fs::remove(file);
        unsigned char* out = nullptr;
        unsigned long size = 0;
        bool good = tjCompress2(compressor, reinterpret_cast<const unsigned char*>(pixels), int(kWidth), 0,
                        int(kHeight), TJPF_BGRX, &out, &size, TJSAMP_420, kQuality, TJFLAG_ACCURATEDCT)
            == 0;
        good = good && WriteWhole(file, out, size, true);
        tjFree(out);
        return good;
    }
};

double Seconds(const std::function<bool()>& op)
{
    auto start = std::chrono::steady_clock::now();
    if (!op())
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The first pixel where an image and a buffer of words differ (all four
// bytes), or an empty text.
std::string Differs(CImage* image, const unsigned char* words)
{
    CImNavigator nav(image, nullptr, 1, 0, nullptr);
    if (!nav.IsValid() || long(image->Width()) != kWidth || long(image->Height()) != kHeight)
        return "our image cannot be read";
    const auto* peer = reinterpret_cast<const uint32_t*>(words);
    for (long y = 0; y < kHeight; ++y) {
        const auto* ours = reinterpret_cast<const uint32_t*>(nav.B_() + y * long(nav.BytesPerRow()));
        for (long x = 0; x < kWidth; ++x)
            if (ours[x] != peer[size_t(y) * kWidth + x]) {
                char text[96];
                std::snprintf(text, sizeof text, "at (%ld, %ld) ours %08x, the peer's %08x", x, y, ours[x],
                    peer[size_t(y) * kWidth + x]);
                return text;
            }
    }
    return "";
}

// A varying alpha that the decoders must keep.
uint32_t AlphaAt(size_t i) { return uint32_t((i * 7) & 0xFF) << 24; }

struct Row {
    Row(std::string name, std::function<bool()> ours, std::function<bool()> peer, std::function<std::string()> check)
        : name(std::move(name))
        , ours(std::move(ours))
        , peer(std::move(peer))
        , check(std::move(check))
    {
    }
    std::string name;
    std::function<bool()> ours, peer;
    std::function<std::string()> check;  // after a run of each side: empty when their outputs agree
    std::vector<double> oursTimes, peerTimes;
    bool failed = false;
};

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    std::string only;
    bool runOurs = true, runPeer = true;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--only" && i + 1 < argc)
            only = argv[++i];
        else if (arg == "--ours-only")
            runPeer = false;
        else if (arg == "--peer-only")
            runOurs = false;
    }
    const int cpu = benchrounds::PinToOneCore();
    UlvraSysInitialize_(0, 1);
    int status = 0;
    {
        BenchAppl appl;
        COmbrix_InternalRW::BuildFormatRegistry("", "", false);
        const fs::path folder = fs::temp_directory_path() / ("orvane-bench-jpeg-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        const std::vector<uint32_t> pixels = MakePicture();
        struct Picture {
            const char* name;
            int subsamp;
            bool progressive;
        } const pictures[] = {
            { "4:2:0 baseline", TJSAMP_420, false },
            { "4:4:4 baseline", TJSAMP_444, false },
            { "4:2:0 progressive", TJSAMP_420, true },
        };

        std::unique_ptr<CImage> image(NewOmbrixDiscardImage(kWidth, kHeight));
        Peer peer;
        if (!image || !peer.decompressor || !peer.compressor || !peer.kept || !peer.scratch) {
            std::fprintf(stderr, "cannot set up the images or TurboJPEG\n");
            return 1;
        }
        {
            CImNavigator nav(image.get(), nullptr, 1, 0, nullptr);
            for (long y = 0; y < kHeight; ++y)
                std::memcpy(nav.B_() + y * long(nav.BytesPerRow()), &pixels[size_t(y) * kWidth], size_t(kWidth) * 4);
        }
        // Both encoders start from the same pixels: whatever the kept
        // decodes last left in the two (checked equal).
        std::memcpy(peer.kept.get(), pixels.data(), pixels.size() * 4);

        // The picture whose alpha the keeping rows keep, on both sides.
        std::unique_ptr<CImage> alphaImage(NewOmbrixDiscardImage(kWidth, kHeight));
        Pixels alphaKept = NewPixels();
        if (!alphaImage || !alphaKept) {
            std::fprintf(stderr, "cannot set up the images\n");
            return 1;
        }
        auto putAlpha = [&] {
            CImNavigator nav(alphaImage.get(), nullptr, 1, 0, nullptr);
            auto* peerWords = reinterpret_cast<uint32_t*>(alphaKept.get());
            for (long y = 0; y < kHeight; ++y) {
                auto* ours = reinterpret_cast<uint32_t*>(nav.B_() + y * long(nav.BytesPerRow()));
                for (long x = 0; x < kWidth; ++x) {
                    const size_t i = size_t(y) * kWidth + x;
                    ours[x] = peerWords[i] = (pixels[i] & 0x00FFFFFFu) | AlphaAt(i);
                }
            }
        };
        putAlpha();

        std::vector<Row> rows;
        for (const Picture& p : pictures) {
            const fs::path file = folder / (std::string("picture") + std::to_string(&p - pictures) + ".jpg");
            if (!MakeJpeg(pixels, p.subsamp, p.progressive, file)) {
                std::fprintf(stderr, "cannot write %s\n", file.c_str());
                return 1;
            }
            rows.emplace_back(
                std::string(p.name) + " decode into a kept image", [&, file] { return DecodeKept(file, image.get()); },
                [&, file] { return peer.DecodeKept(file); }, [&] { return Differs(image.get(), peer.kept.get()); });
            if (&p == pictures)
                rows.emplace_back(
                    std::string(p.name) + " decode into a kept image, both keeping its alpha",
                    [&, file] { return DecodeKept(file, alphaImage.get()); },
                    [&, file] { return peer.DecodeKeepingAlpha(file, alphaKept.get()); },
                    [&] {
                        const auto* words = reinterpret_cast<const uint32_t*>(alphaKept.get());
                        for (size_t i = 0, n = size_t(kWidth) * kHeight; i < n; ++i)
                            if ((words[i] & 0xFF000000u) != AlphaAt(i))
                                return std::string("the peer lost the alpha");
                        return Differs(alphaImage.get(), alphaKept.get());
                    });
            // A new image's alpha is the library's own (zero-filled, not
            // TurboJPEG's opaque byte): the colour is compared.
            rows.emplace_back(
                std::string(p.name) + " decode, a new image each time", [file] { return DecodeNew(file); },
                [&, file] { return peer.DecodeNew(file); },
                [&, file] {
                    CImImageFile front;
                    CImage* fresh = nullptr;
                    if (front.Open(CFileSp(file.c_str()), 0, 0) != 0 || front.ReadImage(fresh) != 0)
                        return std::string("ours failed");
                    std::unique_ptr<CImage> held(fresh);
                    Pixels theirs = NewPixels();
                    if (!theirs || !peer.Decode(file, theirs.get()))
                        return std::string("the peer failed");
                    CImNavigator nav(held.get(), nullptr, 1, 0, nullptr);
                    auto* words = reinterpret_cast<uint32_t*>(theirs.get());
                    for (long y = 0; y < kHeight; ++y) {
                        const auto* ours = reinterpret_cast<const uint32_t*>(nav.B_() + y * long(nav.BytesPerRow()));
                        for (long x = 0; x < kWidth; ++x)
                            words[size_t(y) * kWidth + x] = (words[size_t(y) * kWidth + x] & 0x00FFFFFFu)
                                | (ours[x] & 0xFF000000u);
                    }
                    return Differs(held.get(), theirs.get());
                });
        }
        const fs::path ours = folder / "ours.jpg", theirs = folder / "theirs.jpg";
        // The two writers' files, decoded again, within a step of rounding.
        constexpr int kEncodeTolerance = 1;
        rows.emplace_back(
            "4:2:0 baseline encode", [&] { return Encode(image.get(), ours); },
            [&] { return peer.Encode(reinterpret_cast<const uint32_t*>(peer.kept.get()), theirs); },
            [&] {
                Pixels a = NewPixels(), b = NewPixels();
                if (!a || !b || !peer.Decode(ours, a.get()) || !peer.Decode(theirs, b.get()))
                    return std::string("a file cannot be decoded");
                int largest = 0;
                for (size_t i = 0, n = size_t(kWidth) * kHeight * 4; i < n; ++i)
                    largest = std::max(largest, std::abs(int(a.get()[i]) - int(b.get()[i])));
                return largest <= kEncodeTolerance ? std::string()
                                                   : "decoded, the files differ by " + std::to_string(largest);
            });

        std::erase_if(rows, [&](const Row& row) { return row.name.find(only) == std::string::npos; });
        if (!runOurs || !runPeer)
            for (Row& row : rows)
                (runOurs ? row.peer : row.ours) = [] { return true; };

        // A first round of each side warms the caches and is not counted.
        for (int r = -1; r < rounds; ++r)
            for (Row& row : rows) {
                if (row.failed)
                    continue;
                double a, b;
                if (r % 2 == 0) {
                    a = Seconds(row.ours);
                    b = Seconds(row.peer);
                } else {
                    b = Seconds(row.peer);
                    a = Seconds(row.ours);
                }
                if (a < 0 || b < 0) {
                    std::fprintf(stderr, "%s failed (%s)\n", row.name.c_str(), a < 0 ? "ours" : "TurboJPEG");
                    row.failed = true;
                    status = 1;
                    continue;
                }
                if (r >= 0) {
                    row.oursTimes.push_back(a);
                    row.peerTimes.push_back(b);
                    continue;
                }
                // After the warm-up both sides have done the work once:
                // their outputs must agree, or the race means nothing.
                if (runOurs && runPeer) {
                    const std::string wrong = row.check();
                    if (!wrong.empty()) {
                        std::fprintf(stderr, "%s: the outputs differ: %s\n", row.name.c_str(), wrong.c_str());
                        row.failed = true;
                        status = 1;
                    }
                }
            }

        const double mp = double(kWidth) * kHeight / 1e6;
        std::printf("%ldx%ld, quality %d, on core %d, median of %d rounds, Mpixels/s\n", kWidth, kHeight, kQuality, cpu,
            rounds);
        std::printf("  %-48s %9s %9s\n", "", "ours", "TurboJPEG");
        for (const Row& row : rows)
            if (!row.failed)
                std::printf(
                    "  %-48s %9.1f %9.1f\n", row.name.c_str(), mp / Median(row.oursTimes), mp / Median(row.peerTimes));
        for (const Row& row : rows)
            if (!row.failed && runOurs && runPeer)
                std::printf(
                    "ratio %s vs TurboJPEG: %.2f\n", row.name.c_str(), Median(row.peerTimes) / Median(row.oursTimes));
        image.reset();
        fs::remove_all(folder);
    }
    UlvraSysTerminate_(0);
    return status;
}
