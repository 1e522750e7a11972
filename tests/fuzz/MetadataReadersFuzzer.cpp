// libFuzzer entry: the binary property list reader, the HEIC box reader and the XMP property and
// base64 readers on bytes nobody vouches for.

#include "engine/heic/BinaryPropertyListReader.h"
#include "engine/heic/DesktopXmp.h"
#include "engine/heic/DynamicHeicReaderBoxes.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    (void)tl::readBinaryPropertyList({ data, size });
    const std::vector<std::uint8_t> file(data, data + size);
    (void)tl::desktop::metadataItemBytes(file);
    (void)tl::desktop::primaryIdField(file);
    // An XMP packet as the reader takes it: the property's text, its base64, then the list inside.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto value = tl::desktop::desktopXmpProperty(text, "solar"))
        if (const auto bytes = tl::desktop::decodeBase64(*value)) (void)tl::readBinaryPropertyList(*bytes);
    (void)tl::desktop::decodeBase64(text);
    return 0;
}
