// What the JPEG reader and writer share: the error record with its recovery
// point, the guarded call into libjpeg, and the source and destination
// managers over the framework's files and over memory.
#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

class CFile;

struct SJpegErrorRecord {
    jpeg_error_mgr manager;  // first: libjpeg hands this address back
    jmp_buf recovery;
    long error = 0;
    // The recovery point is armed only while a guarded call runs; an error
    // outside one would jump into a frame that is gone.
    bool armed = false;
    // The file error behind a libjpeg read or write error, 0 for none.
    long fileError = 0;
};

// Fills the standard manager and replaces its exits: errors return to the
// armed recovery point, messages are not printed.
void SetUpJpegErrorRecord(SJpegErrorRecord& record, j_common_ptr info);

// Runs body (a call or a few calls into libjpeg) under a recovery point of
// its own. 0 when it ran to its end without error, 1 after a libjpeg error.
// The body must hold no object with a destructor: a libjpeg error leaves
// its frame by a long jump.
template <typename Body>
int JpegGuarded(SJpegErrorRecord& record, Body&& body)
{
    record.error = 0;
    if (setjmp(record.recovery)) {
        record.armed = false;
        return 1;
    }
    record.armed = true;
    body();
    record.armed = false;
    return record.error ? 1 : 0;
}

// Reads the file, or the memory when both length and address are non-zero.
void InstallJpegSource(j_decompress_ptr info, CFile* file, unsigned long memoryLength, const void* memoryAddress,
                       SJpegErrorRecord* record);
void InstallJpegFileDestination(j_compress_ptr info, CFile* file, SJpegErrorRecord* record);

// Ends decoding with an error after this many scans: a progressive file of
// tiny scans could otherwise keep the decoder busy for hours.
inline constexpr int kJpegMaxScans = 1000;
void InstallJpegScanLimit(j_decompress_ptr info, jpeg_progress_mgr* monitor);
