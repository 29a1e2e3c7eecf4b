// A registry of callback objects: each entry stands for an object that lives
// behind its procedure. The registry creates it with a create message, asks
// it who it is, sends it messages and destroys it with a delete message.
#pragma once

#include "CCmFunction.h"

// Messages to an entry's procedure (Class 0, Par2 and Par3 0). The questions
// carry the address of a text in Par0; a nonzero low byte of the answer is yes.
enum : long {
    kCmSysCreate = 0,  // Par0, Par1 from New; nonzero refuses the creation
    kCmSysDelete = 1,
    kCmSysIsObject = 2,
    kCmSysIsClass = 3,
    kCmSysIsGroup = 4,
    kCmSysIsName = 5,
};

class CCmSystem : public CCmFunction {
public:
    // Step 16 in the Objects pool.
    CCmSystem();
    CCmSystem(const CDynParms& parms, CMemPool* pool, unsigned long prologue = 0);
    CCmSystem(const CCmSystem& other);
    CCmSystem& operator=(const CCmSystem& other);
    // Every entry gets its delete message.
    ~CCmSystem() override;

    // 0 on success; 1 for an identity already registered or a failed
    // insertion; the procedure's own answer when it refuses the creation.
    long New(intptr_t identity, CCFProcedure procedure, intptr_t par0, intptr_t par1);
    // The same under the next identity not yet registered (the first is 1),
    // which is stored in *identity.
    long New(intptr_t* identity, CCFProcedure procedure, intptr_t par0, intptr_t par1);

    void Delete(intptr_t identity);
    // Sends the delete message forward until an entry answers nonzero, and
    // removes the entries that were told; the ones behind the stop stay.
    void DeleteAll();
    bool Contains(intptr_t identity) const { return IdToEntry(identity) != nullptr; }
    intptr_t LastIdentity() const { return lastIdentity; }

    long MessageToAll(const CCFEntryParms& parms) { return Execute(parms); }
    long MessageToAllBackwards(const CCFEntryParms& parms) { return ExecuteBackwards(parms); }
    // 0 when the identity is not registered.
    long MessageTo(intptr_t identity, const CCFEntryParms& parms);
    static long Message(CCFEntry* entry, const CCFEntryParms& parms) { return CCmFunction::Execute(entry, parms); }

    unsigned long CountByProc(CCFProcedure procedure);
    unsigned long CountByClass(const char* text);
    unsigned long CountByGroup(const char* text);
    unsigned long CountByName(const char* text);
    unsigned long CountByObject(const char* text);

    // False only when the table of matches cannot be had.
    bool DeleteByProc(CCFProcedure procedure);
    bool DeleteByClass(const char* text);
    bool DeleteByGroup(const char* text);
    bool DeleteByName(const char* text);
    bool DeleteByObject(const char* text);

    long MessageToProc(CCFProcedure procedure, const CCFEntryParms& parms);
    long MessageToClass(const char* text, const CCFEntryParms& parms);
    long MessageToGroup(const char* text, const CCFEntryParms& parms);
    long MessageToName(const char* text, const CCFEntryParms& parms);
    long MessageToObject(const char* text, const CCFEntryParms& parms);
    long MessageToProcBackwards(CCFProcedure procedure, const CCFEntryParms& parms);
    long MessageToClassBackwards(const char* text, const CCFEntryParms& parms);
    long MessageToGroupBackwards(const char* text, const CCFEntryParms& parms);
    long MessageToNameBackwards(const char* text, const CCFEntryParms& parms);
    long MessageToObjectBackwards(const char* text, const CCFEntryParms& parms);

    // A registry's storage is not resized or exchanged from outside: both
    // end the program.
    bool Resize(unsigned long newSize, bool keep);
    bool Swap(CMemBlock& other);

protected:
    static bool OfEProc(const CCFEntry* entry, CCFProcedure procedure);
    static bool OfObject(CCFEntry* entry, const char* text);
    static bool OfClass(CCFEntry* entry, const char* text);
    static bool OfGroup(CCFEntry* entry, const char* text);
    static bool OfName(CCFEntry* entry, const char* text);

    // Deletes the entries at the listed indices, from the last to the first.
    void DeleteThese(const CDynTable<unsigned long>& indices);

private:
    // A selection: by procedure when procedure is set, else by the answer to
    // the question about the text.
    struct Selection {
        CCFProcedure procedure;
        long question;
        const char* text;
    };
    static Selection ByProc_(CCFProcedure procedure) { return {procedure, 0, nullptr}; }
    static Selection ByQuestion_(long question, const char* text) { return {nullptr, question, text}; }
    bool Selects_(unsigned long i, const Selection& selection);
    unsigned long CountWhere_(const Selection& selection);
    bool DeleteWhere_(const Selection& selection);
    long MessageWhere_(const Selection& selection, const CCFEntryParms& parms);
    long MessageWhereBackwards_(const Selection& selection, const CCFEntryParms& parms);

    intptr_t lastIdentity = 0;
};
