// The layer's movie reading on FFmpeg: the streams of an AVI file, the
// frame-exact decoder of its video stream, and the decoder of an audio
// stream into the sound output's samples. Each holds its own demuxer.
#pragma once

#include "win32/Win32Video.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace win32 {

struct MovieStreamInfo {
    DWORD type = 0;  // 'vids', 'auds', else 'txts'
    DWORD handler = 0;
    DWORD scale = 1, rate = 1;
    DWORD length = 0;  // frames of a video stream
    int width = 0, height = 0;
};

class MovieDemuxer;

class MovieFile {
public:
    // Null for a file that cannot be read (fileError set) or is not an AVI
    // file (fileError clear).
    static std::unique_ptr<MovieFile> Open(const char* path, bool& fileError);
    ~MovieFile();
    int StreamCount() const;
    bool StreamInfo(int index, MovieStreamInfo& out) const;
    const std::string& Path() const { return path; }

private:
    MovieFile() = default;
    std::unique_ptr<MovieDemuxer> demuxer;
    std::string path;
};

class FrameDecoder {
public:
    // Null when the stream is no video stream or has no decoder.
    static std::unique_ptr<FrameDecoder> Open(const char* path, int stream);
    ~FrameDecoder();
    int Width() const { return width; }
    int Height() const { return height; }
    long Length() const { return length; }
    // Frames per second of the stream's clock.
    double Rate() const { return rate; }
    // The frame as a packed bottom-up 24-bit DIB; null past the end or when
    // it cannot be decoded.
    const BITMAPINFOHEADER* Frame(long index);

private:
    FrameDecoder() = default;
    bool Seek(long index);
    // The next decoded frame of the stream, its index in *index; false at the end.
    bool Decode(long* index);
    bool Convert();

    std::unique_ptr<MovieDemuxer> demuxer;
    int stream = -1;
    int width = 0, height = 0;
    long length = 0;
    double rate = 0;
    long lastDecoded = -1;  // the index of the frame the decoder gave last
    long shown = -1;        // the frame the DIB holds
    bool draining = false;
    std::vector<unsigned char> dib;
};

class AudioDecoder {
public:
    static std::unique_ptr<AudioDecoder> Open(const char* path, int stream);
    ~AudioDecoder();
    // Appends at least `frames` frames of interleaved stereo float at the
    // output rate when there are so many; false once the stream has ended
    // and nothing was added.
    bool Read(std::vector<float>& out, size_t frames);

private:
    AudioDecoder() = default;
    std::unique_ptr<MovieDemuxer> demuxer;
    int stream = -1;
    bool ended = false;
};

}  // namespace win32
