// The panel of the main canvas that shows the progress of long operations:
// a message line and a bar of three pieces (left cap, stretchable middle,
// right cap) that grows to the right. It listens to every progress event,
// shows itself once an operation has run for a second, and lets the user
// cancel an operation that allows it.
#pragma once

#include <cstdint>

class CCFEntryData;
class CCFEntryParms;
class CElement;
class CTxElement;

// Listens with element (under which the slate lies) as the entry's identity.
long SubscribeProgressSlate(CElement* element);
long UnsubscribeProgressSlate(intptr_t id);
// The listener: 0, 24 to ask the operation to cancel, or the panel
// lookup's error (14 when there is no panel).
long ProgressSlateProc(intptr_t id, const CCFEntryParms* parms, CCFEntryData* data);
// "pr message" below the slate: 0, or 14 when it is missing.
long FindProgressMessage(CElement* slate, CTxElement** out);
