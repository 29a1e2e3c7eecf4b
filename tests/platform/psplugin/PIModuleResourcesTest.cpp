#include "TestSupport.h"

#include <psplugin/PIModuleResources.h>
#include <psplugin/PIResourceBuilder.h>

#include <win32/Win32.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using orvane::test::TempDir;

namespace {

const fs::path kModules = ORVANE_PS_MODULES;

// A module loaded for one test, freed at its end.
class CLoaded {
public:
    explicit CLoaded(const fs::path& file) : module(LoadLibraryA(file.c_str())) {}
    ~CLoaded()
    {
        if (module)
            FreeLibrary(module);
    }
    CLoaded(const CLoaded&) = delete;
    CLoaded& operator=(const CLoaded&) = delete;
    HMODULE module;
};

std::vector<std::string> Names(const CPIModuleResources& resources, const char* type)
{
    std::vector<std::string> out;
    SPIResourceView view;
    for (uint32_t i = 0; resources.At(type, i, view); ++i) {
        std::string label = view.name;
        if (label.empty())
            label.append("#").append(std::to_string(view.id));
        out.push_back(label);
    }
    return out;
}

std::vector<unsigned char> Bytes(const char* text) { return std::vector<unsigned char>(text, text + std::strlen(text)); }

TEST(PIModuleResources, ATableIsEnumeratedNamesFirstThenNumbersInOrder)
{
    CLoaded twins(kModules / "TwoPiPLs.8bf");
    ASSERT_NE(twins.module, nullptr);
    CPIModuleResources resources;
    ASSERT_EQ(resources.Open(twins.module), ERROR_SUCCESS);
    EXPECT_EQ(resources.Count("PIPL"), 2u);
    EXPECT_EQ(resources.Count("pipl"), 2u);  // types compare without case
    // The table lists 16001 first; the system's order is by number.
    EXPECT_EQ(Names(resources, "PIPL"), (std::vector<std::string>{"#16000", "#16001"}));
    EXPECT_EQ(resources.Count("_8BFM"), 0u);

    CLoaded old(kModules / "OldStyle.8bf");
    ASSERT_NE(old.module, nullptr);
    ASSERT_EQ(resources.Open(old.module), ERROR_SUCCESS);
    EXPECT_EQ(Names(resources, "PIMI"), (std::vector<std::string>{"#1", "#2"}));
    EXPECT_EQ(Names(resources, "_8BFM"), (std::vector<std::string>{"Old Filter"}));
    SPIResourceView view;
    ASSERT_TRUE(resources.At("_8BIF", 0, view));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.data) + 2), "Old Format");
    EXPECT_FALSE(resources.At("_8BIF", 1, view));
}

