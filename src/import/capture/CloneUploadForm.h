#pragma once

#include "foundation/Bytes.h"

/**
    The form of a clone profile record that travels to the device: the record's header with the
    post FIR cut to 1024 taps, 4744 bytes at the start of an 8840-byte buffer of zeros.

    Bytes 0 to 135 are the record's, except the total size (4744), the payload size (4608), the post
    FIR length (the record's, at most 1024) and the CRC field, which the record's CRC routine fills
    and which is therefore 0 for this size. The payload is the record's first payload bytes, as many
    as its payload size says and at most 4608, then zeros.
*/
class CloneUploadForm
{
public:
    /** The buffer the form is built in, and whose first 8192 bytes the upload sends. */
    static constexpr int bufferSize = 8840;

    /** Builds the form of `record` into `form` (resized to bufferSize). False, leaving `form`
        untouched, when the record is missing or cut short of its full 8840 bytes, or its byte 18
        or 19 is not zero. The record's own CRC is the caller's to check. */
    static bool makeCloneUploadForm (Bytes& form, const Bytes& record);
};
