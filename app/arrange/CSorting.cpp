/*
 * Orders tables of pebble pointers by a comparator and lays the result out in rows. A sort copies
 * the pointers out of the table, merges them in passes and writes them back; the elements stay
 * where they are until LayoutGrid gives them priorities and places. Ties keep their earlier order,
 * so a second sort can refine a first. The direction flag is shared by all CSorting objects, while
 * the CNanoSorter comparators do not look at it. The size and date comparators ask the file system
 * again at each comparison.
 */
#include "arrange/CSorting.h"

#include "arrange/CPebbleNet.h"
#include "document/FileKinds.h"
#include "document/CPebbleInfo.h"
#include "playback/CRandSeed.h"

#include <elements/CImElement.h>
#include <elements/CPositioner.h>

#include <foundation/CMath.h>
#include <foundation/UlvraSys.h>
#include <links/CImLink.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Changed only by ToggleSortDirection. It outlives the sorter that was in use, so a direction left
// reversed also applies to the next CSorting.
bool gReversed = false;

// An answer of 0 stays 0, so reversing the direction does not turn round pebbles that tie.
int Directed(int result) { return gReversed ? -result : result; }

CImLink* LinkOf(const CImElement* element)
{
    CPebbleInfo* info = GetPebbleInfo(element);
    if (!info || !info->IsValid() || !info->link || !info->link->IsValid())
        return nullptr;
    return info->link;
}

const char* Name(CImLink* link) { return link ? link->ImageName() : ""; }
const char* Type(CImLink* link)
{
    const char* type = LinkImageType(link);
    return type ? type : "";
}
bool Empty(const char* text) { return !text || !*text; }

// The subtraction wraps in 32 bits and is read as signed: 3 and 5 give -2. The sign is the true
// order as long as the two values are less than 2^31 apart.
int Difference32(uint32_t a, uint32_t b) { return int(int32_t(a - b)); }

C2iVector SizeOf(CImLink* link)
{
    C2iVector size;
    return LinkImageSize(size, link);
}

// Merges runs of 1, 2, 4 and so on until one run spans the table; 5 entries take three passes.
void MergeSort(std::vector<CImElement*>& items, CPebbleCompare compare, bool (*before)(int))
{
    std::vector<CImElement*> scratch(items.size());
    for (size_t width = 1; width < items.size(); width *= 2) {
        for (size_t lo = 0; lo < items.size(); lo += 2 * width) {
            // The limits are cut at the end of the table. With 5 entries and width 2, the block at
            // lo 4 gets mid 5 and hi 5, so its right run is empty and the left one is just copied.
            const size_t mid = std::min(lo + width, items.size());
            const size_t hi = std::min(lo + 2 * width, items.size());
            size_t a = lo, b = mid, out = lo;
            // The right entry goes first only if it is strictly before the left one; a tie takes
            // the left, which keeps the sort stable.
            while (a < mid && b < hi)
                scratch[out++] = before(compare(items[b], items[a])) ? items[b++] : items[a++];
            while (a < mid)
                scratch[out++] = items[a++];
            while (b < hi)
                scratch[out++] = items[b++];
        }
        // A pass fills scratch completely, so after the swap items holds the input of the next
        // pass or the final order.
        items.swap(scratch);
    }
}

}  // namespace

// Works on lower-cased copies in static buffers, so two calls must not run at the same time. The
// cleared buffers and the limit of one less than their size keep a final zero behind a text that
// was cut.
int CompareTextNoCase(const char* a, const char* b)
{
    static char left[512];
    static char right[512];
    std::memset(left, 0, sizeof left);
    std::memset(right, 0, sizeof right);
    std::strncpy(left, a ? a : "", sizeof left - 1);
    std::strncpy(right, b ? b : "", sizeof right - 1);
    for (char* p = left; *p; ++p)
        *p = char(std::tolower(static_cast<unsigned char>(*p)) & 0xFF);
    for (char* p = right; *p; ++p)
        *p = char(std::tolower(static_cast<unsigned char>(*p)) & 0xFF);
    const size_t la = std::strlen(left), lb = std::strlen(right);
    const size_t n = std::min(la, lb);
    for (size_t i = 0; i < n; ++i) {
        // As signed characters the bytes from 0x80 up are negative and come before the ASCII
        // letters.
        const auto ca = static_cast<signed char>(left[i]);
        const auto cb = static_cast<signed char>(right[i]);
        if (ca != cb)
            return ca > cb ? 1 : -1;
    }
    if (la == lb)
        return 0;
    return la > lb ? 1 : -1;
}

// Reads the element alone, as CompareByLeft does, so a pebble without a link is ordered too.
int CompareByPriority(const CImElement* lhs, const CImElement* rhs)
{
    return Directed(int(lhs->Priority() - rhs->Priority()));
}