TEST(PIModuleResources, OrdinalsComeFromTheTableOnly)
{
    CLoaded old(kModules / "OldStyle.8bf");
    ASSERT_NE(old.module, nullptr);
    FARPROC first = PIGetProcAddressByOrdinal(old.module, 1);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(first, GetProcAddress(old.module, "ENTRYPOINT1"));
    EXPECT_EQ(PIGetProcAddressByOrdinal(old.module, 2), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    CLoaded bare(kModules / "Bare.8bf");
    ASSERT_NE(bare.module, nullptr);
    EXPECT_EQ(PIGetProcAddressByOrdinal(bare.module, 1), nullptr);  // a native library has no ordinals
    EXPECT_EQ(PIGetProcAddressByOrdinal(nullptr, 1), nullptr);
}

TEST(PIModuleResources, ASideFileServesAModuleWithoutATable)
{
    TempDir dir;
    const fs::path module = dir.Path() / "Bare.8bf";
    fs::copy_file(kModules / "Bare.8bf", module);
    {
        CLoaded bare(module);
        ASSERT_NE(bare.module, nullptr);
        CPIModuleResources resources;
        EXPECT_EQ(resources.Open(bare.module), ERROR_RESOURCE_DATA_NOT_FOUND);
        EXPECT_EQ(resources.Count("PIPL"), 0u);
    }
    const std::vector<unsigned char> pipl =
        CPIPropertyList().Code(PI_PIPL_KIND, PI_KIND_FILTER).Text(PI_PIPL_NAME, "Bare").Resource();
    ASSERT_EQ(PIWriteResourceFile((module.string() + ".rsrc").c_str(), {{"PIPL", "", 16000, pipl}}), ERROR_SUCCESS);
    CLoaded bare(module);
    ASSERT_NE(bare.module, nullptr);
    CPIModuleResources resources;
    ASSERT_EQ(resources.Open(bare.module), ERROR_SUCCESS);
    SPIResourceView view;
    ASSERT_TRUE(resources.At("PIPL", 0, view));
    EXPECT_EQ(std::vector<unsigned char>(view.data, view.data + view.size), pipl);
}

TEST(PIModuleResources, ASideFileRoundTripsInTheSystemsOrder)
{
    TempDir dir;
    const std::string path = dir.File("X.8bf.rsrc");
    const std::vector<SPIResourceItem> items = {
        {"PIPL", "", 3, Bytes("three")},  {"PIPL", "beta", 0, Bytes("b")},    {"PIPL", "#12", 0, Bytes("twelve")},
        {"PIPL", "Alpha", 0, Bytes("a")}, {"PIPL", "", 1, {}},                {"_8BFM", "Old", 0, Bytes("old")},
    };
    ASSERT_EQ(PIWriteResourceFile(path.c_str(), items), ERROR_SUCCESS);
    EXPECT_FALSE(fs::exists(path + ".new"));
    CPIModuleResources resources;
    ASSERT_EQ(resources.OpenFile(path.c_str()), ERROR_SUCCESS);
    EXPECT_EQ(Names(resources, "PIPL"), (std::vector<std::string>{"Alpha", "beta", "#1", "#3", "#12"}));
    SPIResourceView view;
    ASSERT_TRUE(resources.At("PIPL", 4, view));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.data), view.size), "twelve");
    ASSERT_TRUE(resources.At("PIPL", 2, view));
    EXPECT_EQ(view.size, 0u);
    EXPECT_EQ(Names(resources, "_8bfm"), (std::vector<std::string>{"Old"}));
    EXPECT_EQ(resources.OpenFile(dir.File("none.rsrc").c_str()), ERROR_FILE_NOT_FOUND);
}

TEST(PIModuleResources, TheWriterRefusesWhatTheFormatCannotHoldAndKeepsTheOldFile)
{
    TempDir dir;
    const std::string path = dir.File("X.rsrc");
    ASSERT_EQ(PIWriteResourceFile(path.c_str(), {{"PIPL", "", 1, Bytes("kept")}}), ERROR_SUCCESS);
    const std::vector<unsigned char> before = orvane::test::ReadBytes(path);
    const std::vector<SPIResourceItem> refused[] = {
        {{"", "", 1, {}}},                           // no type
        {{"PIPL", "", 0, {}}},                       // neither name nor number
        {{"PIPL", std::string(256, 'n'), 0, {}}},    // a name too long
        {{"PI\x01L", "", 1, {}}},                    // a type that is not printable
        {{"PIPL", "tab\tname", 0, {}}},              // nor a name
    };
    for (const auto& items : refused) {
        EXPECT_EQ(PIWriteResourceFile(path.c_str(), items), ERROR_INVALID_PARAMETER) << items[0].type;
        EXPECT_EQ(orvane::test::ReadBytes(path), before);
    }
}

