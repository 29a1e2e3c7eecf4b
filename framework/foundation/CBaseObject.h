// The root of every framework class: counts live objects and gives all of
// them one allocation rule (zero-filled blocks).
#pragma once

#include <cstddef>
#include <cstdint>

class CBaseObject {
public:
    CBaseObject();
    CBaseObject(const CBaseObject&);
    virtual ~CBaseObject();
    CBaseObject& operator=(const CBaseObject&) { return *this; }

    static uint32_t ObjectCount();

    // Null on failure: new-expressions check the result before constructing.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* p) noexcept;
    static void* operator new[](size_t size) noexcept { return operator new(size); }
    static void operator delete[](void* p) noexcept { operator delete(p); }
    // Placement forms for objects built in storage we already own.
    static void* operator new(size_t, void* where) noexcept { return where; }
    static void operator delete(void*, void*) noexcept {}
};
