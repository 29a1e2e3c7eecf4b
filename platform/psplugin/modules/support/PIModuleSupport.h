// What the modules built here share: the resource table they export, the
// band walk of a filter, the bands a format module hands over or asks for,
// and its file. Header only: each module is a library of its own.
#pragma once

#include <psplugin/PIResourceBuilder.h>
#include <psplugin/PIResources.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The resources and ordinals of one module, published into its exported
// table once every one is added.
class CPIModuleTable {
public:
    void Add(const char* type, uint16_t id, std::vector<unsigned char> bytes) { Add(type, "", id, std::move(bytes)); }
    void AddNamed(const char* type, const char* name, std::vector<unsigned char> bytes)
    {
        Add(type, name, 0, std::move(bytes));
    }
    void AddOrdinal(uint16_t ordinal, PIEntryProc entry) { ordinals.push_back(PIOrdinal{ordinal, entry}); }
    void Publish(PIResourceTable& table)
    {
        resources.clear();
        for (const SItem& item : items)
            resources.push_back(PIResource{item.type.c_str(), item.name.empty() ? nullptr : item.name.c_str(), item.id,
                                           item.bytes.data(), uint32_t(item.bytes.size())});
        table.magic = PI_RESOURCE_TABLE_MAGIC;
        table.version = PI_RESOURCE_TABLE_VERSION;
        table.resourceCount = uint32_t(resources.size());
        table.resources = resources.data();
        table.ordinalCount = uint32_t(ordinals.size());
        table.ordinals = ordinals.data();
    }

private:
    struct SItem {
        std::string type, name;
        uint16_t id;
        std::vector<unsigned char> bytes;
    };
    void Add(const char* type, const char* name, uint16_t id, std::vector<unsigned char> bytes)
    {
        items.push_back(SItem{type, name, id, std::move(bytes)});
    }
    std::vector<SItem> items;
    std::vector<PIResource> resources;
    std::vector<PIOrdinal> ordinals;
};

// The properties a module's resource list starts with: its kind, its
// category when it has one (a filter's submenu), its name and its entry
// point, "PluginMain".
inline CPIPropertyList PIModuleProperties(uint32_t kind, const char* name, const char* category = nullptr)
{
    CPIPropertyList list;
    list.Code(PI_PIPL_KIND, kind);
    if (category)
        list.Text(PI_PIPL_CATEGORY, category);
    list.Text(PI_PIPL_NAME, name).CText(PI_PIPL_ENTRY, "PluginMain");
    return list;
}

// Owns a module's table for as long as the module is loaded, so that what
// it published stays valid.
class CPIModulePublisher {
public:
    CPIModulePublisher(PIResourceTable& exported, void (*add)(CPIModuleTable&))
    {
        add(table);
        table.Publish(exported);
    }

private:
    CPIModuleTable table;
};

// Defines the module's exported resource table and fills it as the module is
// loaded: the block that follows adds the module's resources to table.
#define PI_MODULE_RESOURCES(table)                                       \
    extern "C" {                                                         \
    PI_EXPORT PIResourceTable PIResources = {};                          \
    }                                                                    \
    static void PIAddResources(CPIModuleTable& table);                   \
    static CPIModulePublisher gPIPublisher(PIResources, PIAddResources); \
    static void PIAddResources(CPIModuleTable& table)

// ---- filters ----------------------------------------------------------------------

inline bool PIRectEmpty(const PIRect& r) { return r.bottom <= r.top || r.right <= r.left; }

// Asks for the band of rows from top on, all planes of RGB, input and
// output the same; an empty band when the filter rectangle is done.
inline void PIFilterAskBand(PIFilterRecord* f, int32_t top, int32_t rows)
{
    const PIRect& all = f->filterRect;
    if (top >= all.bottom) {
        f->inRect = f->outRect = PIRect{0, 0, 0, 0};
        return;
    }
    int32_t bottom = top + rows < all.bottom ? top + rows : all.bottom;
    f->inRect = f->outRect = PIRect{int16_t(top), all.left, int16_t(bottom), all.right};
    f->inLoPlane = f->outLoPlane = 0;
    f->inHiPlane = f->outHiPlane = 2;
}

