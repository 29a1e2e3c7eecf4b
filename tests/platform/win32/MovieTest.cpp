/*
 * Tests AVI reading and the movie window against reference frames from DecodeAviFrames. The first
 * fixture drives the AVIFile calls in their order: start the library, open a file, take a stream,
 * open its frame decoder, then release in reverse. The second creates a window with MCIWndCreateA,
 * steers it by messages and steps a test clock, then compares positions, modes and window pixels.
 * Both write their movies into a temporary folder from an AviSpec, and rows are compared byte for
 * byte, padding included.
 */
#include "AviFixtures.h"
#include "TestSupport.h"
#include "WaveFixtures.h"

#include <win32/Win32.h>

#include <gtest/gtest.h>

#include <cstring>

namespace orvane::test {
namespace {

// The bytes of a packed DIB's rows.
std::vector<uint8_t> Rows(const void* dib)
{
    // The rows are taken to start right after the header, which holds for the 24-bit BI_RGB
    // pictures requested here because they carry no colour table. The length comes from
    // biSizeImage, so a decoder that left it zero would give an empty vector and fail the
    // comparison.
    const auto* h = static_cast<const BITMAPINFOHEADER*>(dib);
    const auto* p = static_cast<const uint8_t*>(dib) + h->biSize;
    return std::vector<uint8_t>(p, p + h->biSizeImage);
}

class AviFileTest : public testing::Test {
protected:
    void SetUp() override { AVIFileInit(); }
    // Releases in the reverse order of opening, with the library's exit last. Each handle is
    // tested because a test may open only a file, or nothing. The members keep their old values
    // afterwards, so a test that calls this midway must null them before the fixture's own
    // teardown runs.
    void TearDown() override
    {
        if (frames)
            AVIStreamGetFrameClose(frames);
        if (stream)
            AVIStreamRelease(stream);
        if (file)
            AVIFileRelease(file);
        AVIFileExit();
    }
    // The file opened and its first video stream's decoder.
    void OpenFrames(const std::string& path)
    {
        ASSERT_EQ(AVIFileOpenA(&file, path.c_str(), OF_READ, nullptr), AVIERR_OK) << path;
        ASSERT_EQ(AVIFileGetStream(file, &stream, streamtypeVIDEO, 0), AVIERR_OK);
        // The size is left at zero in the request. The tests rely on AVIStreamGetFrameOpen writing
        // the real size back into the header, from which width and height are then read.
        BITMAPINFOHEADER wanted{};
        wanted.biSize = sizeof wanted;
        wanted.biPlanes = 1;
        wanted.biBitCount = 24;
        frames = AVIStreamGetFrameOpen(stream, &wanted);
        ASSERT_NE(frames, nullptr);
        width = wanted.biWidth;
        height = wanted.biHeight;
    }

