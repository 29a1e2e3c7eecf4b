#include "win32/Win32Resources.h"

#include "win32/Win32Errors.h"
#include "win32/Win32Kernel.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// A resource key: a number, or an upper-cased name.
struct Key {
    uint32_t id = 0;
    std::string name;
    bool operator==(const Key& o) const { return id == o.id && name == o.name; }
};

bool MakeKey(LPCSTR text, Key& key)
{
    if (!text)
        return false;
    if (IS_INTRESOURCE(text)) {
        key.id = uint32_t(uintptr_t(text));
        return true;
    }
    if (text[0] == '#') {
        char* end = nullptr;
        unsigned long v = std::strtoul(text + 1, &end, 10);
        if (end == text + 1 || *end || v > 0xFFFF)
            return false;
        key.id = uint32_t(v);
        return true;
    }
    if (!*text)
        return false;
    for (const char* p = text; *p; ++p)
        key.name += char(std::toupper(static_cast<unsigned char>(*p)));
    return true;
}

struct Resource {
    HMODULE module;
    Key type;
    Key name;
    std::vector<unsigned char> data;
};

struct Container {
    std::mutex lock;
    std::vector<std::unique_ptr<Resource>> all;
    std::unordered_set<const void*> handles;  // resources and their data
};

Container& C()
{
    static auto* c = new Container;
    return *c;
}

HMODULE Module(HMODULE module) { return module ? module : GetModuleHandleA(nullptr); }

struct IconObject {
    uint32_t magic = 0x49434F4E;
};
IconObject gApplicationIcon;
IconObject gModuleIcon;

}  // namespace

BOOL Win32AddResource(HMODULE module, LPCSTR type, LPCSTR name, const void* data, DWORD size)
{
    Key t, n;
    if (!MakeKey(type, t) || !MakeKey(name, n) || (!data && size)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    module = Module(module);
    auto r = std::make_unique<Resource>();
    r->module = module;
    r->type = t;
    r->name = n;
    auto* bytes = static_cast<const unsigned char*>(data);
    r->data.assign(bytes, bytes + size);
    if (r->data.empty())
        r->data.reserve(1);  // a distinct, non-null data address
    auto& c = C();
    std::lock_guard g(c.lock);
    for (auto& old : c.all) {
        if (old->module == module && old->type == t && old->name == n) {
            c.handles.erase(old.get());
            c.handles.erase(old->data.data());
            old = std::move(r);
            c.handles.insert(old.get());
            c.handles.insert(old->data.data());
            return TRUE;
        }
    }
    c.handles.insert(r.get());
    c.handles.insert(r->data.data());
    c.all.push_back(std::move(r));
    return TRUE;
}

void Win32RemoveResources(HMODULE module)
{
    module = Module(module);
    auto& c = C();
    std::lock_guard g(c.lock);
    for (auto& r : c.all) {
        if (r->module == module) {
            c.handles.erase(r.get());
            c.handles.erase(r->data.data());
            r.reset();
        }
    }
    c.all.erase(std::remove(c.all.begin(), c.all.end(), nullptr), c.all.end());
}

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type)
{
    Key t, n;
    if (!MakeKey(type, t) || !MakeKey(name, n)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    module = Module(module);
    auto& c = C();
    std::lock_guard g(c.lock);
    bool typeSeen = false;
    for (auto& r : c.all) {
        if (r->module != module || !(r->type == t))
            continue;
        typeSeen = true;
        if (r->name == n)
            return reinterpret_cast<HRSRC>(r.get());
    }
    SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

HGLOBAL LoadResource(HMODULE, HRSRC resource)
{
    auto& c = C();
    std::lock_guard g(c.lock);
    if (!resource || !c.handles.count(resource)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<Resource*>(resource)->data.data();
}

LPVOID LockResource(HGLOBAL data)
{
    auto& c = C();
    std::lock_guard g(c.lock);
    return data && c.handles.count(data) ? data : nullptr;
}

DWORD SizeofResource(HMODULE, HRSRC resource)
{
    auto& c = C();
    std::lock_guard g(c.lock);
    if (!resource || !c.handles.count(resource))
        return 0;
    return DWORD(reinterpret_cast<Resource*>(resource)->data.size());
}

BOOL FreeResource(HGLOBAL) { return FALSE; }

HICON LoadIconA(HINSTANCE instance, LPCSTR name)
{
    if (!instance)
        return IS_INTRESOURCE(name) && uintptr_t(name) == 32512 ? reinterpret_cast<HICON>(&gApplicationIcon)
                                                                 : nullptr;
    if (!FindResourceA(instance, name, RT_GROUP_ICON) && !FindResourceA(instance, name, RT_ICON))
        return nullptr;
    return reinterpret_cast<HICON>(&gModuleIcon);
}
