// An image made from a resource and moved into one of the application's
// spool systems, so that it outlives the environment it came from: the film
// strips' cell pictures and the rooms' background gradient go into the
// spool environment, the edit room's background tile into the discard one.
#pragma once

class CImage;
class CImCreation;
class CImParms;
class CSpoolSys;

// 0; 15 for no environment or one that is not valid, 14 for one that is
// not a resource environment, 16 for one outside the application spool
// system's pool, 13 for an image that is not valid, or the subscription's
// error; out is null on failure.
long MakeAppSpoolImage(CImage*& out, const CImCreation& creation, const CImParms& parms);
// The same into the application's discard environment (its pictures are
// never written out): 16 also when the resource's pool is not that
// environment's.
long MakeDiscardEnvImage(CImage*& out, const CImCreation& creation, const CImParms& parms);