// A good side file, and one fault put into it per case.
TEST(PIModuleResources, ADamagedSideFileOffersNothing)
{
    TempDir dir;
    const std::string path = dir.File("good.rsrc");
    ASSERT_EQ(PIWriteResourceFile(path.c_str(), {{"PIPL", "", 7, Bytes("data")}, {"PIMI", "n", 0, Bytes("x")}}),
              ERROR_SUCCESS);
    const std::vector<unsigned char> good = orvane::test::ReadBytes(path);
    CPIModuleResources resources;
    ASSERT_EQ(resources.OpenBytes(good.data(), good.size()), ERROR_SUCCESS);
    ASSERT_EQ(resources.Count("PIPL"), 1u);
    // Layout: head 12, then "PIPL" entry: 2 + 4 + 2 + 2 (id) + 4 + 4 = 18 bytes.
    struct SCase {
        const char* fault;
        std::function<void(std::vector<unsigned char>&)> damage;
    };
    const SCase cases[] = {
        {"shorter than its head", [](auto& b) { b.resize(10); }},
        {"another magic", [](auto& b) { b[0] = 'X'; }},
        {"another version", [](auto& b) { b[4] = 2; }},
        {"more resources than allowed", [](auto& b) { b[8] = 0x01; b[9] = 0x10; }},
        {"a count past the entries", [](auto& b) { b[8] = 3; }},
        {"an empty type", [](auto& b) { b[12] = 0; b[13] = 0; }},
        {"a type past the end", [](auto& b) { b[12] = 0xFF; b[13] = 0x7F; }},
        {"a number 0", [](auto& b) { b[20] = 0; b[21] = 0; }},
        {"data past the end", [](auto& b) { b[22] = 0xFF; b[23] = 0xFF; b[24] = 0xFF; b[25] = 0x7F; }},
        {"a type not printable", [](auto& b) { b[15] = 0x01; }},
        {"a byte after the last resource", [](auto& b) { b.push_back(0); }},
        {"cut in its last resource", [](auto& b) { b.pop_back(); }},
    };
    for (const SCase& c : cases) {
        std::vector<unsigned char> bytes = good;
        c.damage(bytes);
        EXPECT_EQ(resources.OpenBytes(bytes.data(), bytes.size()), ERROR_INVALID_DATA) << c.fault;
        EXPECT_EQ(resources.Count("PIPL"), 0u) << c.fault;
    }
}

}  // namespace

namespace {

// A side file written here, so that it can hold what the writer refuses.
struct SSideEntry {
    std::string type;
    std::string name;
    uint16_t id;
    uint32_t dataBytes;
};

std::vector<unsigned char> SideFile(const std::vector<SSideEntry>& entries, uint32_t count)
{
    std::vector<unsigned char> b = {'P', 'I', 'R', 'S'};
    auto u16 = [&b](uint32_t v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    };
    auto u32 = [&b](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(uint8_t(v >> (8 * i)));
    };
    u32(1);
    u32(count);
    for (const SSideEntry& e : entries) {
        u16(uint32_t(e.type.size()));
        b.insert(b.end(), e.type.begin(), e.type.end());
        u16(uint32_t(e.name.size()));
        if (e.name.empty())
            u16(e.id);
        else
            b.insert(b.end(), e.name.begin(), e.name.end());
        u32(e.dataBytes);
        b.resize(b.size() + e.dataBytes, 0x5A);
    }
    return b;
}

std::vector<unsigned char> OneEntry(const SSideEntry& e) { return SideFile({e}, 1); }

std::vector<unsigned char> Numbered(uint32_t n)
{
    return SideFile(std::vector<SSideEntry>(n, SSideEntry{"PIPL", "", 1, 0}), n);
}

// A file of exactly n bytes in four resources, none over its own limit.
std::vector<unsigned char> FileOf(uint64_t n)
{
    const uint32_t entry = 2 + 4 + 2 + 2 + 4;
    const uint32_t last = uint32_t(n - 12 - 4 * entry - 3 * uint64_t(kPIMaxResourceSize));
    std::vector<SSideEntry> entries(3, SSideEntry{"PIPL", "", 1, kPIMaxResourceSize});
    entries.push_back({"PIPL", "", 2, last});
    return SideFile(entries, 4);
}

}  // namespace

