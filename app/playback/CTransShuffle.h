// A shuffled deck of the transition manager's names, from which the
// automatic show deals a different transition to each slide. The deck
// points into the manager's names: it is usable while the manager lives.
#pragma once

#include <foundation/CBaseObject.h>
#include <foundation/CDynTable.h>

class CImTransMgr;

class CTransShuffle : public CBaseObject {
public:
    // Fills the deck from the program's manager (GetTransMgr), or the one
    // given, and shuffles it.
    CTransShuffle();
    explicit CTransShuffle(const CImTransMgr* manager);
    CTransShuffle(const CTransShuffle&) = delete;
    CTransShuffle& operator=(const CTransShuffle&) = delete;
    ~CTransShuffle() override = default;

    // The next name; an empty deck is filled and shuffled again first.
    // Null when the manager holds no name.
    char* Deal();
    unsigned long Left() const { return deck.Count(); }

private:
    void Fill();
    void Shuffle();

    const CImTransMgr* manager;
    CDynTable<char*> deck;
};
