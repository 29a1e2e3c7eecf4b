#include "dialogs/CTransFav.h"

#include <foundation/CStack.h>
#include <foundation/UlvraByteOrder.h>
#include <foundation/UlvraSys.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

CTransFav gFavourites[CTransFav::kCount];

}  // namespace

CTransFav::CTransFav() { SetName("Dissolve"); }

void CTransFav::SetName(const char* text)
{
    // The whole field is saved: nothing of an earlier, longer name may stay
    // behind the new one.
    std::memset(name, 0, sizeof name);
    std::snprintf(name, sizeof name, "%s", text ? text : "");
}

CTransFav& GetInTransFav(long n)
{
    return gFavourites[n >= 0 && n < CTransFav::kCount ? n : 0];
}

long SaveInTransFavs(CStack* stack)
{
    if (!stack)
        return 0;
    for (const CTransFav& fav : gFavourites) {
        err_ = stack->Push(fav.name, CTransFav::kNameSize);
        if (err_ != 0)
            continue;
        unsigned char bytes[4];
        UlvraPutBE32_(bytes, std::bit_cast<uint32_t>(fav.speed));
        err_ = stack->Push(bytes, sizeof bytes);
    }
    return 0;
}

long LoadInTransFavs(CStack* stack)
{
    if (!stack)
        return 0;
    for (long n = CTransFav::kCount - 1; n >= 0; --n) {
        CTransFav& fav = gFavourites[n];
        unsigned char bytes[4];
        err_ = stack->Pop(bytes, sizeof bytes);
        if (err_ != 0)
            continue;
        // A speed outside 0..1 (or not a number) from a damaged state would
        // reach the transitions' timing: it keeps the nearest sound value.
        const float speed = UlvraGetBEFloat_(bytes);
        fav.speed = speed >= 0.0f && speed <= 1.0f ? speed : speed > 1.0f ? 1.0f : speed < 0.0f ? 0.0f : 0.5f;
        char name[CTransFav::kNameSize];
        err_ = stack->Pop(name, sizeof name);
        if (err_ != 0)
            continue;
        // A stored name may lack its terminator: it is cut, never read past.
        name[sizeof name - 1] = 0;
        std::memcpy(fav.name, name, sizeof name);
    }
    return 0;
}
