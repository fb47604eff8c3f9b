// IPS patches applied to a game image when it is loaded.
#pragma once
#include <cstdint>

// Applies the patch in place. 1 when the patch begins "PATCH", is at least 8
// bytes long and ends with its "EOF" record; 0 otherwise, and then the image
// may be partly written, so the caller must patch a copy and drop it. Bytes
// aimed at or beyond imageSize are dropped: a patch never grows the image.
int ApplyIpsPatch(const uint8_t* patch, uint8_t* image, uint32_t imageSize, uint32_t patchSize);

// Looks for the patch of the image at imagePath: "<base name>.ips" in the
// patch folder ("IpsPath" when "IpsPathUse" is on, else the image's own
// folder), else the first non-empty "*.ips" member of the image's ".zip"
// archive. Non-zero when one was found and applied to `image`; on 0 the
// image may be partly written (see ApplyIpsPatch).
int ApplyIpsPatchFile(const char* imagePath, uint8_t* image, uint32_t imageSize);
