// The five transition favourites of the edit room: one set, shared by both
// transition dialogs and their two dot panels, kept in the edit room's
// saved state. Each always holds a name and a speed; whether its dot looks
// empty is the panel's business.
#pragma once

#include <foundation/CBaseObject.h>

class CStack;

class CTransFav : public CBaseObject {
public:
    static constexpr unsigned long kNameSize = 64;
    static constexpr long kCount = 5;
    // The bytes of one favourite on a stack: its name field, then its speed.
    static constexpr unsigned long kRecordSize = kNameSize + 4;

    CTransFav();
    CTransFav(const CTransFav&) = default;
    CTransFav& operator=(const CTransFav&) = default;
    ~CTransFav() override = default;

    // The name cut to 63 characters.
    void SetName(const char* text);

    char name[kNameSize] = {};
    float speed = 0.5f;
};

// Favourite n of the set; n outside 0..4 gives favourite 0, so that a bad
// dot number can never reach past the set.
CTransFav& GetInTransFav(long n);
// Pushes the set, favourite 0 first, each as its 64-byte name and its speed
// as big-endian IEEE bits (340 bytes). Each push leaves its result in err_;
// a name that could not be pushed is not followed by its speed. 0.
long SaveInTransFavs(CStack* stack);
// Pops a block pushed by SaveInTransFavs, favourite 4 first, speed before
// name; a speed that could not be popped leaves that favourite's name
// alone. 0.
long LoadInTransFavs(CStack* stack);
