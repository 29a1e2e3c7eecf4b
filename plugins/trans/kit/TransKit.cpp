/*
 * Turns the host's progress into a frame described by update records. SetProgress empties the
 * shared table and hands whole steps to the subclass's Draw, which changes the destination's
 * pixels where it needs to and reports areas through the Add helpers; these clip each area before
 * a record is appended. Pixel work holds the images whole for a scope and splits rows into bands
 * across threads, while records are added outside the bands. The name lookup at the end serves
 * both construction and the question whether a name is offered.
 */
#include "TransKit.h"

#include <foundation/CMemPool.h>

#include <imaging/CImBlend.h>

#include <cmath>
#include <cstring>
#include <optional>

namespace transkit {

int32_t ProgressSteps(float t)
{
    // Negated so that NaN, for which the comparison is false, also ends here.
    if (!(t > 0.0f))
        return 0;
    if (t >= 1.0f)
        return kOne;
    return int32_t(t * float(kOne) + 0.5f);
}

// The division truncates toward zero, so the step away from a is cut short in either direction:
// halfway from 0 to 5 gives 2, halfway from 5 to 0 gives 3.
int64_t Mix(int64_t a, int64_t b, int32_t p) { return a + (b - a) * p / kOne; }

int64_t ISqrt(int64_t v)
{
    if (v <= 0)
        return 0;
    // A double holds 53 bits, so a large v may be rounded and the root land beside the true one;
    // the two loops move it to the exact floor.
    auto r = int64_t(std::sqrt(double(v)));
    while (r * r > v)
        --r;
    while ((r + 1) * (r + 1) <= v)
        ++r;
    return r;
}

// Adding half of kOne rounds to nearest: 127 steps give level 0, 128 give 1, and kOne gives 256.
unsigned long BlendLevel(int32_t p) { return static_cast<unsigned long>((int64_t(p) * 256 + kOne / 2) / kOne); }

CKitTransition::CKitTransition(CImage* destination, CImage* from, CImage* to, float seconds)
    : destination(destination), from(from), to(to)
{
    baseDuration = seconds;
    // Working data goes to the pool the host selected around the creation.
    updateTable = new CTransUpdateTable(CDynParms(8, 8, 1.0f), CMemPool::Selected());
    // SetProgress does nothing while this is 0, so Draw may use the images unchecked.
    valid = destination && from && to && updateTable && updateTable->IsValid() ? 1 : 0;
}

void CKitTransition::SetProgress(float t)
{
    if (!valid)
        return;
    updateTable->RemoveAll();
    Draw(ProgressSteps(t));
}

void CKitTransition::Add(int32_t kind, const CiRect& first, const CiRect& second, uint32_t colour)
{
    STransUpdateRec record;
    record.Set(kind, first, second, colour);
    // A record that cannot be kept is a frame drawn a little short; the
    // last frame puts everything right.
    updateTable->AddItems(&record, 1);
}

void CKitTransition::AddDestination(const CiRect& area)
{
    CiRect r = CiRect::Intersection(area, Whole());
    if (r.NotEmpty())
        Add(STransUpdateRec::kDestination, r, r, 0);
}

void CKitTransition::AddSource(int32_t kind, CImage* source, const CiRect& area, const C2iVector& at)
{
    const long dx = long(at.x) - area.left;
    const long dy = long(at.y) - area.top;
    CiRect screen = Whole();
    // The destination's bounds moved back into source coordinates, so that one intersection clips
    // to both images. With a move of 50 to the right on a screen 200 wide, source columns -50 to
    // 150 are reachable.
    CiRect reachable(screen.top - dy, screen.left - dx, screen.bottom - dy, screen.right - dx);
    CiRect r = CiRect::Intersection(area, source->TotalArea(), reachable);
    if (!r.NotEmpty())
        return;
    Add(kind, r, CiRect(r.top + dy, r.left + dx, r.bottom + dy, r.right + dx), 0);
}

void CKitTransition::AddFill(const CiRect& area, uint32_t colour)
{
    CiRect r = CiRect::Intersection(area, Whole());
    if (!r.NotEmpty())
        return;
    {
        // The inner scope puts the caller's origin and active area back before the record is
        // added.
        CWholeImage keep(destination);
        destination->SetActiveArea(r);
        destination->SetIVs(static_cast<unsigned long>(colour));
    }
    Add(STransUpdateRec::kFill, r, r, colour);
}

void CKitTransition::CopyWhole(CImage* source)
{
    CWholeImage keepDestination(destination);
    CWholeImage keepSource(source);
    destination->CopyIVs(source);
}

void CKitTransition::CrossFade(unsigned long level)
{
    // At its ends the image's blend copies a picture over its own overlap
    // with the destination, which may be more than the three share: those
    // frames are its own.
    if (level == 0 || level >= 255) {
        CWholeImage keepDestination(destination);
        CWholeImage keepFrom(from);
        CWholeImage keepTo(to);
        destination->BlendIVs(level, from, to);
        return;
    }
    HoldShared([&](const CImRowView& o, const CImRowView& a, const CImRowView& b) {
        Bands(long(o.height), [&](long first, long last, unsigned) {
            const long n = last - first;
            // The three views are cut to the same rows, so each band writes only its own part of
            // the destination.
            CImBlend::BlendIVs(level, RowsOf(o, first, n), RowsOf(a, first, n), RowsOf(b, first, n), o.width,
                               static_cast<unsigned long>(n));
        });
    });
}

std::string JoinNames(const STransEntry* entries, unsigned long count)
{
    std::string names;
    for (unsigned long i = 0; i < count; ++i) {
        if (i)
            names += ';';
        names += entries[i].name;
    }
    return names;
}

namespace {

const STransEntry* Find(const STransEntry* entries, unsigned long count, const char* name)
{
    if (!name)
        return nullptr;
    // Names match exactly, case included; of duplicates the first entry wins.
    for (unsigned long i = 0; i < count; ++i)
        if (std::strcmp(entries[i].name, name) == 0)
            return &entries[i];
    return nullptr;
}

}  // namespace

// An unknown or null name gives null. A known one gives a new object that is not kept here, even
// when its images leave it invalid.
CBaseTransition* Construct(const STransEntry* entries, unsigned long count, const char* name,
                           CImage* destination, CImage* from, CImage* to)
{
    const STransEntry* entry = Find(entries, count, name);
    return entry ? entry->make(destination, from, to) : nullptr;
}

bool Offers(const STransEntry* entries, unsigned long count, const char* name)
{
    return Find(entries, count, name) != nullptr;
}

void CFadeThroughColour::Draw(int32_t p)
{
    const bool second = p >= kOne / 2;
    // Both halves reach full colour at the middle: p = 16384 and p = 49152 both give level 128,
    // and p = 32768 gives 256.
    CImage* source = second ? to : from;
    // The colour alone at the middle, each picture whole at its end.
    const unsigned long level = BlendLevel(second ? (kOne - p) * 2 : p * 2);
    // The picture copied over its overlap with the destination, then the
    // whole destination blended toward the colour, band by band.
    [&] {
        CWholeImage keepDestination(destination);
        CWholeImage keepSource(source);
        const CiRect whole = Whole();
        const CiRect shared = CiRect::Intersection(whole, source->TotalArea());
        CImNavigator out(destination, &whole, 1);
        if (!out.IsValid())
            return;
        const CImRowView o = out.View();
        CImRowView s;
        // Declared outside the branch so that the source stays held while the bands read its rows
        // through s.
        std::optional<CImNavigator> in;
        if (shared.NotEmpty()) {
            in.emplace(source, &shared, 0);
            if (!in->IsValid())
                return;
            s = in->View();
        }
        const CImVector towards(colour);
        // The blend works in place on the rows just copied, so within a band the copy must come
        // first.
        Bands(long(o.height), [&](long first, long last, unsigned) {
            for (long y = first; y < last && y < long(s.height); ++y)
                std::memmove(o.Words(static_cast<unsigned long>(y)), s.Words(static_cast<unsigned long>(y)),
                             size_t(s.width) * 4);
            CImBlend::BlendIVsRGB(level, RowsOf(o, first, last - first), towards, o.width,
                                  static_cast<unsigned long>(last - first));
        });
    }();
    AddDestination(Whole());
}

}  // namespace transkit