int CompareByLeft(const CImElement* lhs, const CImElement* rhs)
{
    return Directed(int(lhs->Location().left - rhs->Location().left));
}

int CompareByType(const CImElement* lhs, const CImElement* rhs)
{
    CImLink* a = LinkOf(lhs);
    CImLink* b = LinkOf(rhs);
    if (!a || !b)
        return 0;
    const char* ta = Type(a);
    const char* tb = Type(b);
    if (Empty(ta) || Empty(tb))
        return 0;
    return Directed(CompareTextNoCase(ta, tb));
}

int CompareByTypeAndName(const CImElement* lhs, const CImElement* rhs)
{
    CImLink* a = LinkOf(lhs);
    CImLink* b = LinkOf(rhs);
    if (!a || !b)
        return 0;
    // Copies: the type texts may live in one buffer.
    const std::string ta = Type(a);
    const std::string tb = Type(b);
    // A missing name makes the pair equal even when the types differ; the first pass of
    // SortByTypeAndName has already ordered such pebbles by type.
    if (ta.empty() || tb.empty() || Empty(Name(a)) || Empty(Name(b)))
        return 0;
    const int types = CompareTextNoCase(ta.c_str(), tb.c_str());
    return Directed(types != 0 ? types : CompareTextNoCase(Name(a), Name(b)));
}

// A file that cannot be found counts as size 0 and so comes first in the normal direction.
int CompareBySize(const CImElement* lhs, const CImElement* rhs)
{
    CImLink* a = LinkOf(lhs);
    CImLink* b = LinkOf(rhs);
    if (!a || !b)
        return 0;
    return Directed(Difference32(FileSizeLow(a->FileSpec()), FileSizeLow(b->FileSpec())));
}

int CompareByName(const CImElement* lhs, const CImElement* rhs)
{
    CImLink* a = LinkOf(lhs);
    CImLink* b = LinkOf(rhs);
    if (!a || !b || Empty(Name(a)) || Empty(Name(b)))
        return 0;
    return Directed(CompareTextNoCase(Name(a), Name(b)));
}

// FileDateSeconds falls as the write time rises, so the normal direction puts the newest file
// first.
int CompareByDate(const CImElement* lhs, const CImElement* rhs)
{
    CImLink* a = LinkOf(lhs);
    CImLink* b = LinkOf(rhs);
    if (!a || !b)
        return 0;
    return Directed(Difference32(uint32_t(FileDateSeconds(a->FileSpec())), uint32_t(FileDateSeconds(b->FileSpec()))));
}

namespace {

// The smaller scale wins, so both sides fit: 400 by 200 gives 0.5 and 0.25, hence 0.25 and a
// picture of 100 by 50. Small pictures are scaled up. Neither side may be 0; the callers check
// that.
double FitScale(unsigned long width, unsigned long height)
{
    const double byHeight = 100.0 / double(height);
    // The detour through float can decide a pixel, as the products are truncated: a width of 3
    // gives 33.333332, so a 3 by 1 picture has a fitted width of 99.
    const double byWidth = double(float(100.0 / double(width)));
    return std::min(byHeight, byWidth);
}

}  // namespace

long FittedHeight(unsigned long width, unsigned long height)
{
    if (width == 0 || height == 0)
        return 0;
    return long(std::trunc(double(height) * FitScale(width, height)));
}

long FittedWidth(unsigned long width, unsigned long height)
{
    if (width == 0 || height == 0)
        return 0;
    return long(std::trunc(double(width) * FitScale(width, height)));
}

int CompareByFittedHeight(const CImElement* lhs, const CImElement* rhs)
{
    CImLink* a = LinkOf(lhs);
    CImLink* b = LinkOf(rhs);
    if (!a || !b)
        return 0;
    const C2iVector sa = SizeOf(a), sb = SizeOf(b);
    return Directed(int(FittedHeight(uint32_t(sa.x), uint32_t(sa.y)) - FittedHeight(uint32_t(sb.x), uint32_t(sb.y))));
}

// Pictures wider than high mostly tie here: 400 by 200 and 800 by 200 both have a fitted width of
// 100 and keep their earlier order.
int CompareByFittedWidth(const CImElement* lhs, const CImElement* rhs)
{
    CImLink* a = LinkOf(lhs);
    CImLink* b = LinkOf(rhs);
    if (!a || !b)
        return 0;
    const C2iVector sa = SizeOf(a), sb = SizeOf(b);
    return Directed(int(FittedWidth(uint32_t(sa.x), uint32_t(sa.y)) - FittedWidth(uint32_t(sb.x), uint32_t(sb.y))));
}

