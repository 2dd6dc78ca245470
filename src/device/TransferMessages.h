#pragma once

/** Command message ids that the transfers post to themselves and to their owners. Each receiver
    decides what it does with each. */
enum TransferMessage : int
{
    MSG_PROGRESS = 242,
    MSG_ABORT = 244,

    MSG_TRANSFER_DONE = 259,
    MSG_TRANSFER_ERROR = 260,
    MSG_TRANSFER_TIMEOUT = 261,
    MSG_DEVICE_NOT_FOUND = 262,

    // Preset download.
    MSG_DOWNLOAD_RESEND = 273,
    MSG_DOWNLOAD_HEADER_OK = 274,
    MSG_DOWNLOAD_HEADER_BAD = 275,
    MSG_DOWNLOAD_DATA_OK = 276,
    MSG_DOWNLOAD_DATA_BAD = 277,
    MSG_DOWNLOAD_DONE = 278,
    MSG_DOWNLOAD_FAILED = 279,

    // Preset upload.
    MSG_UPLOAD_SEND_HEADER = 280,
    MSG_UPLOAD_SEND_DATA = 281,
    MSG_UPLOAD_SEND_TAIL = 282,
    MSG_UPLOAD_OK = 283,
    MSG_UPLOAD_FAILED = 284
};
