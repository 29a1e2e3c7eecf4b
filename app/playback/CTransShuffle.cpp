/*
 * Deals names in random order from the deck's end; once the deck is empty, the next Deal fills it
 * from the manager and shuffles again, so each entry comes up once per round.
 */
#include "playback/CTransShuffle.h"

#include "playback/CImTransMgr.h"

#include <cstdlib>
#include <utility>

CTransShuffle::CTransShuffle() : CTransShuffle(GetTransMgr()) {}

CTransShuffle::CTransShuffle(const CImTransMgr* manager) : manager(manager), deck(CDynParms(0, 32, 1.0f))
{
    Fill();
}

void CTransShuffle::Fill()
{
    deck.RemoveAll();
    if (manager) {
        // A null or empty name ends the deck.
        for (long i = 0; i < manager->TransitionCount(); ++i) {
            auto* name = const_cast<char*>(manager->TransitionName(i));
            if (!name || !*name)
                break;
            deck.AddItems(&name, 1);
        }
    }
    Shuffle();
}

void CTransShuffle::Shuffle()
{
    // Entry i changes places with one of entries 0 .. i - 2; entries 0 and
    // 1 always change places.
    for (unsigned long i = 1; i < deck.Count(); ++i) {
        // The first step has its own case because i - 1 would be a modulus of 0 there. For i = 4,
        // rand() % 3 picks 0, 1 or 2.
        const unsigned long j = i == 1 ? 0 : static_cast<unsigned long>(std::rand()) % (i - 1);
        std::swap(deck[i], deck[j]);
    }
}

char* CTransShuffle::Deal()
{
    if (deck.Count() == 0 && deck.IsValid())
        Fill();
    if (deck.Count() == 0)
        return nullptr;
    char* name = deck[deck.Count() - 1];
    deck.RemoveItems(deck.Count() - 1, 1);
    return name;
}
