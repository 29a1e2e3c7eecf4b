// Small enhanced and Windows metafiles built record by record, for the
// tests of the GDI layer's playback and of the image library's reader.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace orvane::test {

using MetaBytes = std::vector<unsigned char>;

inline void AppendLE(MetaBytes& b, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

inline void SetLE32(MetaBytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

inline uint32_t FloatBits(float f)
{
    uint32_t v;
    static_assert(sizeof v == sizeof f);
    std::memcpy(&v, &f, 4);
    return v;
}

// A 24-bit DIB: its 40-byte header and its rows (bottom-up unless topDown),
// pixels given top row first as 0x00RRGGBB.
struct Dib24 {
    MetaBytes info;
    MetaBytes bits;
};
inline Dib24 MakeDib24(int width, int height, const std::vector<uint32_t>& pixels, bool topDown = false)
{
    Dib24 d;
    AppendLE(d.info, 40, 4);
    AppendLE(d.info, uint32_t(width), 4);
    AppendLE(d.info, uint32_t(topDown ? -height : height), 4);
    AppendLE(d.info, 1, 2);
    AppendLE(d.info, 24, 2);
    for (int i = 0; i < 6; ++i)
        AppendLE(d.info, 0, 4);
    const size_t stride = (size_t(width) * 3 + 3) / 4 * 4;
    for (int stored = 0; stored < height; ++stored) {
        const int y = topDown ? stored : height - 1 - stored;
        const size_t at = d.bits.size();
        d.bits.insert(d.bits.end(), stride, 0);
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
            d.bits[at + size_t(x) * 3] = uint8_t(p);
            d.bits[at + size_t(x) * 3 + 1] = uint8_t(p >> 8);
            d.bits[at + size_t(x) * 3 + 2] = uint8_t(p >> 16);
        }
    }
    return d;
}

// An enhanced metafile: a header with the frame (0.01 mm), the recording
// device's pixels and millimetres, then records; Finish adds the end record
// and fills in the counts.
class EmfBuilder {
public:
    EmfBuilder(int32_t frameRight = 10000, int32_t frameBottom = 10000, int32_t devicePixels = 100,
               int32_t deviceMm = 100, uint16_t handles = 16)
    {
        AppendLE(bytes, 1, 4);
        AppendLE(bytes, 108, 4);
        for (int32_t v : {0, 0, devicePixels - 1, devicePixels - 1, 0, 0, frameRight, frameBottom})
            AppendLE(bytes, uint32_t(v), 4);
        AppendLE(bytes, 0x464D4520, 4);  // " EMF"
        AppendLE(bytes, 0x10000, 4);
        AppendLE(bytes, 0, 4);  // bytes, set by Finish
        AppendLE(bytes, 0, 4);  // records, set by Finish
        AppendLE(bytes, handles, 2);
        AppendLE(bytes, 0, 2);
        for (int i = 0; i < 3; ++i)
            AppendLE(bytes, 0, 4);
        for (int32_t v : {devicePixels, devicePixels, deviceMm, deviceMm})
            AppendLE(bytes, uint32_t(v), 4);
        for (int i = 0; i < 3; ++i)
            AppendLE(bytes, 0, 4);
        AppendLE(bytes, uint32_t(deviceMm * 1000), 4);
        AppendLE(bytes, uint32_t(deviceMm * 1000), 4);
        records = 1;
    }
    // A record of 32-bit fields.
    EmfBuilder& Record(uint32_t type, std::initializer_list<uint32_t> fields)
    {
        MetaBytes payload;
        for (uint32_t v : fields)
            AppendLE(payload, v, 4);
        return Raw(type, payload);
    }
    // A record whose fields are given as bytes (padded to 4).
    EmfBuilder& Raw(uint32_t type, MetaBytes payload)
    {
        payload.resize((payload.size() + 3) / 4 * 4, 0);
        AppendLE(bytes, type, 4);
        AppendLE(bytes, uint32_t(payload.size() + 8), 4);
        bytes.insert(bytes.end(), payload.begin(), payload.end());
        ++records;
        return *this;
    }
    EmfBuilder& Pen(uint32_t index, uint32_t style, int32_t width, uint32_t color)
    {
        return Record(38, {index, style, uint32_t(width), 0, color});
    }
    EmfBuilder& Brush(uint32_t index, uint32_t style, uint32_t color, uint32_t hatch = 0)
    {
        return Record(39, {index, style, color, hatch});
    }
    EmfBuilder& Select(uint32_t index) { return Record(37, {index}); }
    EmfBuilder& Rectangle(int32_t l, int32_t t, int32_t r, int32_t b)
    {
        return Record(43, {uint32_t(l), uint32_t(t), uint32_t(r), uint32_t(b)});
    }
    EmfBuilder& Ellipse(int32_t l, int32_t t, int32_t r, int32_t b)
    {
        return Record(42, {uint32_t(l), uint32_t(t), uint32_t(r), uint32_t(b)});
    }
    // POLYGON (3) or POLYLINE (4) with 32-bit points.
    EmfBuilder& Poly(uint32_t type, const std::vector<std::pair<int32_t, int32_t>>& points)
    {
        MetaBytes p;
        for (int i = 0; i < 4; ++i)
            AppendLE(p, 0, 4);  // bounds
        AppendLE(p, uint32_t(points.size()), 4);
        for (auto [x, y] : points) {
            AppendLE(p, uint32_t(x), 4);
            AppendLE(p, uint32_t(y), 4);
        }
        return Raw(type, p);
    }
    EmfBuilder& Font(uint32_t index, int32_t height, const char* face, int32_t escapement = 0)
    {
        MetaBytes p;
        AppendLE(p, index, 4);
        for (int32_t v : {height, 0, escapement, escapement, 400})
            AppendLE(p, uint32_t(v), 4);
        p.insert(p.end(), {0, 0, 0, 0, 0, 0, 0, 0});
        std::string name(face);
        for (size_t i = 0; i < 32; ++i)
            AppendLE(p, i < name.size() ? uint8_t(name[i]) : 0, 2);
        return Raw(82, p);
    }
    // EXTTEXTOUTW of an ASCII text at a point, without rectangle, with an
    // advance for each character or none.
    EmfBuilder& Text(int32_t x, int32_t y, const std::string& text, uint32_t options = 0x100,
                     const std::vector<int32_t>& advances = {})
    {
        MetaBytes p;
        for (int i = 0; i < 4; ++i)
            AppendLE(p, 0, 4);  // bounds
        AppendLE(p, 1, 4);      // graphics mode
        AppendLE(p, FloatBits(1), 4);
        AppendLE(p, FloatBits(1), 4);
        AppendLE(p, uint32_t(x), 4);
        AppendLE(p, uint32_t(y), 4);
        AppendLE(p, uint32_t(text.size()), 4);
        const uint32_t stringAt = 8 + uint32_t(p.size()) + 12;  // after offString, options, offDx
        const uint32_t stringBytes = (uint32_t(text.size()) * 2 + 3) / 4 * 4;
        AppendLE(p, stringAt, 4);
        AppendLE(p, options, 4);
        AppendLE(p, advances.empty() ? 0 : stringAt + stringBytes, 4);
        for (char c : text)
            AppendLE(p, uint8_t(c), 2);
        p.resize(stringAt - 8 + stringBytes, 0);
        for (int32_t a : advances)
            AppendLE(p, uint32_t(a), 4);
        return Raw(84, p);
    }
    // STRETCHDIBITS of a 24-bit DIB onto a logical rectangle.
    EmfBuilder& StretchDib(int32_t x, int32_t y, int32_t w, int32_t h, const Dib24& dib, uint32_t rop = 0x00CC0020)
    {
        const int32_t dw = int32_t(dib.info[4] | (dib.info[5] << 8) | (dib.info[6] << 16) | (dib.info[7] << 24));
        int32_t dh = int32_t(dib.info[8] | (dib.info[9] << 8) | (dib.info[10] << 16) | (dib.info[11] << 24));
        dh = dh < 0 ? -dh : dh;
        MetaBytes p;
        for (int i = 0; i < 4; ++i)
            AppendLE(p, 0, 4);  // bounds
        for (int32_t v : {x, y, 0, 0, dw, dh})
            AppendLE(p, uint32_t(v), 4);
        const uint32_t fixed = 8 + 72;
        AppendLE(p, fixed, 4);
        AppendLE(p, uint32_t(dib.info.size()), 4);
        AppendLE(p, fixed + uint32_t(dib.info.size()), 4);
        AppendLE(p, uint32_t(dib.bits.size()), 4);
        AppendLE(p, 0, 4);  // DIB_RGB_COLORS
        AppendLE(p, rop, 4);
        AppendLE(p, uint32_t(w), 4);
        AppendLE(p, uint32_t(h), 4);
        p.insert(p.end(), dib.info.begin(), dib.info.end());
        p.insert(p.end(), dib.bits.begin(), dib.bits.end());
        return Raw(81, p);
    }
    MetaBytes Finish()
    {
        Record(14, {0, 16, 20});
        MetaBytes out = bytes;
        SetLE32(out, 48, uint32_t(out.size()));
        SetLE32(out, 52, records);
        return out;
    }

private:
    MetaBytes bytes;
    uint32_t records = 0;
};

// A Windows metafile, with a placeable header (box in logical units at inch
// units per inch) or without; Finish adds the end record and the header.
class WmfBuilder {
public:
    explicit WmfBuilder(bool placeable = true, std::initializer_list<int16_t> box = {0, 0, 1000, 1000},
                        uint16_t inch = 1000, uint16_t objects = 8)
        : placeable(placeable), inch(inch), objects(objects)
    {
        size_t i = 0;
        for (int16_t v : box)
            if (i < 4)
                this->box[i++] = v;
    }
    // A record of 16-bit parameters, in the order they are stored.
    WmfBuilder& Record(uint16_t function, std::initializer_list<int32_t> params)
    {
        MetaBytes p;
        for (int32_t v : params)
            AppendLE(p, uint32_t(v), 2);
        return Raw(function, p);
    }
    WmfBuilder& Raw(uint16_t function, MetaBytes params)
    {
        params.resize((params.size() + 1) / 2 * 2, 0);
        const uint32_t words = 3 + uint32_t(params.size() / 2);
        AppendLE(records, words, 4);
        AppendLE(records, function, 2);
        records.insert(records.end(), params.begin(), params.end());
        maxRecord = std::max(maxRecord, words);
        return *this;
    }
    WmfBuilder& Window(int16_t x, int16_t y, int16_t cx, int16_t cy)
    {
        Record(0x020B, {y, x});
        return Record(0x020C, {cy, cx});
    }
    WmfBuilder& Brush(uint16_t style, uint32_t color, uint16_t hatch = 0)
    {
        return Record(0x02FC, {style, int32_t(color & 0xFFFF), int32_t(color >> 16), hatch});
    }
    WmfBuilder& Pen(uint16_t style, int16_t width, uint32_t color)
    {
        return Record(0x02FA, {style, width, 0, int32_t(color & 0xFFFF), int32_t(color >> 16)});
    }
    WmfBuilder& Select(uint16_t index) { return Record(0x012D, {index}); }
    WmfBuilder& Rectangle(int16_t l, int16_t t, int16_t r, int16_t b) { return Record(0x041B, {b, r, t, l}); }
    WmfBuilder& Ellipse(int16_t l, int16_t t, int16_t r, int16_t b) { return Record(0x0418, {b, r, t, l}); }
    MetaBytes Finish()
    {
        Record(0, {});
        MetaBytes out;
        if (placeable) {
            MetaBytes p;
            AppendLE(p, 0x9AC6CDD7, 4);
            AppendLE(p, 0, 2);
            for (int16_t v : box)
                AppendLE(p, uint16_t(v), 2);
            AppendLE(p, inch, 2);
            AppendLE(p, 0, 4);
            uint16_t sum = 0;
            for (size_t i = 0; i < 20; i += 2)
                sum = uint16_t(sum ^ (p[i] | (p[i + 1] << 8)));
            AppendLE(p, sum, 2);
            out = p;
        }
        AppendLE(out, 1, 2);  // in memory
        AppendLE(out, 9, 2);
        AppendLE(out, 0x0300, 2);
        AppendLE(out, 9 + uint32_t(records.size() / 2), 4);
        AppendLE(out, objects, 2);
        AppendLE(out, maxRecord, 4);
        AppendLE(out, 0, 2);
        out.insert(out.end(), records.begin(), records.end());
        return out;
    }

private:
    bool placeable;
    int16_t box[4] = {};
    uint16_t inch;
    uint16_t objects;
    MetaBytes records;
    uint32_t maxRecord = 3;
};

}  // namespace orvane::test
