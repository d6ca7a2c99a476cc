// The picture decoder, which reads the BMP files of the image folder.
#include "base/bitmap.h"
#include "base/errors.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const Bitmap bmp = DecodeBitmap(std::vector<uint8_t>(data, data + size));
        if (bmp.width <= 0 || bmp.height <= 0 ||
            bmp.pixels.size() != static_cast<size_t>(bmp.width) * static_cast<size_t>(bmp.height))
            std::abort();
    } catch (const KvError& e) {
        // A damaged picture is refused as one; any other failure is a fault.
        if (e.Number() != kErrInvalidPicture) std::abort();
    }
    return 0;
}
