// Result codes of the resource layer. They carry the numbers of the
// framework's own codes, so that the layer's callers can pass them on as they
// are.
#pragma once

enum : long {
    kResNoError = 0,
    kResErrFormat = 2,       // not a resource file, or a line that breaks the syntax
    kResErrVersion = 3,      // a format version this reader does not know
    kResErrNotFound = 6,     // a reference to a list or image the file lacks
    kResErrDuplicated = 7,   // a number, name or property given twice
    kResErrDamaged = 8,      // a value out of range, a text that is not valid UTF-8
    kResErrOutOfMemory = 9,
    kResErrInvalidSize = 22, // over one of the size limits
    kResErrDiskFull = -34,
    kResErrIO = -36,
    kResErrFileNotFound = -43,
    kResErrPermission = -54,
};
