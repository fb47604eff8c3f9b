// Outside Windows there is no Video Compression Manager and no Audio
// Compression Manager: video is written uncompressed and the ACM stage only
// works with a codec handed to it (the tests' stand-ins).
#include "media/acm_converter.h"
#include "media/avi_encoder.h"

AcmCodec* SystemAcmCodec() { return nullptr; }

std::unique_ptr<AviVideoCodec> MakeSystemVideoCodec() { return nullptr; }
