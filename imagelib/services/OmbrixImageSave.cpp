#include "services/OmbrixImageSave.h"

#include "services/COmbrix_PSHost.h"

#include "formats/CExImageFile.h"
#include "formats/COmbrix_InternalRW.h"
#include "frame/COmbrixFileReplacement.h"
#include "frame/OmbrixFileLayer.h"
#include "frame/OmbrixFormatPlugins.h"

#include <foundation/CAppl.h>
#include <foundation/UlvraErrors.h>

#include <imaging/CImage.h>
#include <tresk/CMrImage.h>

namespace {

constexpr long kPluginNameRoom = 256;

bool ControlHeld()
{
    CAppl* appl = CAppl::Appl();
    return appl && appl->ControlDown();
}

// 0 when written; writerFound tells whether a built-in writer took it.
long WriteWithBuiltInWriter(sSaveImageParams& p, bool& writerFound)
{
    writerFound = false;
    long type = p.typeCode;
    if (!COmbrix_InternalRW::HasWriterForType(type)) {
        if (!COmbrix_InternalRW::WriterTypeFromExtensionText(p.extension, type))
            return kUlvraNoError;
        p.typeCode = type;
    }
    COmbrixFileReplacement replacement;
    if (long err = replacement.Begin(*p.target)) {
        // No file can be made in the folder: the writer's file could not be
        // created either.
        writerFound = true;
        return err;
    }
    CExImageFile* front = p.multiResolution ? new CExMrImageFile(replacement.NewFile(), type, p.option)
                                            : new CExImageFile(replacement.NewFile(), type, p.option);
    if (!front)
        return kUlvraErrOutOfMemory;
    if (!front->IsValid()) {
        delete front;
        return kUlvraNoError;  // the plug-ins are asked next
    }
    writerFound = true;
    const unsigned char moreThan24 = p.bits > 24;
    long err = p.multiResolution
                   ? static_cast<CExMrImageFile*>(front)->BeginMrImage(static_cast<CMrImage*>(p.image), moreThan24,
                                                                      p.hdpi, p.vdpi)
                   : front->Begin(static_cast<CImage*>(p.image), moreThan24, p.hdpi, p.vdpi);
    if (err == kUlvraNoError)
        err = front->WriteRows();
    delete front;
    if (err == kUlvraNoError)
        err = replacement.Commit();
    return err;
}

// The module writes a new file of its own and puts it in the target's place.
long WriteWithPlugin(sSaveImageParams& p)
{
    char name[kPluginNameRoom] = {};
    p.typeCode = long(FindPSFormatPluginForWrite(p.extension, static_cast<uint32_t>(p.typeCode), name, sizeof name));
    if (p.typeCode == 0)
        return kUlvraErrUnexpectedType;  // nothing can write it: not a success
    return COmbrix_PSHost::Save_AppImage_via_PSExportOrFormatSavePlugIn(name, kPluginNameRoom, kPSPluginSaveFormat,
                                                                        &p);
}

}  // namespace

long SaveImageWithoutDialog(sSaveImageParams* p)
{
    if (!p)
        return kUlvraErrInvalidParameter;
    if (p->before)
        if (long err = p->before(p))
            return err;
    long result = kUlvraNoError;
    if (!p->target || !p->target->path[0] || !p->image) {
        result = kUlvraErrInvalidParameter;
    } else {
        p->extension[sizeof p->extension - 1] = 0;
        if (p->deleteFirst)
            DeleteFSSpecFile(*p->target);
        bool written = false;
        if (!ControlHeld())
            result = WriteWithBuiltInWriter(*p, written);
        if (!written && result == kUlvraNoError)
            result = WriteWithPlugin(*p);
    }
    if (p->after) {
        long after = p->after(p);
        if (result == kUlvraNoError)
            result = after;
    }
    return result;
}
