// Acquiring pictures from scanners and cameras through the source manager:
// one object per operation, only one at a time. It opens the default (or
// the wanted) source, asks for memory transfers, lets the source show its
// own interface, runs its own message loop and hands each picture strip by
// strip to an image transfer record.
#pragma once

#include "services/sPSImageTransfer.h"

#include <foundation/CBaseObject.h>

#include <twain/Twain.h>
#include <win32/Win32.h>

class CTwain : public CBaseObject {
public:
    CTwain(sPSImageTransfer* transfer, const char* wantedSource);
    // The object counts itself in and out: a copy would count twice.
    CTwain(const CTwain&) = delete;
    CTwain& operator=(const CTwain&) = delete;
    // Shows the error text, if any, and gives the focus back to the window.
    ~CTwain() override;

    unsigned char IsValid() const { return valid; }
    // The TWAIN object when exactly one exists.
    static CTwain* Twain();
    long TWAcquire();
    long SelectSource();
    long TWGetDefaultSourceName(char* name);
    unsigned char WaitImage();
    long GetNumImagesReadIn() const { return imagesRead; }
    long Error() const { return error; }
    // The busy pointer pulsed while a source works.
    static void IncomingTwainImage(void* data);

    static CTwain* twain;
    static long constructed;

    // For the library's own entry points.
    bool OpenManager() { return TWOpenDSM(); }
    void CloseManager() { TWCloseDSM(); }
    long UserSelect();
    long DefaultSourceName(char* name, unsigned long size);

protected:
    TW_UINT16 CallDSM(TW_IDENTITY* destination, TW_UINT32 group, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
    bool TWOpenDSM();
    void TWCloseDSM();
    bool TWOpenDS();
    bool TWCloseDS();
    bool TWEnableDS();
    bool TWDisableDS();
    bool TWGetSourceID();
    bool TWHardWiredDS();
    bool DropToTargetState(int state);
    bool SetSingleCapability(TW_UINT16 capability, TW_UINT16 type, long value);
    bool GetCurrentCapability(TW_UINT16 capability, long& value);
    long MemoryStripTransfer();
    bool ProcessTWMessage(MSG* message);
    bool TWIsDSMOpen() const { return dsmOpen; }
    bool TWIsDSOpen() const { return dsOpen; }
    bool TWIsDSEnabled() const { return dsEnabled; }
    // The loop of an enabled source: until done, a transfer result, or the
    // passes after the transfers are used up.
    void RunLoop();

private:
    TW_UINT16 Condition(TW_IDENTITY* destination);
    long StripLoop(unsigned char* block, uint32_t length, bool planar);

    unsigned char valid = 0;
    unsigned char dsmOpen = 0;
    unsigned char dsOpen = 0;
    unsigned char dsEnabled = 0;
    TW_IDENTITY sourceId{};
    TW_IDENTITY appId{};
    TW_USERINTERFACE ui{};
    HWND window = nullptr;
    sPSImageTransfer* record = nullptr;
    char* wanted = nullptr;
    long error = 0;
    long imagesStarted = 0;
    long imagesRead = 0;
    long done = 0;
    long transfersHappened = 0;
    long countdown = 0;
    long transferResult = 0;
    DSMENTRYPROC entry = nullptr;
    HMODULE manager = nullptr;
    unsigned char red[256] = {};
    unsigned char green[256] = {};
    unsigned char blue[256] = {};
    TW_PALETTE8 palette{};
    bool counted = false;
};

// Acquires through the default source into the transfer record: 0, or 26
// when the acquisition failed or more than one picture was read.
long TwainAcquireImages(sPSImageTransfer* transfer, const char* wantedSource);
// The default source's product name (34 bytes at most, so the buffer
// holds 34 or more): 0, or 26 when the source manager cannot be opened or
// names no default source.
long QueryDefaultTwainSourceName(char* name);
// The user picks the default source: 0 when the source manager opened, else 26.
long SelectTwainSourceFromManager();
