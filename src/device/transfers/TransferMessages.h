#pragma once

// The command messages that transfers post to their owners (and to themselves). Each receiver
// decides what it does with each.

// An import's chosen file was refused by its reader.
constexpr int MSG_FILE_REFUSED = 122;

constexpr int MSG_FW_UPDATE_STARTED = 240;
constexpr int MSG_FW_SEND_SECTION_TABLE = 241;
constexpr int MSG_PROGRESS = 242;
constexpr int MSG_FW_SEND_SECTION_END = 243;
constexpr int MSG_ABORT = 244;
constexpr int MSG_FW_NEXT_SECTION = 245;
constexpr int MSG_FW_FILE_INCOMPATIBLE = 248;
constexpr int MSG_FW_SEND_FINISH = 251;
constexpr int MSG_FW_SEND_HANDSHAKE = 252;
constexpr int MSG_FW_HANDSHAKE_OK = 253;
constexpr int MSG_TRANSFER_DONE = 259;
constexpr int MSG_TRANSFER_ERROR = 260;
constexpr int MSG_TRANSFER_TIMEOUT = 261;
constexpr int MSG_DEVICE_NOT_FOUND = 262;

// Progress windows, to their owner as they end.
constexpr int MSG_PROGRESS_DONE = 257;
constexpr int MSG_PROGRESS_CANCELLED = 258;

// Preset download.
constexpr int MSG_DOWNLOAD_RESEND = 273;
constexpr int MSG_DOWNLOAD_HEADER_OK = 274;
constexpr int MSG_DOWNLOAD_HEADER_BAD = 275;
constexpr int MSG_DOWNLOAD_DATA_OK = 276;
constexpr int MSG_DOWNLOAD_DATA_BAD = 277;
constexpr int MSG_DOWNLOAD_DONE = 278;
constexpr int MSG_DOWNLOAD_FAILED = 279;

// Preset upload.
constexpr int MSG_UPLOAD_SEND_HEADER = 280;
constexpr int MSG_UPLOAD_SEND_DATA = 281;
constexpr int MSG_UPLOAD_SEND_TAIL = 282;
constexpr int MSG_UPLOAD_OK = 283;
constexpr int MSG_UPLOAD_FAILED = 284;
