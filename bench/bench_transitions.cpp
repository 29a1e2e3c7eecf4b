// Transition frames per second into an image, as the player and the UI
// transitions draw them: Dissolve and Ripple from the shipped plug-ins,
// loaded by the transition manager, at 640x480, 1920x1080 and 3840x2160.
// Beside them runs the blend ceiling, a plain loop of the cross-fade formula
// over the same bytes that the compiler vectorises at -O3 (for plain x86-64
// and for this processor): one Dissolve frame is that work, so the ratio
// says how close the plug-in comes to what memory allows. The sides run in
// turns, round after round on one core; the ratios close the output.
//
//   bench_transitions [--rounds=N]
#include "playback/CImTransMgr.h"

#include "BenchAppl.h"
#include "BenchRounds.h"
#include "BlendCeiling.h"
#include "TestAppl.h"

#include <foundation/CFileSp.h>
#include <foundation/CSpoolSys.h>
#include <foundation/UlvraSys.h>

#include <imaging/CImSimd.h>
#include <imaging/CImage.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using benchrounds::Side;

std::unique_ptr<CImage> Picture(CSpoolSys* system, unsigned long w, unsigned long h, uint32_t seed)
{
    uint32_t x = seed;
    return BenchPicture(system, w, h, [&](unsigned long, unsigned long) {
        x = x * 1664525u + 1013904223u;
        return x | 0xFF000000u;
    });
}

// The bytes of a picture, for the ceiling loops.
std::vector<uint8_t> Bytes(CImage* image)
{
    CImNavigator nav(image, nullptr, 0);
    const CImRowView v = nav.View();
    std::vector<uint8_t> out;
    for (unsigned long row = 0; row < v.height; ++row) {
        auto* p = reinterpret_cast<const uint8_t*>(v.Words(row));
        out.insert(out.end(), p, p + v.width * 4);
    }
    return out;
}

bool Compare(benchrounds::Ratios& ratios, CImTransMgr& manager, CSpoolSys* system, unsigned long w, unsigned long h,
             int rounds)
{
    auto from = Picture(system, w, h, 1), to = Picture(system, w, h, 2), destination = Picture(system, w, h, 3);
    if (!from || !to || !destination)
        return false;
    CBaseTransition* dissolve = nullptr;
    CBaseTransition* ripple = nullptr;
    if (manager.CreateTransition(dissolve, destination.get(), from.get(), to.get(), "Dissolve") ||
        manager.CreateTransition(ripple, destination.get(), from.get(), to.get(), "Ripple"))
        return false;
    std::vector<uint8_t> a = Bytes(from.get()), b = Bytes(to.get()), out(a.size());
    // Half way: the cross-fade at level 128 and the waves at their highest.
    Side oursDissolve{"Dissolve plug-in, one frame", [&] { dissolve->SetProgress(0.5f); }};
    Side oursRipple{"Ripple plug-in, one frame", [&] { ripple->SetProgress(0.5f); }};
    Side native{"blend ceiling, -O3 -march=native", [&] { BlendCeilingLoop3Native(out.data(), a.data(), b.data(), out.size(), 128); }};
    Side plain{"blend ceiling, -O3 x86-64", [&] { BlendCeilingLoop3Default(out.data(), a.data(), b.data(), out.size(), 128); }};
    // About 50 ms a timing of the cross-fade.
    const int reps = std::max(1, int(20000000 / (w * h)));
    benchrounds::Alternate({&oursDissolve, &oursRipple, &native, &plain}, rounds, reps);
    // The cross-fade and both ceilings must have drawn the same frame (a step
    // of rounding apart), or the race means nothing; Ripple's frame is its
    // own and is measured against the same work only as a yardstick.
    oursDissolve.run();
    const std::vector<uint8_t> frame = Bytes(destination.get());
    std::vector<uint8_t> other(out.size());
    BlendCeilingLoop3Default(other.data(), a.data(), b.data(), other.size(), 128);
    native.run();
    constexpr int kTolerance = 1;
    int largest = frame.size() == out.size() ? 0 : 256;
    for (size_t i = 0; largest <= kTolerance && i < out.size(); ++i)
        largest = std::max({largest, std::abs(int(frame[i]) - int(out[i])), std::abs(int(other[i]) - int(out[i]))});
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    if (largest > kTolerance) {
        std::fprintf(stderr, "at %s the Dissolve frame and the ceilings' differ by %d\n", size.c_str(), largest);
        return false;
    }
    benchrounds::PrintSides(("frames at " + size + ", in turns on one core (frames/s):").c_str(),
                            {&oursDissolve, &oursRipple, &native, &plain}, 1e6, "fps");
    ratios.Add("Dissolve at " + size + " of the blend ceiling (-march=native)", oursDissolve, native);
    ratios.Add("Dissolve at " + size + " of the blend ceiling (x86-64)", oursDissolve, plain);
    ratios.Add("Ripple at " + size + " of the blend ceiling (-march=native)", oursRipple, native);
    ratios.Add("Ripple at " + size + " of the blend ceiling (x86-64)", oursRipple, plain);
    CImTransMgr::DeleteTransition(dissolve);
    CImTransMgr::DeleteTransition(ripple);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = 9;
    for (int i = 1; i < argc; ++i)
        if (!std::strncmp(argv[i], "--rounds=", 9))
            rounds = std::max(1, std::atoi(argv[i] + 9));
    const int cpu = benchrounds::PinToOneCore();

    UlvraSysInitialize_(0, 1);
    int status = 0;
    {
        // Room for three 4K pictures and the ripple's own.
        orvane::test::TestAppl appl(CApplParms("bench transitions", 64ul << 20, 64ul << 20, 512ul << 20));
        CSpoolEnv pictures(nullptr, nullptr, CDynParms(16, 16), CSpoolSys::kSortByAccess, 0);
        if (appl.SetupCodeFragments(nullptr)) {
            std::fprintf(stderr, "no code fragments\n");
            return 1;
        }
        const std::filesystem::path folder =
            std::filesystem::read_symlink("/proc/self/exe").parent_path() / "keloos" / "trans";
        {
            CImTransMgr manager;
            if (manager.LoadPlugInsFrom(CFileSp(folder.c_str())) || manager.IndexOfTransition("Ripple") < 0) {
                std::fprintf(stderr, "the transitions are not in %s\n", folder.c_str());
                status = 1;
            } else {
                std::printf("in turns on core %d, %d rounds, vector form %s\n", cpu, rounds,
                            CImSimd::Name(CImSimd::Best()));
                benchrounds::Ratios ratios;
                for (auto [w, h] : {std::pair{640ul, 480ul}, {1920ul, 1080ul}, {3840ul, 2160ul}})
                    if (!Compare(ratios, manager, &pictures, w, h, rounds)) {
                        std::fprintf(stderr, "no pictures, or frames that differ, at %lux%lu\n", w, h);
                        status = 1;
                        break;
                    }
                if (!status)
                    ratios.Print();
            }
        }
        appl.ReleaseCodeFragments();
    }
    UlvraSysTerminate_(0);
    return status;
}
