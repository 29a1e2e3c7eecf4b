// The record every event hands to the receivers: when it was made (tick and
// heartbeat pulse), where the pointer was, and six message slots whose
// meaning depends on the event kind.
#pragma once

#include "CBaseObject.h"
#include "CVector.h"

class CReceiverData : public CBaseObject {
public:
    // Stamped with the current tick, the application's pulse and the pointer
    // location; the messages are 0.
    CReceiverData();
    CReceiverData(const CReceiverData&) = default;
    CReceiverData& operator=(const CReceiverData&) = default;
    ~CReceiverData() override = default;

    virtual unsigned long Time() const { return time; }
    virtual unsigned long Pulse() const { return pulse; }
    virtual C2iVector PointerLoc() const { return pointerLoc; }
    // Plain records know no keyboard.
    virtual bool ShiftWasDown() const { return false; }
    virtual bool OptionWasDown() const { return false; }
    virtual bool ControlWasDown() const { return false; }
    virtual bool CommandWasDown() const { return false; }
    virtual unsigned long Message0() const { return message0; }
    virtual unsigned long Message1() const { return message1; }
    virtual long Message2() const { return message2; }
    virtual long Message3() const { return message3; }
    virtual char* Message4() const { return message4; }
    virtual char* Message5() const { return message5; }
    virtual void SetTime(unsigned long v) { time = v; }
    virtual void SetPulse(unsigned long v) { pulse = v; }
    virtual void SetPointerLoc(const C2iVector& v) { pointerLoc = v; }
    virtual void SetMessage0(unsigned long v) { message0 = v; }
    virtual void SetMessage1(unsigned long v) { message1 = v; }
    virtual void SetMessage2(long v) { message2 = v; }
    virtual void SetMessage3(long v) { message3 = v; }
    virtual void SetMessage4(char* v) { message4 = v; }
    virtual void SetMessage5(char* v) { message5 = v; }
    virtual unsigned long CharCode() const { return 0; }
    virtual unsigned long KeyCode() const { return 0; }

private:
    unsigned long time = 0;
    unsigned long pulse = 0;
    C2iVector pointerLoc;
    unsigned long message0 = 0;
    unsigned long message1 = 0;
    long message2 = 0;
    long message3 = 0;
    char* message4 = nullptr;
    char* message5 = nullptr;
};
