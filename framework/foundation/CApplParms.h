// What an application object is built with: its name and the budgets of the
// three process memory pools.
#pragma once

#include "CBaseObject.h"

class CApplParms : public CBaseObject {
public:
    CApplParms(const char* name, unsigned long objects, unsigned long spobjects, unsigned long data)
        : name(name), objects(objects), spobjects(spobjects), data(data)
    {
    }
    CApplParms(const CApplParms&) = default;
    CApplParms& operator=(const CApplParms&) = default;
    ~CApplParms() override = default;

    // Not owned: the text must outlive the parameters.
    const char* Name() const { return name; }
    unsigned long ObjPoolSize() const { return objects; }
    void SetObjPoolSize(unsigned long n) { objects = n; }
    unsigned long SpObjPoolSize() const { return spobjects; }
    void SetSpObjPoolSize(unsigned long n) { spobjects = n; }
    unsigned long DataPoolSize() const { return data; }
    void SetDataPoolSize(unsigned long n) { data = n; }

private:
    const char* name;
    unsigned long objects;
    unsigned long spobjects;
    unsigned long data;
};