    TempDir dir;
    PAVIFILE file = nullptr;
    PAVISTREAM stream = nullptr;
    PGETFRAME frames = nullptr;
    LONG width = 0, height = 0;
};

// Compares frames fetched at random positions with those of a straight decode, so a decoder that
// merely steps forward from its last frame would fail.
TEST_F(AviFileTest, EveryFrameIsTheOneFFmpegDecodesInAnyOrderOfRequests)
{
    // With keyEvery at 1 each frame stands alone. With 4, frames between the keys build on earlier
    // ones, so going from 11 back to 3 needs decoding to restart at an earlier key frame.
    const struct {
        const char* codec;
        int keyEvery;
    } cases[] = {{"mjpeg", 1}, {"rawvideo", 1}, {"msvideo1", 4}, {"cinepak", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codec);
        AviSpec spec;
        spec.codec = c.codec;
        spec.keyEvery = c.keyEvery;
        spec.frames = 12;
        const std::string path = dir.File(std::string(c.codec) + ".avi");
        if (!WriteAvi(path, spec)) {
            // A missing encoder is a failure, but the remaining codecs still run.
            ADD_FAILURE() << "FFmpeg could not encode " << c.codec;
            continue;
        }
        const auto expected = DecodeAviFrames(path);
        ASSERT_EQ(expected.size(), 12u);
        // Closes what the previous round opened. Without the nulls on the next line, a failed open
        // would leave old pointers for the fixture's teardown to release a second time.
        TearDown();
        frames = nullptr, stream = nullptr, file = nullptr;
        SetUp();
        OpenFrames(path);
        // An ASSERT inside OpenFrames returns from that helper alone, so the test has to look for
        // the failure itself before using the handles.
        if (HasFatalFailure())
            return;
        EXPECT_EQ(width, 64);
        EXPECT_EQ(height, 48);
        EXPECT_EQ(AVIStreamLength(stream), 12);
        // The movie's start, middle and end (t = 0, 0.5, 1 of the last
        // frame), then back and forth across key frames.
        for (LONG pos : {0, 5, 11, 3, 10, 9, 1, 6, 6, 0}) {
            const void* dib = AVIStreamGetFrame(frames, pos);
            ASSERT_NE(dib, nullptr) << pos;
            const auto* h = static_cast<const BITMAPINFOHEADER*>(dib);
            EXPECT_EQ(h->biSize, 40u);
            EXPECT_EQ(h->biWidth, 64);
            EXPECT_EQ(h->biHeight, 48);
            EXPECT_EQ(h->biBitCount, 24);
            EXPECT_EQ(h->biCompression, BI_RGB);
            EXPECT_EQ(Rows(dib), expected[size_t(pos)]) << "frame " << pos;
        }
        // Twelve frames are numbered 0 to 11, so 12 is the first position past the end. Both ends
        // must give null rather than the nearest frame.
        EXPECT_EQ(AVIStreamGetFrame(frames, 12), nullptr);
        EXPECT_EQ(AVIStreamGetFrame(frames, -1), nullptr);
    }
}

// The scaler writes in blocks of pixels: a width that is no multiple of a
// block ran past the row, and the first row converted past the end of the
// picture. Under valgrind (the valgrind label) an overrun fails at once;
// elsewhere a row padding that is not zero, or a neighbour's row, shows it.
TEST_F(AviFileTest, FramesOfAnySizeFillTheirRowsAndNothingBeyond)
{
    const struct {
        const char* codec;
        int width, height;
    } cases[] = {
        {"mjpeg", 1, 1},      {"mjpeg", 2, 3},     {"mjpeg", 7, 5},   {"mjpeg", 17, 9}, {"mjpeg", 40, 30},
        {"mjpeg", 63, 17},    {"mjpeg", 100, 7},   {"rawvideo", 3, 2}, {"rawvideo", 41, 13},
        {"msvideo1", 20, 12},  // its blocks are 4x4
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.codec) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        AviSpec spec;
        spec.codec = c.codec;
        spec.width = c.width;
        spec.height = c.height;
        spec.frames = 3;
        const std::string path = dir.File("size.avi");
        ASSERT_TRUE(WriteAvi(path, spec));
        const auto expected = DecodeAviFrames(path);
        ASSERT_EQ(expected.size(), 3u);
        TearDown();
        frames = nullptr, stream = nullptr, file = nullptr;
        SetUp();
        OpenFrames(path);
        if (HasFatalFailure())
            return;
        // DIB rows are padded to four bytes. Width 7 has 168 bits; adding 31 gives 199, which
        // holds 6 whole groups of 32, so the row is 24 bytes: 21 of pixels and 3 of padding. Width
        // 40 gives 120 bytes and no padding.
        const size_t row = size_t(((c.width * 24 + 31) / 32) * 4);
        for (LONG pos : {0, 2, 1}) {
            const void* dib = AVIStreamGetFrame(frames, pos);
            ASSERT_NE(dib, nullptr) << pos;
            const std::vector<uint8_t> rows = Rows(dib);
            // This must stop the test on a mismatch, since the padding loop below indexes by row
            // and height.
            ASSERT_EQ(rows.size(), row * size_t(c.height));
            EXPECT_EQ(rows, expected[size_t(pos)]) << "frame " << pos;
            for (int y = 0; y < c.height; ++y)
                for (size_t x = size_t(c.width) * 3; x < row; ++x)
                    ASSERT_EQ(rows[row * size_t(y) + x], 0) << "row " << y << " padding " << x;
        }
    }
}

// Opens one movie with both kinds of stream and one with sound alone, to check stream numbering,
// types and the refusals.
TEST_F(AviFileTest, StreamsAreCountedAndTypedAndAFileWithoutPicturesHasNoDecoder)
{
    AviSpec both;
    both.sound = true;
    ASSERT_TRUE(WriteAvi(dir.File("both.avi"), both));
    ASSERT_EQ(AVIFileOpenA(&file, dir.File("both.avi").c_str(), OF_READ, nullptr), AVIERR_OK);
    AVIFILEINFOA info{};
    ASSERT_EQ(AVIFileInfoA(file, &info, sizeof info), AVIERR_OK);
    EXPECT_EQ(info.dwStreams, 2u);
    DWORD types[2] = {};
    for (LONG i = 0; i < 2; ++i) {
        PAVISTREAM s = nullptr;
        // A type of 0 matches streams of either kind, so i counts through the whole file; with
        // streamtypeVIDEO the index would count video streams alone.
        ASSERT_EQ(AVIFileGetStream(file, &s, 0, i), AVIERR_OK);
        AVISTREAMINFOA si{};
        ASSERT_EQ(AVIStreamInfoA(s, &si, sizeof si), AVIERR_OK);
        types[i] = si.fccType;
        if (si.fccType == streamtypeAUDIO) {
            EXPECT_EQ(AVIStreamGetFrameOpen(s, nullptr), nullptr) << "a sound stream has no frames";
        }
        AVIStreamRelease(s);
    }
    EXPECT_EQ(types[0], streamtypeVIDEO);
    EXPECT_EQ(types[1], streamtypeAUDIO);
    PAVISTREAM none = nullptr;
    // With two streams, index 2 is the first that does not exist, and the output pointer must stay
    // null.
    EXPECT_NE(AVIFileGetStream(file, &none, 0, 2), AVIERR_OK);
    EXPECT_EQ(none, nullptr);

    AviSpec soundOnly;
    soundOnly.codec = nullptr;
    soundOnly.sound = true;
    ASSERT_TRUE(WriteAvi(dir.File("sound.avi"), soundOnly));
    PAVIFILE sound = nullptr;
    ASSERT_EQ(AVIFileOpenA(&sound, dir.File("sound.avi").c_str(), OF_READ, nullptr), AVIERR_OK);
    EXPECT_NE(AVIFileGetStream(sound, &none, streamtypeVIDEO, 0), AVIERR_OK);
    // This handle is a local one that the fixture's teardown does not know about, so it is
    // released here.
    AVIFileRelease(sound);
}

TEST_F(AviFileTest, FilesThatAreNoMoviesAreRefusedAndTheLibraryMustBeStarted)
{
    WriteBytes(dir.File("tone.avi"), ToneWave(0.1));
    WriteBytes(dir.File("empty.avi"), {});
    AviSpec spec;
    ASSERT_TRUE(WriteAvi(dir.File("cut.avi"), spec));
    auto bytes = ReadBytes(dir.File("cut.avi"));
    // Keeps the RIFF start of a real movie but cuts it off after 200 bytes, so the form looks
    // right and the contents are incomplete.
    bytes.resize(200);
    WriteBytes(dir.File("cut.avi"), bytes);
    const struct {
        std::string path;
        HRESULT result;
    } cases[] = {
        {dir.File("missing.avi"), AVIERR_FILEOPEN},
        {dir.File("tone.avi"), AVIERR_BADFORMAT},  // a wave file is RIFF too
        {dir.File("empty.avi"), AVIERR_BADFORMAT},
        {dir.File("cut.avi"), AVIERR_BADFORMAT},
    };
    for (const auto& c : cases) {
        // Starts as a non-null value so that the null check below proves a failed open clears the
        // pointer.
        PAVIFILE f = reinterpret_cast<PAVIFILE>(1);
        EXPECT_EQ(AVIFileOpenA(&f, c.path.c_str(), OF_READ, nullptr), c.result) << c.path;
        EXPECT_EQ(f, nullptr);
    }
    ASSERT_TRUE(WriteAvi(dir.File("good.avi"), spec));
    // Starts of the library nest, and the count may include more than the fixture's own. The test
    // takes it down to zero to see opening refused.
    const LONG nesting = Win32AVIFileInitCount();
    for (LONG i = 0; i < nesting; ++i)
        AVIFileExit();
    EXPECT_NE(AVIFileOpenA(&file, dir.File("good.avi").c_str(), OF_READ, nullptr), AVIERR_OK);
    AVIFileExit();  // one too many changes nothing
    EXPECT_EQ(Win32AVIFileInitCount(), 0);
    // Puts back as many starts as were taken away, so that the fixture's exit in TearDown is
    // balanced again.
    for (LONG i = 0; i < nesting; ++i)
        AVIFileInit();
    EXPECT_EQ(AVIFileOpenA(&file, dir.File("good.avi").c_str(), OF_READ, nullptr), AVIERR_OK);
}

// The movie window, its frames due by the test clock.
class MovieWindowTest : public testing::Test {
protected:
    // Puts the window layer into a known state: headless presenter, no windows left over, and a
    // clock that the tests move by Win32StepTestClock. The parent is visible and larger than the
    // movie.
    void SetUp() override
    {
        Win32SelectPresenter(kWin32PresenterHeadless);
        Win32ResetWindows();
        Win32SetTestClock(5000);
        WNDCLASSA wc{};
        wc.lpfnWndProc = &DefWindowProcA;
        wc.lpszClassName = "movie test parent";
        RegisterClassA(&wc);
        parent = CreateWindowExA(0, "movie test parent", "show", WS_POPUP | WS_VISIBLE, 0, 0, 320, 240, nullptr, nullptr, nullptr,
                                 nullptr);
        ASSERT_NE(parent, nullptr);
    }
    void TearDown() override
    {
        Win32UseSystemClock();
        Win32ResetWindows();
    }
    // The message answers twice, as its result and as text in the buffer, and the two must agree.
    // Passing 255 for a 256-byte zeroed buffer leaves a final zero in place.
    LRESULT Position(HWND w)
    {
        char text[256] = {};
        LRESULT p = SendMessageA(w, MCIWNDM_GETPOSITIONA, 255, reinterpret_cast<LPARAM>(text));
        EXPECT_EQ(std::to_string(p), text);
        return p;
    }
    // The window's pixels as the layer draws a DIB of the frame: 0x00RRGGBB.
    static bool ShowsFrame(HWND w, const std::vector<uint8_t>& rows, int width, int height)
    {
        int fw = 0, fh = 0;
        // A window without pixels or of another size counts as not showing the frame; the check
        // also keeps the indexes below inside both buffers.
        const DWORD* px = Win32WindowPixels(w, &fw, &fh);
        if (!px || fw != width || fh != height)
            return false;
        const int row = ((width * 24 + 31) / 32) * 4;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // DIB rows run from the bottom up, so window row 0 is the last one stored. For
                // 64x48 a row is 192 bytes and window row 0 starts at 47 * 192 = 9024. Bytes are
                // blue, green, red: 10, 20, 30 in hex become 0x302010.
                const uint8_t* p = &rows[size_t(height - 1 - y) * size_t(row) + size_t(x) * 3];
                if (px[size_t(y) * size_t(fw) + size_t(x)] != (DWORD(p[2]) << 16 | DWORD(p[1]) << 8 | p[0]))
                    return false;
            }
        return true;
    }