// Applies op to every pixel of the band the host has just handed over, then
// asks for the next one. op gets the three input bytes and writes three.
template <typename Op>
int16_t PIFilterBand(PIFilterRecord* f, int32_t rows, Op op)
{
    if (PIRectEmpty(f->outRect))
        return PI_NO_ERROR;
    if (!f->inData || !f->outData)
        return 1;
    const int32_t inColumn = f->inColumnBytes ? f->inColumnBytes : f->inHiPlane - f->inLoPlane + 1;
    const int32_t outColumn = f->outColumnBytes ? f->outColumnBytes : f->outHiPlane - f->outLoPlane + 1;
    const int32_t inPlane = f->inPlaneBytes ? f->inPlaneBytes : 1;
    const int32_t outPlane = f->outPlaneBytes ? f->outPlaneBytes : 1;
    const int32_t height = f->outRect.bottom - f->outRect.top, width = f->outRect.right - f->outRect.left;
    for (int32_t y = 0; y < height; ++y) {
        const auto* in = static_cast<const uint8_t*>(f->inData) + intptr_t(y) * f->inRowBytes;
        auto* out = static_cast<uint8_t*>(f->outData) + intptr_t(y) * f->outRowBytes;
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t source[3] = {in[0], in[inPlane], in[2 * inPlane]};
            uint8_t result[3];
            op(source, result);
            out[0] = result[0];
            out[outPlane] = result[1];
            out[2 * outPlane] = result[2];
            in += inColumn;
            out += outColumn;
        }
    }
    const int32_t done = f->outRect.bottom - f->filterRect.top;
    if (f->progressProc)
        f->progressProc(done, f->filterRect.bottom - f->filterRect.top);
    if (f->abortProc && f->abortProc())
        return PI_USER_CANCELED;
    PIFilterAskBand(f, f->outRect.bottom, rows);
    return PI_NO_ERROR;
}

// ---- format modules -------------------------------------------------------------

// An image held by a format module: interleaved rows of 8-bit samples.
struct SPIImageRows {
    int32_t width = 0, height = 0, planes = 0;
    std::vector<uint8_t> pixels;
    size_t RowBytes() const { return size_t(width) * size_t(planes); }
};

// Hands the host the rows from top on (at most rows of them) out of the
// image; with none left the data pointer becomes null.
inline void PIFormatGiveBand(PIFormatRecord* f, SPIImageRows& image, int32_t top, int32_t rows)
{
    if (top >= image.height) {
        f->data = nullptr;
        f->theRect = PIRect{0, 0, 0, 0};
        return;
    }
    int32_t bottom = top + rows < image.height ? top + rows : image.height;
    f->theRect = PIRect{int16_t(top), 0, int16_t(bottom), int16_t(image.width)};
    f->loPlane = 0;
    f->hiPlane = int16_t(image.planes - 1);
    f->colBytes = int16_t(image.planes);
    f->rowBytes = int32_t(image.RowBytes());
    f->planeBytes = 1;
    f->data = image.pixels.data() + size_t(top) * image.RowBytes();
}

// Asks the host for the rows from top on into the band buffer; an empty
// rectangle when none are left.
inline void PIFormatAskBand(PIFormatRecord* f, std::vector<uint8_t>& band, int32_t planes, int32_t top, int32_t rows)
{
    const int32_t width = f->imageSize.h, height = f->imageSize.v;
    if (top >= height) {
        f->theRect = PIRect{0, 0, 0, 0};
        return;
    }
    int32_t bottom = top + rows < height ? top + rows : height;
    band.assign(size_t(width) * size_t(planes) * size_t(bottom - top), 0);
    f->theRect = PIRect{int16_t(top), 0, int16_t(bottom), int16_t(width)};
    f->loPlane = 0;
    f->hiPlane = int16_t(planes - 1);
    f->colBytes = int16_t(planes);
    f->rowBytes = width * planes;
    f->planeBytes = 1;
    f->data = band.data();
}

// The band of rows the host has just filled: rows, each rowBytes long.
inline int32_t PIFormatBandRows(const PIFormatRecord* f) { return f->theRect.bottom - f->theRect.top; }

// A 16.16 resolution from dots per inch.
inline PIFixed PIFixedFromDpi(double dpi) { return PIFixed(dpi * 65536.0 + 0.5); }
