/*
 * Gives each error number the game meets its standard description text, which MakeError pairs with
 * the number to build a KvError.
 */
#include "errors.h"

std::string ErrorDescription(int32_t number) {
    switch (number) {
    case 5:
        return "Invalid procedure call or argument";
    case 7:
        return "Out of memory";
    case 9:
        return "Subscript out of range";
    case kErrInternal:
        return "Internal error";
    case 52:
        return "Bad file name or number";
    case kErrFileNotFound:
        return "File not found";
    case 57:
        return "Device I/O error";
    case 61:
        return "Disk full";
    case kErrInputPastEnd:
        return "Input past end of file";
    case kErrDeviceUnavailable:
        return "Device unavailable";
    case 70:
        return "Permission denied";
    case kErrPathFileAccess:
        return "Path/File access error";
    case 76:
        return "Path not found";
    case kErrInvalidPicture:
        return "Invalid picture";
    // Any number not listed here, such as 0 or a negative one, gets this generic text rather than
    // an empty string.
    default:
        return "Application-defined or object-defined error";
    }
}
