// Indexed texts of a resource environment: a text list with a current entry
// (CIxText), the scoped hold under which its texts are read (CIxTxHolder),
// and one entry copied out with a default for when it is missing
// (CIxString). Texts are in the Mac character set.
#pragma once

#include <foundation/CHolder.h>

#include <string>

class CResourceEnv;
class CSubscriber;

class CIxText : public CBaseObject {
public:
    // The list of that number or name; index -1 means no current entry. The
    // list's texts live in a spooled object of the environment: they are
    // read only while it is held (CIxTxHolder).
    CIxText(CResourceEnv* env, long list, long index = -1);
    CIxText(CResourceEnv* env, const char* listName, long index = -1);
    CIxText(const CIxText&) = delete;
    CIxText& operator=(const CIxText&) = delete;
    ~CIxText() override;

    // No error, and the spooled storage is valid.
    bool IsValid() const;
    // 0; 16 without an environment or a list name; the environment's code
    // when it is not valid; 6 when it has no such list; 9 and the like when
    // the storage could not be made.
    long Error() const { return error; }

    long entries_() const { return entries; }
    // The entry's text, or null: an entry out of range, or a list that is
    // not held at the moment. Valid while the hold lasts.
    const char* Text(long entry) const;
    const char* Text() const { return Text(index); }
    long Index() const { return index; }
    void SetIndex(long entry) { index = entry; }

    CSubscriber* Storage() const { return storage; }
    CResourceEnv* Env() const { return env; }
    // How many holds were taken through CIxTxHolder.
    unsigned long Uses() const { return uses; }

private:
    friend class CIxTxHolder;
    void Make_(const class CResRef& reference);

    CResourceEnv* env;
    CSubscriber* storage = nullptr;
    long index;
    long entries = 0;
    long error = 0;
    unsigned long uses = 0;
};

// Holds a list's storage at once, without marking it changed or writing it,
// and counts one use of the list. IsValid tells whether the hold was taken;
// Error gives the storage's code when it was not.
class CIxTxHolder : public CHolder {
public:
    // quiet: a failed release at the end is not told to the user.
    explicit CIxTxHolder(CIxText* list, unsigned char quiet = 0);
    CIxTxHolder(const CIxTxHolder&) = delete;
    CIxTxHolder& operator=(const CIxTxHolder&) = delete;
    ~CIxTxHolder() override = default;

    long Error() const;

private:
    CIxText* list;
};

// One entry of a named list, copied out.
class CIxString : public CBaseObject {
public:
    // env null: the application's own environment. The default stands when
    // there is no environment, list or entry, or the list cannot be held.
    CIxString(const char* defaultText, long entry, const char* listName, CResourceEnv* env = nullptr);
    CIxString(const CIxString&) = default;
    CIxString& operator=(const CIxString&) = default;
    ~CIxString() override = default;

    const char* IxString() const { return text.c_str(); }
    // The entry was found (the text is not the default).
    bool Found() const { return found; }

private:
    std::string text;
    bool found = false;
};