    TempDir dir;
    HWND parent = nullptr;
};

TEST_F(MovieWindowTest, AMoviePlaysItsFramesByTheClockToItsEnd)
{
    AviSpec spec;
    spec.sound = true;
    const std::string path = dir.File("movie.avi");
    ASSERT_TRUE(WriteAvi(path, spec));
    const auto expected = DecodeAviFrames(path);
    // An AviSpec left at its defaults gives ten frames of 64x48, on which the numbers below
    // depend.
    ASSERT_EQ(expected.size(), 10u);
    HWND w = MCIWndCreateA(parent, nullptr, MCIWNDF_NOPLAYBAR | MCIWNDF_SHOWMODE, path.c_str());
    ASSERT_NE(w, nullptr);
    RECT r{};
    GetWindowRect(w, &r);
    EXPECT_EQ(r.right - r.left, 64);
    EXPECT_EQ(r.bottom - r.top, 48);
    EXPECT_EQ(GetParent(w), parent);
    EXPECT_EQ(SendMessageA(w, MCI_SEEK, 0, MCIWND_START), 0);
    EXPECT_EQ(SendMessageA(w, MCIWNDM_GETLENGTH, 0, 0), 10);
    EXPECT_EQ(Position(w), 0);
    EXPECT_TRUE(ShowsFrame(w, expected[0], 64, 48));
    EXPECT_EQ(SendMessageA(w, MCI_PLAY, 0, 0), 0);
    EXPECT_EQ(SendMessageA(w, MCIWNDM_GETMODEA, 0, 0), LRESULT(MCI_MODE_PLAY));
    // At 100 ms a frame, 450 ms lies within frame 4, which runs from 400 to 500.
    Win32StepTestClock(450);  // 10 frames a second
    EXPECT_EQ(Position(w), 4);
    EXPECT_TRUE(ShowsFrame(w, expected[4], 64, 48));
    // At 2450 ms in total the movie is long over. The position rests at the length, 10, one past
    // the last frame, while the window goes on showing frame 9.
    Win32StepTestClock(2000);
    EXPECT_EQ(Position(w), 10);
    EXPECT_EQ(SendMessageA(w, MCIWNDM_GETMODEA, 0, 0), LRESULT(MCI_MODE_STOP));
    EXPECT_TRUE(ShowsFrame(w, expected[9], 64, 48));
    // Played again from its start.
    EXPECT_EQ(SendMessageA(w, MCI_PLAY, 0, 0), 0);
    EXPECT_EQ(Position(w), 0);
    SendMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(w));
}

