// AVI files the tests make with FFmpeg's own encoders, and the frames that
// FFmpeg decodes from them by itself, for comparison with what the layer
// delivers: packed bottom-up 24-bit rows, each padded to 4 bytes.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace orvane::test {

struct AviSpec {
    const char* codec = "mjpeg";  // null: no video stream
    int width = 64;
    int height = 48;
    int frames = 10;
    int fps = 10;
    int keyEvery = 4;
    bool sound = false;
};

// Frame k's picture, 24-bit RGB top-down: a colour of its own and a white
// block that moves with k, so that a neighbouring frame never looks alike.
inline std::vector<uint8_t> AviPattern(const AviSpec& spec, int k)
{
    std::vector<uint8_t> rgb(size_t(spec.width) * size_t(spec.height) * 3);
    const int bx = (k * 7) % (spec.width > 8 ? spec.width - 8 : 1);
    for (int y = 0; y < spec.height; ++y)
        for (int x = 0; x < spec.width; ++x) {
            uint8_t* p = &rgb[(size_t(y) * size_t(spec.width) + size_t(x)) * 3];
            const bool block = x >= bx && x < bx + 8 && y >= 8 && y < 24;
            p[0] = block ? 255 : uint8_t(k * 23);
            p[1] = block ? 255 : uint8_t(200 - k * 17);
            p[2] = block ? 255 : uint8_t(x * 2 + y);
        }
    return rgb;
}

namespace avi_detail {
// A picture swscale or an encoder may read or write: their vector code runs
// whole blocks past the last pixel of a row and past the last row, which only
// a frame of the library's own padding and alignment has room for. The
// padding is zeroed, so that what is read there is defined. Null when it
// cannot be had.
inline AVFrame* PaddedFrame(AVFrame* frame, AVPixelFormat format, int width, int height)
{
    av_frame_unref(frame);
    frame->format = format;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame, 0) < 0)
        return nullptr;
    for (AVBufferRef* buffer : frame->buf)
        if (buffer)
            std::memset(buffer->data, 0, buffer->size);
    return frame;
}

inline AVFrame* PaddedFrame(AVPixelFormat format, int width, int height)
{
    AVFrame* frame = av_frame_alloc();
    if (frame && !PaddedFrame(frame, format, width, height))
        av_frame_free(&frame);
    return frame;
}

inline bool Drain(AVFormatContext* oc, AVCodecContext* ctx, AVStream* st, AVFrame* frame)
{
    if (avcodec_send_frame(ctx, frame) < 0)
        return false;
    AVPacket* pkt = av_packet_alloc();
    int got = 0;
    while ((got = avcodec_receive_packet(ctx, pkt)) == 0) {
        av_packet_rescale_ts(pkt, ctx->time_base, st->time_base);
        pkt->stream_index = st->index;
        if (av_interleaved_write_frame(oc, pkt) < 0) {
            av_packet_free(&pkt);
            return false;
        }
    }
    av_packet_free(&pkt);
    return got == AVERROR(EAGAIN) || got == AVERROR_EOF;
}
}  // namespace avi_detail

