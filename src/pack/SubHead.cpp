#include "pack/SubHead.h"

using namespace pack;

void SubHead::encode(uint8_t out[kSubHeadSize]) const {
    out[0] = nameLen;
    storeU32(out + 1, zipSize);
    storeU32(out + 5, unzipSize);
}

SubHead SubHead::decode(const uint8_t in[kSubHeadSize]) {
    return {in[0], loadU32(in + 1), loadU32(in + 5)};
}
