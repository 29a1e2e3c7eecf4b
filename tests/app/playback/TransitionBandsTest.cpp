// The transitions that split a frame's rows over threads: the frames and
// their records are the same byte for byte with one thread and with many,
// and each library's threads end when the library is unloaded.
#include "playback/CImTransMgr.h"

#include "TestSupport.h"
#include "TransitionTestSupport.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace orvane::test {
namespace {

const char* const kBanded[] = {"Dissolve", "Fade Through Black", "Lightburst", "Ripple",
                               "Page Curl", "Bubbles",            "WormHole",   "Iris"};

// Threads of this process.
long TaskCount()
{
    std::error_code ignored;
    long n = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/task", ignored);
         it != std::filesystem::directory_iterator(); it.increment(ignored))
        ++n;
    return n;
}

// Whether a library of this name is mapped into the process.
bool Mapped(const std::string& library)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.size() >= library.size() + 1 && line.compare(line.size() - library.size() - 1, std::string::npos,
                                                              "/" + library) == 0)
            return true;
    return false;
}

// A thread that has been joined may linger a moment in /proc.
bool TasksComeDownTo(long count)
{
    for (int i = 0; i < 400 && TaskCount() > count; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return TaskCount() <= count;
}

class TransitionBandsTest : public TransitionTest {
protected:
    struct SSize {
        unsigned long dw, dh, fw, fh, tw, th;
        std::string Name() const
        {
            return std::to_string(dw) + "x" + std::to_string(dh) + " from " + std::to_string(fw) + "x" +
                   std::to_string(fh) + " to " + std::to_string(tw) + "x" + std::to_string(th);
        }
    };

    // Every frame (the destination and the records) of each banded
    // transition at each size, with the libraries loaded for this run and
    // their threads at the number asked; the threads seen while they ran.
    struct SFrames {
        std::vector<std::vector<uint32_t>> pixels;
        std::vector<std::vector<std::string>> records;
        long threadsWhileRunning = 0;
    };
    SFrames Draw(const char* threads, const std::vector<SSize>& sizes, const std::vector<float>& progress)
    {
        SFrames frames;
        ScopedEnv asked("ORVANE_THREADS", threads);
        auto manager = std::make_unique<CImTransMgr>();
        EXPECT_EQ(manager->LoadPlugIns(), 0);
        for (const SSize& s : sizes)
            for (const char* name : kBanded) {
                auto from = PatternImage(s.fw, s.fh, 1);
                auto to = PatternImage(s.tw, s.th, 2);
                auto destination = PatternImage(s.dw, s.dh, 3);
                CBaseTransition* t = nullptr;
                EXPECT_EQ(manager->CreateTransition(t, destination.get(), from.get(), to.get(), name), 0) << name;
                if (!t)
                    continue;
                for (float p : progress) {
                    t->SetProgress(p);
                    frames.pixels.push_back(Pixels(destination.get()));
                    std::vector<std::string> records;
                    for (unsigned long i = 0; i < t->updateTable->Count(); ++i) {
                        const STransUpdateRec& r = (*t->updateTable)[i];
                        records.emplace_back(reinterpret_cast<const char*>(r.bytes), STransUpdateRec::kSize);
                    }
                    frames.records.push_back(records);
                }
                CImTransMgr::DeleteTransition(t);
            }
        frames.threadsWhileRunning = TaskCount();
        manager.reset();
        return frames;
    }
};

TEST_F(TransitionBandsTest, FramesAreTheSameWithOneThreadAndWithMany)
{
    const std::vector<SSize> sizes = {
        {1, 1, 1, 1, 1, 1},
        {53, 1, 53, 1, 53, 1},          // one row, a prime width
        {37, 3, 37, 3, 37, 3},          // fewer rows than threads
        {131, 257, 131, 257, 131, 257}, // several blocks of rows and their mirrors
        {257, 131, 257, 131, 257, 131},
        {61, 67, 40, 90, 70, 50},       // three sizes: overlaps, and a hole larger than the picture
    };
    const std::vector<float> progress = {0.0f, 0.013f, 0.25f, 0.5f, 0.77f, 0.996f, 1.0f};
    const long before = TaskCount();
    const SFrames one = Draw("1", sizes, progress);
    EXPECT_TRUE(TasksComeDownTo(before));
    EXPECT_LE(one.threadsWhileRunning, before) << "one thread is the caller's own";
    const SFrames many = Draw("5", sizes, progress);
    // The libraries were unloaded in between, so these are new pools of five.
    EXPECT_GE(many.threadsWhileRunning, before + 4);
    EXPECT_TRUE(TasksComeDownTo(before));
    ASSERT_EQ(one.pixels.size(), sizes.size() * std::size(kBanded) * progress.size());
    ASSERT_EQ(many.pixels.size(), one.pixels.size());
    size_t i = 0;
    for (const SSize& s : sizes)
        for (const char* name : kBanded)
            for (float p : progress) {
                SCOPED_TRACE(std::string(name) + " at " + s.Name() + ", " + std::to_string(p));
                EXPECT_TRUE(many.pixels[i] == one.pixels[i]) << "the frames differ";
                EXPECT_TRUE(many.records[i] == one.records[i]) << "the records differ";
                ++i;
            }
}

TEST_F(TransitionBandsTest, TheThreadsEndWhenTheLibrariesAreUnloadedAndComeBackWithThem)
{
    const long before = TaskCount();
    std::vector<uint32_t> first;
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE("load " + std::to_string(load));
        {
            ScopedEnv asked("ORVANE_THREADS", "4");
            auto manager = std::make_unique<CImTransMgr>();
            ASSERT_EQ(manager->LoadPlugIns(), 0);
            ASSERT_TRUE(Mapped("Ripple.so"));
            const long loaded = TaskCount();
            auto from = PatternImage(97, 301, 1), to = PatternImage(97, 301, 2), destination = PatternImage(97, 301, 3);
            CBaseTransition* t = nullptr;
            ASSERT_EQ(manager->CreateTransition(t, destination.get(), from.get(), to.get(), "Ripple"), 0);
            t->SetProgress(0.4f);
            CImTransMgr::DeleteTransition(t);
            EXPECT_GE(TaskCount(), loaded + 3) << "the library made its threads";
            if (load == 0)
                first = Pixels(destination.get());
            else
                EXPECT_TRUE(Pixels(destination.get()) == first) << "the pool made again draws the same";
        }
        EXPECT_FALSE(Mapped("Ripple.so"));
        EXPECT_TRUE(TasksComeDownTo(before)) << TaskCount() << " threads, " << before << " before";
    }
}

}  // namespace
}  // namespace orvane::test