// The table is not touched until the sorted copy is complete. A null comparator leaves it as it
// is.
void SortPebbleTable(CPebbleTable& table, CPebbleCompare compare)
{
    const unsigned long n = table.Count();
    if (n < 2 || !compare)
        return;
    std::vector<CImElement*> items(n);
    for (unsigned long i = 0; i < n; ++i)
        items[i] = table[i];
    MergeSort(items, compare, [](int answer) { return answer < 0; });
    for (unsigned long i = 0; i < n; ++i)
        table[i] = items[i];
}

// Collects in the order of the container's children, which is also the order that ties keep. A
// null container gives a valid sorter with an empty table. If the table itself is not valid, the
// sorter stays invalid but still owns and deletes it.
CSorting::CSorting(CElement* container, bool selectedOnly)
{
    table = new CPebbleTable(CDynParms(32, 32, 1.0f));
    ownsTable = true;
    if (!table->IsValid())
        return;
    for (long i = 0; container && i < container->DescendentCount(); ++i) {
        auto* element = dynamic_cast<CImElement*>(container->Descendent(i));
        if (!element || !element->Visible())
            continue;
        if (selectedOnly && element->State0() == 0)
            continue;
        // A table that cannot grow leaves the element out.
        table->AddItems(&element, 1);
    }
    valid = true;
}

// ownsTable stays false, so the destructor leaves the table alone; the table has to outlive the
// sorter's use of it.
CSorting::CSorting(CPebbleTable* table) : table(table) { valid = table != nullptr; }

CSorting::~CSorting()
{
    if (ownsTable)
        delete table;
    valid = false;
}

void CSorting::Sort(CPebbleCompare compare)
{
    if (table)
        SortPebbleTable(*table, compare);
}

void CSorting::SortByLeft() { Sort(&CompareByLeft); }
// The first pass orders by type even the pebbles without a name, which the second comparator calls
// equal to any other. As ties keep their order, the second pass builds on the first.
void CSorting::SortByTypeAndName()
{
    Sort(&CompareByType);
    Sort(&CompareByTypeAndName);
}
void CSorting::SortBySize() { Sort(&CompareBySize); }
void CSorting::SortByName() { Sort(&CompareByName); }
void CSorting::SortByDate() { Sort(&CompareByDate); }
void CSorting::SortByFittedHeight() { Sort(&CompareByFittedHeight); }
void CSorting::SortByFittedWidth() { Sort(&CompareByFittedWidth); }

bool CSorting::SortByKind(long kind)
{
    switch (kind) {
    case kSortFittedHeight: SortByFittedHeight(); return true;
    case kSortFittedWidth: SortByFittedWidth(); return true;
    case kSortTypeAndName: SortByTypeAndName(); return true;
    case kSortSize: SortBySize(); return true;
    case kSortName: SortByName(); return true;
    case kSortDate: SortByDate(); return true;
    default: return false;
    }
}

void CSorting::ToggleSortDirection() { gReversed = !gReversed; }
bool CSorting::SortDirection() { return gReversed; }

// Without a positioner the element's rectangle is moved directly. With one, the place is stored as
// a fraction of the parent's size: x 200 in a parent 800 wide becomes an anchor of 0.25. A missing
// parent or a side of 0 gives 0 instead of a division by zero.
void CSorting::PlaceElement(CElement* element, long x, long y)
{
    if (!element)
        return;
    if (!element->Positioner()) {
        CiRect r = element->LocalLocation();
        r.Offset(x, y);
        element->SetLocation(r, 1);
        return;
    }
    CPositioner p = *element->Positioner();
    const CElement* parent = element->Parent();
    const float w = parent ? float(parent->Location().Width()) : 0.0f;
    const float h = parent ? float(parent->Location().Height()) : 0.0f;
    p.SetAnchor(C2Vector(w != 0 ? float(x) / w : 0.0f, h != 0 ? float(y) / h : 0.0f));
    element->SetPositioner(p);
    element->SetLocation(element->Location().TopLeft(), 1);
}

