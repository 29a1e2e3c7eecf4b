// Scoped guards over the pointer flags and the modality levels of the
// application object. Each changes only what differs from the state it finds
// and restores exactly that when it goes out of scope, so guards nest.
#pragma once

#include "CBaseObject.h"

class CPointerHider : public CBaseObject {
public:
    CPointerHider();
    CPointerHider(const CPointerHider&) = default;
    CPointerHider& operator=(const CPointerHider&) = default;
    ~CPointerHider() override;

private:
    unsigned char wasHidden;
};

class CPointerShower : public CBaseObject {
public:
    CPointerShower();
    CPointerShower(const CPointerShower&) = default;
    CPointerShower& operator=(const CPointerShower&) = default;
    ~CPointerShower() override;

private:
    unsigned char wasHidden;
};

class CPointerSys : public CBaseObject {
public:
    CPointerSys();
    CPointerSys(const CPointerSys&) = default;
    CPointerSys& operator=(const CPointerSys&) = default;
    ~CPointerSys() override;

private:
    unsigned char wasSystem;
};

class CPointerBusy : public CBaseObject {
public:
    CPointerBusy();
    CPointerBusy(const CPointerBusy&) = default;
    CPointerBusy& operator=(const CPointerBusy&) = default;
    ~CPointerBusy() override;

private:
    unsigned char wasBusy;
};

class CPointerReady : public CBaseObject {
public:
    CPointerReady();
    CPointerReady(const CPointerReady&) = default;
    CPointerReady& operator=(const CPointerReady&) = default;
    ~CPointerReady() override;

private:
    unsigned char wasBusy;
};

// Raises the modality level (and the OS level on request) for its lifetime,
// with a hidden pointer shown, a busy one made ready and system pointer mode,
// each as requested. A copy undoes again on its own destruction.
class CModality : public CBaseObject {
public:
    CModality(unsigned char showPointer = 1, unsigned char readyPointer = 1, unsigned char systemPointer = 1,
              unsigned char osModality = 0);
    CModality(const CModality&) = default;
    CModality& operator=(const CModality&) = default;
    ~CModality() override;

private:
    unsigned char showPointer;
    unsigned char readyPointer;
    unsigned char systemPointer;
    unsigned char wasHidden = 0;
    unsigned char wasBusy = 0;
    unsigned char wasSystem = 0;
    unsigned char osModality;
};

class COsModality : public CModality {
public:
    COsModality() : CModality(1, 1, 1, 1) {}
    COsModality(const COsModality&) = default;
    COsModality& operator=(const COsModality&) = default;
    ~COsModality() override = default;
};
