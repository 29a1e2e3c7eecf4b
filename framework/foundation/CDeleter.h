// A scoped owner of a heap object. Code that builds an object step by step
// arms one on the pointer and disarms it once every step succeeded.
#pragma once

#include "CBaseObject.h"

template <typename P>
class CDeleter;

template <typename T>
class CDeleter<T*> : public CBaseObject {
public:
    explicit CDeleter(T** variable) : variable(variable), armed(true) {}
    CDeleter(const CDeleter&) = delete;
    CDeleter& operator=(const CDeleter&) = delete;
    ~CDeleter() override { DeleteNow(); }

    bool Armed() const { return armed; }
    void Arm() { armed = true; }
    void Disarm() { armed = false; }

    // Deletes the object now when armed; the variable is left null.
    void DeleteNow()
    {
        if (armed && variable && *variable) {
            delete *variable;
            *variable = nullptr;
        }
    }

private:
    T** variable;
    bool armed;
};