TEST_F(MovieWindowTest, AWindowOnAFileItCannotPlayExistsButNeitherSeeksNorPlays)
{
    // Six bytes hold the RIFF tag but not even a whole size field after it, so the file exists and
    // still cannot be opened as a movie.
    WriteBytes(dir.File("text.avi"), {'R', 'I', 'F', 'F', 0, 0});
    for (const std::string& file : {dir.File("missing.avi"), dir.File("text.avi")}) {
        HWND w = MCIWndCreateA(parent, nullptr, MCIWNDF_NOPLAYBAR, file.c_str());
        // Creation succeeds even without a playable movie; the failure shows in the non-zero
        // answers to seek and play and in the not-ready mode.
        ASSERT_NE(w, nullptr) << file;
        EXPECT_NE(SendMessageA(w, MCI_SEEK, 0, MCIWND_START), 0);
        EXPECT_NE(SendMessageA(w, MCI_PLAY, 0, 0), 0);
        EXPECT_EQ(SendMessageA(w, MCIWNDM_GETLENGTH, 0, 0), 0);
        EXPECT_EQ(SendMessageA(w, MCIWNDM_GETMODEA, 0, 0), LRESULT(MCI_MODE_NOT_READY));
        DestroyWindow(w);
    }
}


TEST_F(MovieWindowTest, AMoviesSoundPlaysWhileItPlaysAndStopsWithIt)
{
    AviSpec spec;
    spec.sound = true;
    ASSERT_TRUE(WriteAvi(dir.File("sound.avi"), spec));
    spec.sound = false;
    ASSERT_TRUE(WriteAvi(dir.File("silent.avi"), spec));
    HWND w = MCIWndCreateA(parent, nullptr, MCIWNDF_NOPLAYBAR, dir.File("sound.avi").c_str());
    ASSERT_EQ(SendMessageA(w, MCI_SEEK, 0, MCIWND_START), 0);
    EXPECT_EQ(Win32MovieSoundStreams(nullptr), 0u) << "nothing plays before MCI_PLAY";
    ASSERT_EQ(SendMessageA(w, MCI_PLAY, 0, 0), 0);
    DWORD queued = 0;
    // The result counts the movie sounds playing, and the optional argument receives how much is
    // queued; a stream with nothing queued would not be heard.
    EXPECT_EQ(Win32MovieSoundStreams(&queued), 1u);
    EXPECT_GT(queued, 0u);
    SendMessageA(w, MCI_STOP, 0, 0);
    EXPECT_EQ(Win32MovieSoundStreams(nullptr), 0u);
    // Started again so that the close below meets a sound that is running, not one already
    // stopped.
    SendMessageA(w, MCI_PLAY, 0, 0);
    SendMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(Win32MovieSoundStreams(nullptr), 0u) << "closing the window ends its sound";

    HWND silent = MCIWndCreateA(parent, nullptr, MCIWNDF_NOPLAYBAR, dir.File("silent.avi").c_str());
    // Playing must succeed without a sound stream, and no output may be opened for it.
    ASSERT_EQ(SendMessageA(silent, MCI_PLAY, 0, 0), 0);
    EXPECT_EQ(Win32MovieSoundStreams(nullptr), 0u);
    DestroyWindow(silent);
}

}  // namespace
}  // namespace orvane::test
