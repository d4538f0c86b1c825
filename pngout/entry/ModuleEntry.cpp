#include "pngout/DsplEntries.h"

extern "C" ZQ_EXPORT INT DsplStartDoc(void* ctx) { return zq::pngout::DsplStartDocument(ctx); }
