// The picture decoder, which reads the BMP files of the image folder, in both forms: the plain
// pixels and the packed runs the sheets are read into must refuse the same inputs and hold the
// same picture.
#include "base/bitmap.h"
#include "base/errors.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    bool plainRefused = false;
    Bitmap plain;
    try {
        plain = DecodeBitmap(bytes);
        if (plain.width <= 0 || plain.height <= 0 ||
            plain.pixels.size() !=
                static_cast<size_t>(plain.width) * static_cast<size_t>(plain.height))
            std::abort();
    } catch (const KvError& e) {
        // A damaged picture is refused as one; any other failure is a fault.
        if (e.Number() != kErrInvalidPicture) std::abort();
        plainRefused = true;
    }
    try {
        PackedPictureReader reader;
        const Bitmap packed = reader.Decode(bytes, 0);
        if (plainRefused || UnpackBitmap(packed).pixels != plain.pixels) std::abort();
    } catch (const KvError& e) {
        if (e.Number() != kErrInvalidPicture || !plainRefused) std::abort();
    }
    return 0;
}
