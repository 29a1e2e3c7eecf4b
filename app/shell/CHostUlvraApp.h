// The second application class: the main canvas of the room system, shown
// after the splash, with the panels every room shares (the progress bar and
// the ask tablet).
#pragma once

#include "shell/CUlvraApp.h"

#include <cstdint>

class CHoCanvas;

class CHostUlvraApp : public CUlvraApp {
public:
    explicit CHostUlvraApp(const CPlatformParms& parms);
    CHostUlvraApp(const CHostUlvraApp&) = delete;
    CHostUlvraApp& operator=(const CHostUlvraApp&) = delete;
    ~CHostUlvraApp() override;

    void Process() override {}

    // Shows the splash for two seconds, builds the main canvas from its
    // resource under a progress of one step, registers the tablets, hangs
    // the progress slate on "progress bar", gives "zavideza background"
    // its render procedure and shows the canvas. 0; the canvas's error when it cannot be built (no canvas
    // then); 14 for a splash without "progress bar" or a canvas without
    // "progress bar" or "ask tablet", 6 without an element system, 9 for a
    // "wesk gradient" that is no image element, 17 while a main canvas is up.
    long BringUpRoomSystem(const char* mainResource, const char* splashResource);
    void TakeDownRoomSystem();

    CHoCanvas* MainCanvas() const { return mainCanvas; }
    bool RoomSystemUp() const { return roomSystemUp != 0; }

protected:
    CHoCanvas* mainCanvas = nullptr;
    unsigned char roomSystemUp = 0;
    intptr_t slateId = 0;  // the progress slate's listener
};
