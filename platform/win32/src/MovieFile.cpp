#include "MovieFile.h"

#include "SoundOutput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <chrono>
#include <cstring>
#include <mutex>

namespace win32 {

namespace {

// A damaged file must not keep the program in the library for long: every
// open, seek and read ends after this much time.
constexpr auto kDeadline = std::chrono::seconds(10);
// Frames larger than this are refused before anything is allocated.
constexpr int64_t kMaxSide = 16384;
constexpr int64_t kMaxPixels = int64_t(64) << 20;
// A frame this close after the last one decoded is reached by decoding on
// rather than by seeking back to its key frame.
constexpr long kDecodeOnLimit = 64;

void QuietLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

}  // namespace

class MovieDemuxer {
public:
    ~MovieDemuxer()
    {
        sws_freeContext(scaler);
        swr_free(&resampler);
        av_frame_free(&converted);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    static int Interrupt(void* self)
    {
        return std::chrono::steady_clock::now() > static_cast<MovieDemuxer*>(self)->deadline ? 1 : 0;
    }
    void Arm() { deadline = std::chrono::steady_clock::now() + kDeadline; }

    // 0, or -1 when the file cannot be read, -2 when it is no AVI file.
    int Open(const char* path)
    {
        QuietLibrary();
        format = avformat_alloc_context();
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        if (!format || !packet || !frame)
            return -1;
        format->interrupt_callback.callback = &Interrupt;
        format->interrupt_callback.opaque = this;
        Arm();
        const AVInputFormat* avi = av_find_input_format("avi");
        int err = avformat_open_input(&format, path, avi, nullptr);
        if (err < 0)
            return err == AVERROR(ENOENT) || err == AVERROR(EACCES) || err == AVERROR(EISDIR) ? -1 : -2;
        return 0;
    }

    bool OpenCodec(int index)
    {
        if (index < 0 || unsigned(index) >= format->nb_streams)
            return false;
        AVCodecParameters* par = format->streams[index]->codecpar;
        const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
        if (!decoder)
            return false;
        codec = avcodec_alloc_context3(decoder);
        if (!codec || avcodec_parameters_to_context(codec, par) < 0)
            return false;
        codec->thread_count = 1;
        if (avcodec_open2(codec, decoder, nullptr) < 0)
            return false;
        for (unsigned i = 0; i < format->nb_streams; ++i)
            format->streams[i]->discard = int(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        return true;
    }

    // The next frame the codec gives for the stream; false at its end.
    bool Next(int stream, bool& draining)
    {
        for (;;) {
            int got = avcodec_receive_frame(codec, frame);
            if (got == 0)
                return true;
            if (got != AVERROR(EAGAIN) || draining)
                return false;
            Arm();
            int read = av_read_frame(format, packet);
            if (read < 0) {
                draining = true;
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            if (packet->stream_index == stream) {
                int sent = avcodec_send_packet(codec, packet);
                // A damaged packet is dropped; the frames after it may decode.
                (void)sent;
            }
            av_packet_unref(packet);
        }
    }

    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    // The scaler's own picture: its vector code writes whole blocks past the
    // last pixel of a row and past the last row, which only a frame of the
    // library's own padding and alignment has room for.
    AVFrame* converted = nullptr;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    std::chrono::steady_clock::time_point deadline;
};

// ---- the file ------------------------------------------------------------------

std::unique_ptr<MovieFile> MovieFile::Open(const char* path, bool& fileError)
{
    fileError = false;
    if (!path) {
        fileError = true;
        return nullptr;
    }
    auto demuxer = std::make_unique<MovieDemuxer>();
    if (int err = demuxer->Open(path)) {
        fileError = err == -1;
        return nullptr;
    }
    std::unique_ptr<MovieFile> file(new MovieFile);
    file->demuxer = std::move(demuxer);
    file->path = path;
    return file;
}

MovieFile::~MovieFile() = default;

int MovieFile::StreamCount() const { return int(demuxer->format->nb_streams); }

bool MovieFile::StreamInfo(int index, MovieStreamInfo& out) const
{
    if (index < 0 || index >= StreamCount())
        return false;
    const AVStream* st = demuxer->format->streams[index];
    const AVCodecParameters* par = st->codecpar;
    out = MovieStreamInfo{};
    out.type = par->codec_type == AVMEDIA_TYPE_VIDEO   ? mmioFOURCC('v', 'i', 'd', 's')
               : par->codec_type == AVMEDIA_TYPE_AUDIO ? mmioFOURCC('a', 'u', 'd', 's')
                                                       : mmioFOURCC('t', 'x', 't', 's');
    out.handler = par->codec_tag;
    out.scale = st->time_base.num > 0 ? DWORD(st->time_base.num) : 1;
    out.rate = st->time_base.den > 0 ? DWORD(st->time_base.den) : 1;
    out.length = st->nb_frames > 0 && st->nb_frames <= 0x7FFFFFFF ? DWORD(st->nb_frames) : 0;
    out.width = par->width;
    out.height = par->height;
    return true;
}

// ---- video frames --------------------------------------------------------------

std::unique_ptr<FrameDecoder> FrameDecoder::Open(const char* path, int stream)
{
    auto demuxer = std::make_unique<MovieDemuxer>();
    if (demuxer->Open(path) || stream < 0 || unsigned(stream) >= demuxer->format->nb_streams)
        return nullptr;
    const AVStream* st = demuxer->format->streams[stream];
    const AVCodecParameters* par = st->codecpar;
    if (par->codec_type != AVMEDIA_TYPE_VIDEO)
        return nullptr;
    if (par->width <= 0 || par->height <= 0 || par->width > kMaxSide || par->height > kMaxSide ||
        int64_t(par->width) * par->height > kMaxPixels)
        return nullptr;
    if (!demuxer->OpenCodec(stream))
        return nullptr;
    AVFrame* converted = demuxer->converted = av_frame_alloc();
    if (!converted)
        return nullptr;
    converted->format = AV_PIX_FMT_BGR24;
    converted->width = par->width;
    converted->height = par->height;
    if (av_frame_get_buffer(converted, 0) < 0)
        return nullptr;
    std::unique_ptr<FrameDecoder> d(new FrameDecoder);
    d->width = par->width;
    d->height = par->height;
    d->length = st->nb_frames > 0 && st->nb_frames <= 0x7FFFFFFF ? long(st->nb_frames) : 0;
    d->rate = st->time_base.num > 0 && st->time_base.den > 0 ? double(st->time_base.den) / st->time_base.num : 0;
    d->stream = stream;
    d->demuxer = std::move(demuxer);
    const int64_t row = ((int64_t(d->width) * 24 + 31) / 32) * 4;
    d->dib.assign(sizeof(BITMAPINFOHEADER) + size_t(row * d->height), 0);
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = d->width;
    h.biHeight = d->height;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biCompression = BI_RGB;
    h.biSizeImage = DWORD(row * d->height);
    h.biXPelsPerMeter = h.biYPelsPerMeter = 2835;
    std::memcpy(d->dib.data(), &h, sizeof h);
    return d;
}

FrameDecoder::~FrameDecoder() = default;

bool FrameDecoder::Seek(long index)
{
    MovieDemuxer& m = *demuxer;
    avcodec_flush_buffers(m.codec);
    draining = false;
    lastDecoded = -1;
    m.Arm();
    return av_seek_frame(m.format, stream, index, AVSEEK_FLAG_BACKWARD) >= 0;
}

bool FrameDecoder::Decode(long* index)
{
    MovieDemuxer& m = *demuxer;
    if (!m.Next(stream, draining))
        return false;
    int64_t pts = m.frame->best_effort_timestamp;
    const AVStream* st = m.format->streams[stream];
    if (pts != AV_NOPTS_VALUE && st->start_time != AV_NOPTS_VALUE)
        pts -= st->start_time;
    // The AVI clock counts frames; a frame without a time follows the last.
    *index = pts != AV_NOPTS_VALUE && pts >= 0 && pts <= 0x7FFFFFFF ? long(pts) : lastDecoded + 1;
    lastDecoded = *index;
    return true;
}

bool FrameDecoder::Convert()
{
    MovieDemuxer& m = *demuxer;
    AVFrame* f = m.frame;
    if (f->width <= 0 || f->height <= 0 || f->format < 0)
        return false;
    m.scaler = sws_getCachedContext(m.scaler, f->width, f->height, AVPixelFormat(f->format), width, height,
                                    AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!m.scaler)
        return false;
    AVFrame* to = m.converted;
    if (sws_scale(m.scaler, f->data, f->linesize, 0, f->height, to->data, to->linesize) != height)
        return false;
    // Bottom-up: the first row of the picture is the last of the block.
    const size_t row = size_t(((width * 24 + 31) / 32) * 4);
    uint8_t* rows = dib.data() + sizeof(BITMAPINFOHEADER);
    for (int y = 0; y < height; ++y)
        std::memcpy(rows + row * size_t(height - 1 - y), to->data[0] + ptrdiff_t(y) * to->linesize[0],
                    size_t(width) * 3);
    return true;
}

const BITMAPINFOHEADER* FrameDecoder::Frame(long index)
{
    if (index < 0 || (length > 0 && index >= length))
        return nullptr;
    if (index == shown)
        return reinterpret_cast<const BITMAPINFOHEADER*>(dib.data());
    const bool onward = lastDecoded >= 0 && index > lastDecoded && index - lastDecoded <= kDecodeOnLimit;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!onward || attempt > 0) {
            // A seek that lands past the frame (a damaged index) starts over.
            if (!Seek(attempt == 0 ? index : 0))
                return nullptr;
        }
        long at = -1;
        bool first = true;
        while (Decode(&at)) {
            if (at < index) {
                first = false;
                continue;
            }
            if (at > index && first && attempt == 0 && !onward)
                break;
            if (!Convert())
                return nullptr;
            shown = at;
            return reinterpret_cast<const BITMAPINFOHEADER*>(dib.data());
        }
        if (at < index && at >= 0)
            return nullptr;  // the stream ended before the frame
    }
    return nullptr;
}

// ---- sound -----------------------------------------------------------------------

std::unique_ptr<AudioDecoder> AudioDecoder::Open(const char* path, int stream)
{
    auto demuxer = std::make_unique<MovieDemuxer>();
    if (demuxer->Open(path) || stream < 0 || unsigned(stream) >= demuxer->format->nb_streams)
        return nullptr;
    const AVCodecParameters* par = demuxer->format->streams[stream]->codecpar;
    if (par->codec_type != AVMEDIA_TYPE_AUDIO || par->sample_rate <= 0 || par->ch_layout.nb_channels <= 0)
        return nullptr;
    if (!demuxer->OpenCodec(stream))
        return nullptr;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    AVCodecContext* c = demuxer->codec;
    if (swr_alloc_set_opts2(&demuxer->resampler, &stereo, AV_SAMPLE_FMT_FLT, kOutputRate, &c->ch_layout,
                            c->sample_fmt, c->sample_rate, 0, nullptr) < 0 ||
        swr_init(demuxer->resampler) < 0)
        return nullptr;
    std::unique_ptr<AudioDecoder> d(new AudioDecoder);
    d->stream = stream;
    d->demuxer = std::move(demuxer);
    return d;
}

AudioDecoder::~AudioDecoder() = default;

bool AudioDecoder::Read(std::vector<float>& out, size_t frames)
{
    MovieDemuxer& m = *demuxer;
    size_t added = 0;
    bool draining = false;
    while (added < frames && !ended) {
        if (!m.Next(stream, draining)) {
            ended = true;
            break;
        }
        AVFrame* f = m.frame;
        if (f->nb_samples <= 0 || f->sample_rate <= 0)
            continue;
        const int room = swr_get_out_samples(m.resampler, f->nb_samples);
        if (room <= 0)
            continue;
        std::vector<float> buffer(size_t(room) * 2);
        uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(buffer.data())};
        int got = swr_convert(m.resampler, dst, room, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
        if (got <= 0)
            continue;
        out.insert(out.end(), buffer.begin(), buffer.begin() + got * 2);
        added += size_t(got);
    }
    return added > 0;
}

}  // namespace win32