// Estimates a centred block from the pebbles' sizes, then fills it row by row with gaps of 8. Four
// pebbles of 92 by 92 in bounds of 500 by 400 from 0, 0 give sum 400, c 100, total 500 and s 0.25,
// so the block runs from 125 to 375 across and starts at 100. The third pebble would end at 417
// and wraps, which makes two rows of two.
long CSorting::LayoutGrid(const CiRect& bounds, long basePriority)
{
    err_ = 0;
    const unsigned long n = table ? table->Count() : 0;
    if (n == 0)
        return 0;
    long b = (*table)[0]->Location().Height();
    unsigned long sum = 0;
    long c = 0;
    for (unsigned long i = 0; i < n; ++i) {
        CImElement* element = (*table)[i];
        sum += static_cast<unsigned long>(element->Location().Width() + 8);
        element->SetPriority(basePriority + long(i), 1);
        c = std::max(c, long(element->Location().Height()) + 8);
    }
    // The priorities just given follow the table, so in the normal direction this changes nothing;
    // while the direction is reversed it turns the table round before the placing.
    Sort(&CompareByPriority);

    const float W = float(bounds.Width());
    const float H = float(bounds.Height());
    const unsigned long total =
        static_cast<unsigned long>(std::trunc(CMath::sqrt_(float(n)) * float(sum / n) * 0.5f + float(sum)));
    // The square root turns the share of the bounds' area that the pebbles need into a share of
    // each side; half of it goes to either side of the centre. Bounds with no width or height give
    // 0, and each pebble then gets a row of its own.
    const float s = (W > 0 && H > 0) ? CMath::sqrt_((float(c) / H) * (float(total) / W)) * 0.5f : 0.0f;
    const long cx = (long(bounds.left) + long(bounds.right)) / 2;
    const long cy = (long(bounds.top) + long(bounds.bottom)) / 2;
    long m = long(std::trunc(float(cx) - s * W));
    long l = long(std::trunc(float(cx) + s * W));
    long u = long(std::trunc(float(cy) - s * H));
    const long t = long(std::trunc(float(cy) + s * H));
    float v = 1.0f, w = 1.0f;
    // A block wider than the bounds is cut to them and the steps shrink by the same ratio, so
    // pebbles overlap instead of running out: a block of 1000 in 500 gives v 0.5. The height is
    // treated likewise through w.
    if (float(l - m) > W) {
        v = W / float(l - m);
        m = bounds.left;
        l = bounds.right;
    }
    if (float(t - u) > H) {
        w = H / float(t - u);
        u = bounds.top;
    }

    CImElement* first = (*table)[0];
    PlaceElement(first, m, u);
    long x = m + first->Location().Width() + 8;
    for (unsigned long i = 1; i < n; ++i) {
        CImElement* element = (*table)[i];
        const long C = element->Location().Width();
        const long E = element->Location().Height();
        long at = m;
        // A pebble that would pass the right edge starts a new row below the tallest one of the
        // row just ended. One wider than the whole block is still placed, at the row's start.
        if (x + C <= l) {
            at = x;
            b = std::max(b, E);
        } else {
            u = long(std::trunc(float(b + 8) * w + float(u)));
            b = E;
        }
        PlaceElement(element, at, u);
        x = long(std::trunc(float(C + 8) * v + float(at)));
    }
    return 0;
}

CNanoSorter::CNanoSorter(CPebbleTable* table) : table(table) { valid = table != nullptr; }

CNanoSorter::~CNanoSorter() { valid = false; }

namespace {

// No Directed here: the quick sorter's order must not depend on the direction flag.
int NanoName(const CImElement* lhs, const CImElement* rhs)
{
    const char* a = Name(LinkOf(lhs));
    const char* b = Name(LinkOf(rhs));
    return Empty(a) || Empty(b) ? 0 : CompareTextNoCase(a, b);
}

int NanoDate(const CImElement* lhs, const CImElement* rhs)
{
    CImLink* a = LinkOf(lhs);
    CImLink* b = LinkOf(rhs);
    if (!a || !b)
        return 0;
    return Difference32(uint32_t(FileDateSeconds(a->FileSpec())), uint32_t(FileDateSeconds(b->FileSpec())));
}

}  // namespace

void CNanoSorter::SortByName()
{
    if (table)
        SortPebbleTable(*table, &NanoName);
}

// Swaps the arguments instead of reversing the finished table, so pebbles that tie still keep
// their order.
void CNanoSorter::SortByNameReverse()
{
    if (table)
        SortPebbleTable(*table, [](const CImElement* l, const CImElement* r) { return NanoName(r, l); });
}

// Newest first, as NanoDate compares the falling values of FileDateSeconds; the reverse sort gives
// the oldest first.
void CNanoSorter::SortByDate()
{
    if (table)
        SortPebbleTable(*table, &NanoDate);
}

void CNanoSorter::SortByDateReverse()
{
    if (table)
        SortPebbleTable(*table, [](const CImElement* l, const CImElement* r) { return NanoDate(r, l); });
}

// The answers contradict each other, which this merge sort tolerates and std::sort would not. Each
// comparison takes one number from the program's shared seed, so the order depends on its state.
void CNanoSorter::Shuffle()
{
    if (table)
        SortPebbleTable(*table, [](const CImElement*, const CImElement*) {
            return (ProgramRandSeed().Next() & 1) ? 1 : -1;
        });
}
