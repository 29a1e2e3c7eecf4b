// An image made from a resource and moved into the application's spool
// system, so that it outlives the environment it came from: the film
// strips' cell pictures and the rooms' background gradient.
#pragma once

class CImage;
class CImCreation;
class CImParms;

// 0; 15 for no environment or one that is not valid, 14 for one that is
// not a resource environment, 16 for one outside the application spool
// system's pool, 13 for an image that is not valid, or the subscription's
// error; out is null on failure.
long MakeAppSpoolImage(CImage*& out, const CImCreation& creation, const CImParms& parms);
