// A transition library for the manager's tests, built in several forms:
// TEST_TRANS_LIST, when defined, is the text its TransList_ gives (with ','
// for ';', which the build cannot pass), and
// TEST_TRANS_CONSTRUCTOR makes it export Constructor_; TEST_TRANS_AFRESH
// names the one transition its TransDrawsAfresh_ answers for. Its transitions tell
// which library made them by their base duration (TEST_TRANS_TAG); the name
// "Broken" gives an object that is not valid and "Nothing" no object.
#include <trans/TransPlugIn.h>

#include <cstring>

namespace {

class CTagged final : public CBaseTransition {
public:
    CTagged(bool made)
    {
        baseDuration = TEST_TRANS_TAG;
        updateTable = new CTransUpdateTable(CDynParms(4, 4, 1.0f));
        valid = made && updateTable && updateTable->IsValid() ? 1 : 0;
    }
    void SetProgress(float t) override
    {
        updateTable->RemoveAll();
        STransUpdateRec record;
        record.Set(STransUpdateRec::kFill, CiRect(0, 0, 1, 1), CiRect(0, 0, 1, 1), uint32_t(t * 1000.0f));
        updateTable->AddItems(&record, 1);
    }
};

}  // namespace

#ifdef TEST_TRANS_LIST
extern "C" __attribute__((visibility("default"))) const char* TransList_()
{
    static char list[] = TEST_TRANS_LIST;
    for (char& c : list)
        if (c == ',')
            c = ';';
    return list;
}
#endif

#ifdef TEST_TRANS_CONSTRUCTOR
extern "C" __attribute__((visibility("default"))) CBaseTransition* Constructor_(char* name, CImage*, CImage*, CImage*)
{
    if (name && std::strcmp(name, "Nothing") == 0)
        return nullptr;
    return new CTagged(!name || std::strcmp(name, "Broken") != 0);
}
#endif

#ifdef TEST_TRANS_AFRESH
extern "C" __attribute__((visibility("default"))) int TransDrawsAfresh_(const char* name)
{
    return name && std::strcmp(name, TEST_TRANS_AFRESH) == 0 ? 1 : 0;
}
#endif
