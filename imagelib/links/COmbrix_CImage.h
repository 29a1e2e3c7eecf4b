// Loading a picture file into an image, and saving an image to the file a
// save dialog gave, without a link.
#pragma once

#include <foundation/CBaseObject.h>

class CFileDialog;
class CFileSp;
class CImage;

class COmbrix_CImage : public CBaseObject {
public:
    // The picture into a new image owned by the caller; the pointer is null
    // first and stays null on any error. A missing file is looked for (and
    // asked for) as links look for theirs; a file no reader takes goes to
    // the file-format plug-ins.
    static long LoadCImageFromFile(CImage*& image, const CFileSp& file);
    // Saves the image to the file, format (by its extension) and option of
    // a save dialog the caller ran: 32 bits when bits is 0 or 32, else 24;
    // the resolutions as given. The save's result.
    static long SaveCImagePostDialog(CImage* image, CFileDialog* dialog, unsigned char deleteFirst,
                                     unsigned long bits, float hdpi, float vdpi);
};