// Each bound of a side file at its value and one past. Every refusal is the
// same damaged-data answer: the count of what was read says the rest.
TEST(PIModuleResources, SideFileBoundsAtTheirValueAndOnePast)
{
    struct SCase {
        const char* bound;
        const char* type;
        std::function<std::vector<unsigned char>()> atLimit;
        std::function<std::vector<unsigned char>()> past;
    } const cases[] = {
        {"resources", "PIPL", [] { return Numbered(kPIMaxResources); }, [] { return Numbered(kPIMaxResources + 1); }},
        {"type length", "TTT", [] { return OneEntry({std::string(255, 'T'), "", 1, 0}); },
         [] { return OneEntry({std::string(256, 'T'), "", 1, 0}); }},
        {"type length, shortest", "T", [] { return OneEntry({"T", "", 1, 0}); }, [] { return OneEntry({"", "", 1, 0}); }},
        {"name length", "PIPL", [] { return OneEntry({"PIPL", std::string(255, 'n'), 0, 0}); },
         [] { return OneEntry({"PIPL", std::string(256, 'n'), 0, 0}); }},
        {"number, lowest", "PIPL", [] { return OneEntry({"PIPL", "", 1, 0}); }, [] { return OneEntry({"PIPL", "", 0, 0}); }},
        {"data length", "PIPL", [] { return OneEntry({"PIPL", "", 1, kPIMaxResourceSize}); },
         [] { return OneEntry({"PIPL", "", 1, kPIMaxResourceSize + 1}); }},
        {"file length", "PIPL", [] { return FileOf(kPIMaxResourceFileSize); },
         [] { return FileOf(kPIMaxResourceFileSize + 1); }},
    };
    CPIModuleResources resources;
    for (const SCase& c : cases) {
        const std::vector<unsigned char> good = c.atLimit();
        ASSERT_EQ(resources.OpenBytes(good.data(), good.size()), ERROR_SUCCESS) << c.bound;
        const std::string type = c.type == std::string("TTT") ? std::string(255, 'T') : c.type;
        EXPECT_GT(resources.Count(type.c_str()), 0u) << c.bound;
        const std::vector<unsigned char> bad = c.past();
        EXPECT_EQ(resources.OpenBytes(bad.data(), bad.size()), ERROR_INVALID_DATA) << c.bound;
        EXPECT_EQ(resources.Count(type.c_str()), 0u) << c.bound;
    }
    // The longest type and name come back whole; "#65535" is the highest
    // number a name can stand for, "#65536" stays a name.
    const std::vector<unsigned char> longest = OneEntry({std::string(255, 'T'), std::string(255, 'n'), 0, 1});
    ASSERT_EQ(resources.OpenBytes(longest.data(), longest.size()), ERROR_SUCCESS);
    SPIResourceView view;
    ASSERT_TRUE(resources.At(std::string(255, 't').c_str(), 0, view));
    EXPECT_EQ(view.name, std::string(255, 'n'));
    EXPECT_EQ(view.size, 1u);
    for (const auto& [name, id] : {std::pair{"#65535", 65535}, std::pair{"#65536", 0}}) {
        const std::vector<unsigned char> named = OneEntry({"PIPL", name, 0, 0});
        ASSERT_EQ(resources.OpenBytes(named.data(), named.size()), ERROR_SUCCESS) << name;
        ASSERT_TRUE(resources.At("PIPL", 0, view)) << name;
        EXPECT_EQ(view.id, id) << name;
        EXPECT_EQ(view.name, id ? "" : name) << name;
    }
    // The same bounds hold for a file on disk, whose size is checked before
    // it is read.
    TempDir dir;
    const std::string path = dir.File("big.rsrc");
    for (const uint64_t extra : {0u, 1u}) {
        const std::vector<unsigned char> bytes = FileOf(kPIMaxResourceFileSize + extra);
        orvane::test::WriteBytes(path, bytes);
        EXPECT_EQ(resources.OpenFile(path.c_str()), extra ? ERROR_INVALID_DATA : ERROR_SUCCESS) << extra;
    }
}
