// The ink line's rows of the paper source information dialog, the paper
// mismatch alert and their controls, and its property-sheet page, which
// checks the paper at apply.
#pragma once

namespace UIProc {

class CProductLineFactories;

void RegisterPaperInfoFactories(CProductLineFactories& ink);

} // namespace UIProc
