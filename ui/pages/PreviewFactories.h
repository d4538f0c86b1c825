// The factory rows of the preview pictures and of the poster dialog with its
// tile picture.
#pragma once

namespace UIProc {

class CFactoryRegistry;

void RegisterPreviewFactories(CFactoryRegistry& registry);

} // namespace UIProc