// False when the encoder is missing or writing failed.
inline bool WriteAvi(const std::string& path, const AviSpec& spec)
{
    av_log_set_level(AV_LOG_QUIET);
    AVFormatContext* oc = nullptr;
    if (avformat_alloc_output_context2(&oc, nullptr, "avi", path.c_str()) < 0 || !oc)
        return false;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* vs = nullptr;
    AVStream* as = nullptr;
    bool ok = true;
    auto open = [&](const AVCodec* codec, AVCodecContext*& ctx, AVStream*& st) {
        st = avformat_new_stream(oc, nullptr);
        ctx = avcodec_alloc_context3(codec);
        if (!st || !ctx)
            return false;
        return true;
    };
    if (spec.codec) {
        const AVCodec* codec = avcodec_find_encoder_by_name(spec.codec);
        ok = codec && open(codec, video, vs);
        if (ok) {
            video->width = spec.width;
            video->height = spec.height;
            video->time_base = AVRational{1, spec.fps};
            video->framerate = AVRational{spec.fps, 1};
            video->gop_size = spec.keyEvery;
            video->pix_fmt = codec->pix_fmts ? codec->pix_fmts[0] : AV_PIX_FMT_BGR24;
            if (std::strcmp(spec.codec, "mjpeg") == 0)
                video->pix_fmt = AV_PIX_FMT_YUVJ420P;
            ok = avcodec_open2(video, codec, nullptr) >= 0 && avcodec_parameters_from_context(vs->codecpar, video) >= 0;
            vs->time_base = video->time_base;
        }
    }
    if (ok && spec.sound) {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
        ok = codec && open(codec, audio, as);
        if (ok) {
            audio->sample_fmt = AV_SAMPLE_FMT_S16;
            audio->sample_rate = 22050;
            AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
            av_channel_layout_copy(&audio->ch_layout, &mono);
            audio->time_base = AVRational{1, 22050};
            ok = avcodec_open2(audio, codec, nullptr) >= 0 && avcodec_parameters_from_context(as->codecpar, audio) >= 0;
            as->time_base = audio->time_base;
        }
    }
    ok = ok && avio_open(&oc->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(oc, nullptr) >= 0;
    SwsContext* sws = nullptr;
    AVFrame* frame = av_frame_alloc();
    AVFrame* source = video ? avi_detail::PaddedFrame(AV_PIX_FMT_RGB24, spec.width, spec.height) : nullptr;
    ok = ok && frame && (!video || source);
    const int samplesPerFrame = 22050 / spec.fps;
    for (int k = 0; ok && k < spec.frames; ++k) {
        if (video) {
            ok = avi_detail::PaddedFrame(frame, video->pix_fmt, spec.width, spec.height) != nullptr;
            const std::vector<uint8_t> rgb = AviPattern(spec, k);
            const size_t row = size_t(spec.width) * 3;
            for (int y = 0; y < spec.height; ++y)
                std::memcpy(source->data[0] + ptrdiff_t(y) * source->linesize[0], &rgb[row * size_t(y)], row);
            sws = sws_getCachedContext(sws, spec.width, spec.height, AV_PIX_FMT_RGB24, spec.width, spec.height,
                                       video->pix_fmt, SWS_BILINEAR, nullptr, nullptr, nullptr);
            ok = ok && sws &&
                 sws_scale(sws, source->data, source->linesize, 0, spec.height, frame->data, frame->linesize) ==
                     spec.height;
            frame->pts = k;
            ok = ok && avi_detail::Drain(oc, video, vs, frame);
        }
        if (ok && audio) {
            av_frame_unref(frame);
            frame->format = AV_SAMPLE_FMT_S16;
            frame->nb_samples = samplesPerFrame;
            av_channel_layout_copy(&frame->ch_layout, &audio->ch_layout);
            frame->sample_rate = 22050;
            ok = av_frame_get_buffer(frame, 0) >= 0;
            auto* s = reinterpret_cast<int16_t*>(frame->data[0]);
            for (int i = 0; ok && i < samplesPerFrame; ++i)
                s[i] = int16_t((i % 50) * 200 - 5000);
            frame->pts = int64_t(k) * samplesPerFrame;
            ok = ok && avi_detail::Drain(oc, audio, as, frame);
        }
    }
    if (ok && video)
        ok = avi_detail::Drain(oc, video, vs, nullptr);
    if (ok && audio)
        ok = avi_detail::Drain(oc, audio, as, nullptr);
    if (ok)
        ok = av_write_trailer(oc) >= 0;
    av_frame_free(&source);
    av_frame_free(&frame);
    sws_freeContext(sws);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    if (oc->pb)
        avio_closep(&oc->pb);
    avformat_free_context(oc);
    return ok;
}

// Every frame of the file's first video stream as FFmpeg decodes it, in
// order, as packed bottom-up 24-bit rows.
inline std::vector<std::vector<uint8_t>> DecodeAviFrames(const std::string& path)
{
    std::vector<std::vector<uint8_t>> out;
    av_log_set_level(AV_LOG_QUIET);
    AVFormatContext* fc = nullptr;
    if (avformat_open_input(&fc, path.c_str(), nullptr, nullptr) < 0)
        return out;
    int index = av_find_best_stream(fc, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    AVCodecContext* ctx = nullptr;
    if (index >= 0) {
        const AVCodec* codec = avcodec_find_decoder(fc->streams[index]->codecpar->codec_id);
        ctx = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(ctx, fc->streams[index]->codecpar);
        ctx->thread_count = 1;
        if (avcodec_open2(ctx, codec, nullptr) < 0)
            avcodec_free_context(&ctx);
    }
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* sws = nullptr;
    auto take = [&] {
        while (avcodec_receive_frame(ctx, frame) == 0) {
            const int w = frame->width, h = frame->height;
            const size_t row = size_t(((w * 24 + 31) / 32) * 4);
            AVFrame* bgr = avi_detail::PaddedFrame(AV_PIX_FMT_BGR24, w, h);
            sws = sws_getCachedContext(sws, w, h, AVPixelFormat(frame->format), w, h, AV_PIX_FMT_BGR24, SWS_BILINEAR,
                                       nullptr, nullptr, nullptr);
            std::vector<uint8_t> rows(row * size_t(h));
            if (bgr && sws && sws_scale(sws, frame->data, frame->linesize, 0, h, bgr->data, bgr->linesize) == h)
                for (int y = 0; y < h; ++y)
                    std::memcpy(&rows[row * size_t(h - 1 - y)], bgr->data[0] + ptrdiff_t(y) * bgr->linesize[0],
                                size_t(w) * 3);
            av_frame_free(&bgr);
            out.push_back(std::move(rows));
        }
    };
    while (ctx && av_read_frame(fc, pkt) >= 0) {
        if (pkt->stream_index == index && avcodec_send_packet(ctx, pkt) >= 0)
            take();
        av_packet_unref(pkt);
    }
    if (ctx) {
        avcodec_send_packet(ctx, nullptr);
        take();
    }
    sws_freeContext(sws);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    avformat_close_input(&fc);
    return out;
}

}  // namespace orvane::test
